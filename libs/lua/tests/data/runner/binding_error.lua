local function write(s)
  -- an argument error inside a binding
  t.check(true)
  write1b(s, 2.5)
end
write(StreamData.new())
