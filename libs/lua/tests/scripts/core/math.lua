-- The math globals: single precision inside, degrees, lower bound first in the clamps.
local nan, inf = 0 / 0, 1 / 0

t.cases({
  {0, 0}, {nan, 0}, {2.5, 1}, {-1e-30, -1}, {inf, 1}, {-inf, -1},
}, function(x, want) t.eq(sign(x), want) end)

t.eq(abs(-3), 3)
-- A literal -0 can fold into the chunk's constant 0, so the negative zero is made at run time.
local zero = 0
t.eq(1 / abs(-zero), -inf, "abs keeps the sign of -0")
t.eq(abs(0.1), 0.10000000149011612, "narrowed to float")

t.cases({
  -- v, lo, hi, clampi, clamp
  {5, 10, 1, 10, 10},
  {15, 10, 1, 1, 1},
  {3, 0, 9, 3, 3},
  {-4, 0, 9, 0, 0},
  {12, 0, 9, 9, 9},
}, function(v, lo, hi, wantInt, want)
  t.eq(clampi(v, lo, hi), wantInt)
  t.eq(clamp(v, lo, hi), want)
end)
t.eq(clamp(0.5, 0, 1), 0.5)
t.eq(clampi(4294967295, -5, 5), -1, "an integer keeps its low 32 bits")
t.raises(function() clampi(2.5, 0, 9) end, "bad argument #1 to 'clampi' (integer expected, got 2.5)")
t.raises(function() clampi(1, 0 / 0, 9) end, "bad argument #2 to 'clampi' (integer expected, got nan)")
t.raises(function() clamp("1", 0, 9) end, "bad argument #1 to 'clamp' (number expected, got string)")

t.eq(lendiry(90), -1)
t.eq(lendirx(2, 0), 2)
t.eq(lendirx(0), 1)
t.eq(lendiry(2, -90), 2)
t.near(lendirx(2, 60), 1, 1e-6)
t.raises(function() lendirx() end, "sol: no matching function call takes this number of arguments and the specified types")
t.raises(function() lendiry(1, 2, 3) end, "sol: no matching function call")
t.raises(function() lendirx("90") end, "sol: no matching function call")

t.eq(pointDirection(0, 0, 0, 1), 90)
t.eq(pointDirection(0, 0, -1, 0), 180)
t.eq(pointDirection(0, 0, 0, -1), -90)
t.eq(pointDistance(1, 1, 4, 5), 5)
t.eq(crossProduct(1, 2, 3, 4), -2)
t.eq(dotProduct(1, 2, 3, 4), 11)

t.eq(pointDistanceToLine(5, 5, 0, 0, 10, 0), 5)
t.near(pointDistanceToLine(5, 5, 0, 0, 0, 0), math.sqrt(50), 1e-5, "a zero-length segment measures to its end")
t.eq(pointDistanceToLine(-3, 4, 0, 0, 10, 0), 5, "beyond A the distance is to A")
t.eq(pointDistanceToLine(13, 4, 0, 0, 10, 0), 5, "beyond B the distance is to B")

t.eq(lerp(2, 4, 0.5), 3)
t.eq(lerp(2, 4, 2), 6, "t is not clamped")
