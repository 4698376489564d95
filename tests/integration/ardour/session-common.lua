-- What make-session.lua and inspect-session.lua share; each loads it from its own folder.

local common = {}

function common.fail(message)
    print("error: " .. message)
    os.exit(1)
end

-- Notes a step on the way at once: should Ardour crash, what stdout still held is lost, and the
-- last step noted says where it happened.
function common.step(text)
    print("step: " .. text)
    io.stdout:flush()
end

-- The dummy backend at 48 kHz, on which the sessions are made and opened.
function common.use_dummy_backend()
    local backend = AudioEngine:set_backend("None (Dummy)", "", "")
    if not backend then common.fail("no dummy backend") end
    backend:set_sample_rate(48000)
end

-- Calls fn(n, label) for each of the plug-in's input parameters. set_processor_param counts the
-- plug-in's control parameters (nth_parameter), not its ports.
function common.each_parameter(plugin, fn)
    for n = 0, plugin:parameter_count() - 1 do
        local port, found = plugin:nth_parameter(n, true)
        if not found[2] then break end
        if plugin:parameter_is_input(port) then fn(n, plugin:parameter_label(port)) end
    end
end

-- Sets the parameters in wanted (label -> value) as Ardour's own controls do; fails on a label
-- the plug-in has not.
function common.set_parameters(processor, plugin, wanted)
    common.each_parameter(plugin, function(n, label)
        if wanted[label] ~= nil then
            if not ARDOUR.LuaAPI.set_processor_param(processor, n, wanted[label]) then
                common.fail("cannot set " .. label .. " to " .. wanted[label])
            end
            wanted[label] = nil
        end
    end)
    for label in pairs(wanted) do common.fail("no parameter labelled " .. label) end
end

-- Parameter changes reach the plug-in, and so its saved state, while the engine runs: after a
-- second of it, prints "param LABEL VALUE" for every input parameter, saves and closes the
-- session, and prints "saved".
function common.print_and_save(s, processor, plugin)
    ARDOUR.LuaAPI.usleep(1000000)
    common.each_parameter(plugin, function(n, label)
        print("param " .. label .. " " .. ARDOUR.LuaAPI.get_processor_param(processor, n, true))
    end)
    s:save_state("", false, false, false, false, false)
    close_session()
    print("saved")
end

return common
