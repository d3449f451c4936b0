-- What scripts get of the standard libraries, and the doors closed to them.
t.eq(io, nil)
t.eq(os, nil)
t.eq(debug, nil)
t.eq(bit32, nil)
t.eq(type(string), "table")
t.eq(type(table), "table")
t.eq(type(math), "table")
t.eq(type(coroutine), "table")
t.eq(type(require), "function")
t.eq(string.sub(package.path, -#";scripts/package/?.lua"), ";scripts/package/?.lua")
t.eq(type(package.cpath), "string", "cpath stays, unused")

-- No C code through the package library: no loadlib, only the preload and Lua searchers.
t.eq(package.loadlib, nil)
t.eq(#package.loaders, 2)
t.raises(function() require "os" end, "module 'os' not found")
-- The Lua library itself exports luaopen_os: a C searcher would load it from this path (Debian's, on
-- x86-64; where it does not exist the check holds anyway).
package.cpath = "/usr/lib/x86_64-linux-gnu/liblua5.1-c++.so.0;/usr/lib/x86_64-linux-gnu/liblua5.1.so.0"
t.raises(function() require "os" end, "module 'os' not found")
t.raises(function() require "io" end, "module 'io' not found")
t.eq(io, nil)
t.eq(os, nil)

-- The preload searcher still works, and a missing module lists the places tried.
package.preload.greeting = function(name) return "hello " .. name end
t.eq(require "greeting", "hello greeting")
local message = t.raises(function() require "no.such.module" end, "module 'no.such.module' not found")
t.check(string.find(message, "no file 'scripts/package/no/such/module.lua'", 1, true), "names the script folder")

-- No binary chunks: they can break the virtual machine.
local binary = string.dump(function() return 1 end)
local f, err = loadstring(binary)
t.eq(f, nil)
t.eq(err, "binary chunks are not accepted")
local given = false
f, err = load(function()
  if given then return nil end
  given = true
  return binary
end)
t.eq(f, nil)
t.eq(err, "binary chunks are not accepted")
-- Split into pieces, the first holding only the signature byte.
local pieces = {string.sub(binary, 1, 1), string.sub(binary, 2)}
f, err = load(function() return table.remove(pieces, 1) end)
t.eq(err, "binary chunks are not accepted")

-- Source text still loads, with the usual chunk names and errors.
t.eq(loadstring("return 1 + 1")(), 2)
f, err = loadstring("return +", "=calc")
t.eq(f, nil)
t.check(string.find(err, "calc:1:", 1, true), "syntax errors name the chunk")
local parts = {"return ", "40 ", "+ 2"}
t.eq(load(function() return table.remove(parts, 1) end)(), 42)
f, err = load(function() error("reader broke") end)
t.eq(f, nil)
t.check(string.find(err, "reader broke", 1, true))
f, err = load(function() return {} end)
t.eq(err, "reader function must return a string")
f, err = loadfile("no/such/file.lua")
t.eq(f, nil)
t.check(string.find(err, "cannot open no/such/file.lua", 1, true), err)
t.raises(function() dofile("no/such/file.lua") end, "cannot open no/such/file.lua")
t.raises(function() loadfile() end, "bad argument #1 to 'loadfile'")

-- Globals are shared by every chunk run in the state.
loadstring("sharedByChunks = 42")()
t.eq(loadstring("return sharedByChunks")(), 42)

-- No finalisers of the script's own: Lua runs them with the deadline's hook off.
t.eq(newproxy, nil)
