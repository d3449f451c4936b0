-- Drives the circuit's inputs through every combination, as a binary counter (input 0 the lowest
-- bit), one step every half second at 60 frames per second. With recording on, the waveform view shows
-- the whole truth table once the counter has wrapped.
local counter = { frame = 0, value = 0, period = 30 }

-- Writes the counter's bits to the inputs and lets the circuit settle. The proxy is fetched on every
-- call, since it changes when recording starts or stops.
local function apply(editor)
    local proxy = editor:proxy()
    local inputs = math.min(proxy:inputsCount(), 16)
    local value = counter.value
    for i = 0, inputs - 1 do
        proxy:writeInput(i, value % 2 == 1)
        value = math.floor(value / 2)
    end
    proxy:simulate()
    return inputs
end

function counter.callback_create(editor)
    counter.frame = 0
    counter.value = 0
    apply(editor)
end

function counter.callback_update(editor, _)
    counter.frame = counter.frame + 1
    if counter.frame % counter.period ~= 0 then return end
    local inputs = math.min(editor:proxy():inputsCount(), 16)
    counter.value = (counter.value + 1) % (2 ^ inputs)
    apply(editor)
end

return counter
