-- Vec2 (also named Pos) and Size.
local function xy(v) return v.x, v.y end

t.check(Pos == Vec2, "Pos names the Vec2 table")
local p = Pos.new(1, 2)
t.eq(p.x, 1)
t.eq(p.y, 2)
t.eq(getmetatable(p), "Vec2")

local z = Vec2.new()
t.eq(z.x, 0)
t.eq(z.y, 0)
local v = Vec2.new(3, 4)
local copy = Vec2.new(v)
copy.x = 7
t.eq(v.x, 3, "new(v) copies")
t.eq(copy.x, 7)
t.raises(function() Vec2.new(1) end, "sol: no matching function call takes this number of arguments and the specified types")
t.raises(function() Vec2.new("1", "2") end, "sol: no matching function call")
t.raises(function() Vec2.new(1, 2, 3) end, "sol: no matching function call")

v.x = 0.1
t.eq(v.x, 0.10000000149011612, "fields are floats")
v.x = 3
t.raises(function() v.x = "1" end, "bad value for field 'x' of Vec2 (number expected, got string)")
t.raises(function() v.z = 1 end, "cannot assign to 'z' of Vec2")
t.eq(v.z, nil)

-- Lengths and products.
t.eq(v:length(), 5)
t.eq(v:lengthSquared(), 25)
t.eq(v:dot(Vec2.new(1, 1)), 7)
t.eq(v:cross(Vec2.new(1, 0)), -4)
local c = v:crossf(2)
t.eq(c.x, 8)
t.eq(c.y, -6)
t.eq(v:scalar(Vec2.new(2, 0)), 3)
t.eq(v:scalar(Vec2.new()), 0)
local pr = v:project(Vec2.new(0, 2))
t.eq(pr.x, 0)
t.eq(pr.y, 4)
pr = v:project(Vec2.new())
t.eq(pr.x, 0)
t.eq(pr.y, 0)
t.eq(Vec2.distanceSqr(Vec2.new(1, 1), Vec2.new(4, 5)), 25)
local l = Vec2.lerp(Vec2.new(0, 0), Vec2.new(10, 20), 0.25)
t.eq(l.x, 2.5)
t.eq(l.y, 5)

-- Normalising.
local zero = Vec2.new()
t.check(rawequal(zero:normalize(), zero), "normalize returns its object")
t.eq(zero.x, 0)
t.eq(zero.y, 0)
local n = zero:normalized()
t.eq(n.x, 0)
t.eq(n.y, 0)
t.check(not zero:isNormalized())
n = v:normalized()
t.near(n.x, 0.6, 1e-6)
t.eq(v.x, 3, "normalized leaves its object")
t.check(n:isNormalized())

-- Directions and turns: counter-clockwise, in degrees.
local d = Vec2.new(5, 5)
t.check(rawequal(d:lendir(90), d), "lendir returns its object")
t.check(math.abs(d.x) < 1e-6)
t.eq(d.y, 1)
d:lendir(2, 180)
t.eq(d.x, -2)
local r = Vec2.lendirRad(math.pi / 2)
t.check(math.abs(r.x) < 1e-6)
t.eq(r.y, 1)
r = Vec2.lendirRad(3, 0)
t.eq(r.x, 3)

t.eq(Vec2.new(0, 1):angle(), 90)
t.eq(Vec2.new(1, 1):angle(Vec2.new(1, 3)), 90)
local origin = Vec2.new()
local a = Vec2.new(math.cos(math.rad(170)), math.sin(math.rad(170)))
local b = Vec2.new(math.cos(math.rad(-170)), math.sin(math.rad(-170)))
t.near(origin:angle(a, b), -20, 1e-3)
t.near(origin:angle(b, a), 20, 1e-3)
t.eq(origin:angle(Vec2.new(-1, 0), Vec2.new(1, 0)), 180, "a half turn is +180")
t.eq(origin:angle(Vec2.new(1, 0), Vec2.new(-1, 0)), 180, "-180 wraps to +180")

local q = Vec2.new(1, 0)
t.check(rawequal(q:rotate(90), q), "rotate returns its object")
t.check(math.abs(q.x) < 1e-6)
t.eq(q.y, 1)
q = Vec2.new(2, 1)
q:rotate(Vec2.new(1, 1), 180)
t.near(q.x, 0, 1e-6)
t.near(q.y, 1, 1e-6)
local base = Vec2.new(1, 0)
local turned = base:rotated(Vec2.new(0, 0), -90)
t.eq(base.x, 1, "rotated leaves its object")
t.near(turned.y, -1, 1e-6)
turned = base:rotated(90)
t.near(turned.y, 1, 1e-6)
t.raises(function() base:rotate("90") end, "sol: no matching function call")
t.raises(function() base:angle(1) end, "sol: no matching function call")

-- Methods belong to objects however they were made.
local s = write2f(StreamData.new(), Vec2.new(3, 4))
s:rewind()
t.eq(read2f(s):length(), 5, "a Vec2 read from a stream has the members")
local saved = Vec2
Vec2 = nil
t.near(p:length(), math.sqrt(5), 1e-6, "objects keep their members without the global")
Vec2 = saved

-- Size.
local size = Size.new()
t.eq(size.wid, 0)
t.eq(size.hei, 0)
size = Size.new(2.5, 3)
t.eq(size.wid, 2.5)
size.hei = 1e300
t.eq(size.hei, 1 / 0, "a value beyond the float range becomes infinity")
t.eq(getmetatable(size), "Size")
t.raises(function() Size.new(1) end, "sol: no matching function call")
t.raises(function() size.wid = true end, "(number expected, got boolean)")
