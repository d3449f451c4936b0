-- A minimal simulation script: input 0 goes high and low on alternate frames. The editor runs this
-- chunk once when Lua simulation starts; the table it returns supplies the two callbacks.
local example = { high = false }

-- Once, right after the chunk ran.
function example.callback_create(editor)
    example.high = false
end

-- Every frame, with the editor and the number 1. The proxy is fetched on each call: it is the
-- recording proxy while the mode is on, so every step shows in the waveform view.
function example.callback_update(editor, _)
    local proxy = editor:proxy()
    if proxy:inputsCount() == 0 then return end
    example.high = not example.high
    proxy:writeInput(0, example.high)
    proxy:simulate()
end

return example
