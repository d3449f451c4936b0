-- The 32-bit bit functions: signed results, low bits of the arguments, counts mod 32.
t.cases({
  {bit32_bsr(-8, 1), -4},
  {bit32_bsr(-8, -1), -1},
  {bit32_bsr(8, 33), 4},
  {bit32_bsr(true, 0), 1},
  {bit32_bsl(1, 32), 1},
  {bit32_bsl(1, 31), -2147483648},
  {bit32_bsl(3, 31), -2147483648},
  {bit32_bsl(-1, 4), -16},
  {bit32_bsl(true, 3), 8},
  {bit32_bor(true, 4), 5},
  {bit32_bor(false, 4), 4},
  {bit32_bor(1, 6), 7},
  {bit32_band(4294967295, 7), 7},
  {bit32_band(true, 3), 1},
  {bit32_band(12, 10), 8},
  {bit32_bxor(12, 10), 6},
  {bit32_bxor(true, 1), 0},
  {bit32_bxor(-1, 0), -1},
  {bit32_bnot(true), -2},
  {bit32_bnot(false), -1},
  {bit32_bnot(0), -1},
  {bit32_bnot(2147483648), 2147483647},
}, function(got, want) t.eq(got, want) end)

local noMatch = "sol: no matching function call takes this number of arguments and the specified types"
t.raises(function() bit32_bor(1, true) end, noMatch)
t.raises(function() bit32_bor(1.5, 1) end, noMatch)
t.raises(function() bit32_bnot() end, noMatch)
t.raises(function() bit32_band(1) end, noMatch)
t.raises(function() bit32_bsl("1", 2) end, noMatch)
