-- Drives the circuit's inputs through every combination, as a binary counter (input 0 the lowest
-- bit), one step every half second at 60 frames per second. With recording on, the waveform view shows
-- the whole truth table once the counter has wrapped.
local counter = { frame = 0, value = 0, period = 30 }

function counter.callback_create(editor)
    counter.frame = 0
    counter.value = 0
    editor.proxy:simulateInputs(0)
end

function counter.callback_update(editor, _)
    counter.frame = counter.frame + 1
    if counter.frame % counter.period ~= 0 then return end
    local proxy = editor.proxy
    local inputs = math.min(proxy:inputsCount(), 16)
    counter.value = (counter.value + 1) % (2 ^ inputs)
    proxy:simulateInputs(counter.value)
end

return counter
