t.cases({{1, 1}, {2, 9}, {3, 9}}, function(x, want)
  local square = x * x
  -- the failing line
  t.eq(square, want)
end)
