-- Builds an Ardour session without Ardour's GUI (run by ardour7-lua): one stereo track whose
-- take is recorded from the dummy backend's inputs (Ardour 7's Lua cannot import a file; the
-- caller then replaces the take's files with its own signal), the plug-in on that track,
-- the session tempo, the plug-in's parameters set by their labels, and their automation modes.
--
-- ardour7-lua make-session.lua DIR NAME SECONDS TEMPO vst3|lv2 PLUGIN-ID PRESET [LABEL=VALUE ...]
--     [LABEL:touch|latch|write ...]
-- PRESET "-" means none. Prints "param LABEL VALUE" for every parameter once set, then "saved".

local dir, name, seconds, tempo, format, id, preset = arg[1], arg[2], tonumber(arg[3]), tonumber(arg[4]),
    arg[5], arg[6], arg[7]

local common = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "session-common.lua")
local fail = common.fail

common.use_dummy_backend()
local s = create_session(dir, name, 48000)
if not s then fail("cannot create the session") end
common.step("session created")

local map = Temporal.TempoMap.write_copy()
map:set_tempo(Temporal.Tempo(tempo, tempo, 4), Temporal.timepos_t(0))
Temporal.TempoMap.update(map)

local tracks = s:new_audio_track(2, 2, nil, 1, "Signal", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true)
local track = tracks:front()

-- Record the take the caller's signal replaces. The take becomes a region once the butler has
-- written it after the stop, which a busy machine takes seconds for; and there a roll that began
-- before the engine's first cycles records nothing, so a missing take is recorded again.
local function recorded()
    return track:playlist():region_list():size() >= 1
end
for _ = 1, 3 do
    track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    s:maybe_enable_record(false)
    s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
    s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    for _ = 1, 50 do
        ARDOUR.LuaAPI.usleep(100000)
        if recorded() then break end
    end
    track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
    s:disable_record(false, false)
    if recorded() then break end
    s:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(500000)
end
if track:playlist():region_list():size() ~= 1 then fail("the recording made no region") end
common.step("take recorded")

local kind = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local processor = ARDOUR.LuaAPI.new_plugin(s, id, kind, preset == "-" and "" or preset)
if processor:isnil() then fail("cannot load the plug-in " .. id) end
if track:add_processor_by_index(processor, 0, nil, true) ~= 0 then fail("cannot add the plug-in") end
local insert = processor:to_insert()
local plugin = insert:plugin(0)
common.step("plug-in added")

local wanted, modes = {}, {}
local automation = { touch = ARDOUR.AutoState.Touch, latch = ARDOUR.AutoState.Latch, write = ARDOUR.AutoState.Write }
for i = 8, #arg do
    local label, value = arg[i]:match("^(.-)=(.*)$")
    if label then
        wanted[label] = tonumber(value)
    else
        local automated, mode = arg[i]:match("^(.-):(%a+)$")
        if not automated or not automation[mode] then fail("cannot read the argument " .. arg[i]) end
        modes[automated] = automation[mode]
    end
end
common.set_parameters(processor, plugin, wanted)
for n = 0, plugin:parameter_count() - 1 do
    local port, found = plugin:nth_parameter(n, true)
    if not found[2] then break end
    local mode = modes[plugin:parameter_label(port)]
    if mode then
        local control = insert:to_automatable():automation_control(
            Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, port), false)
        if control:isnil() then fail("no automation for " .. plugin:parameter_label(port)) end
        control:set_automation_state(mode)
        modes[plugin:parameter_label(port)] = nil
    end
end
for label in pairs(modes) do fail("no parameter labelled " .. label .. " to automate") end
common.step("parameters set")

common.print_and_save(s, processor, plugin)
