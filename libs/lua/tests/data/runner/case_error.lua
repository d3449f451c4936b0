t.cases({{1}, {2}, {"3"}}, function(x)
  t.check(true)
  Vec2.new(x, x)
end)
