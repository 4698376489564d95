-- Opens a session that make-session.lua built, without Ardour's GUI (run by ardour7-lua), sets
-- the plug-in's parameters by their labels as Ardour's own controls do (the plug-in's "Enabled"
-- port is Ardour's bypass switch), lets the engine run for a second, and saves the session.
--
-- ardour7-lua inspect-session.lua DIR NAME [LABEL=VALUE ...]
-- Prints "param LABEL VALUE" for every input parameter once set, then "saved".

local dir, name = arg[1], arg[2]

local common = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "session-common.lua")
local fail = common.fail

common.use_dummy_backend()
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
common.set_parameters(processor, plugin, wanted)

common.print_and_save(s, processor, plugin)
