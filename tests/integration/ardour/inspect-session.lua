-- Opens a session that make-session.lua built, without Ardour's GUI (run by ardour7-lua), sets
-- the plug-in's parameters by their labels as Ardour's own controls do (the plug-in's "Enabled"
-- port is Ardour's bypass switch), lets the engine run for a second, and saves the session.
--
-- ardour7-lua inspect-session.lua DIR NAME [LABEL=VALUE ...]
-- Prints "param LABEL VALUE" for every input parameter once set, then "saved".

local dir, name = arg[1], arg[2]

local function fail(message)
    print("error: " .. message)
    os.exit(1)
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("no dummy backend") end
backend:set_sample_rate(48000)
local s = load_session(dir, name)
if not s then fail("cannot load the session") end
local track = s:route_by_name("Signal")
if track:isnil() then fail("no track Signal") end
local processor = track:nth_plugin(0)
if processor:isnil() then fail("no plug-in on the track") end
local plugin = processor:to_insert():plugin(0)

local wanted = {}
for i = 3, #arg do
    local label, value = arg[i]:match("^(.-)=(.*)$")
    wanted[label] = tonumber(value)
end
local function each_parameter(fn)
    for n = 0, plugin:parameter_count() - 1 do
        local port, found = plugin:nth_parameter(n, true)
        if not found[2] then break end
        if plugin:parameter_is_input(port) then fn(n, plugin:parameter_label(port)) end
    end
end
each_parameter(function(n, label)
    if wanted[label] ~= nil then
        if not ARDOUR.LuaAPI.set_processor_param(processor, n, wanted[label]) then
            fail("cannot set " .. label .. " to " .. wanted[label])
        end
        wanted[label] = nil
    end
end)
for label in pairs(wanted) do fail("no parameter labelled " .. label) end

ARDOUR.LuaAPI.usleep(1000000)
each_parameter(function(n, label)
    print("param " .. label .. " " .. ARDOUR.LuaAPI.get_processor_param(processor, n, true))
end)

s:save_state("", false, false, false, false, false)
close_session()
print("saved")
