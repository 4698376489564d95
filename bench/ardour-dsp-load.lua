-- The DSP load Ardour reports for a session of COUNT stereo tracks, each with one plug-in
-- (or none), recording the dummy backend's inputs for SECONDS at 48 kHz in 1024-frame cycles.
-- The session is saved with those takes, for ardour7-export to render. Run by
-- scripts/bench-ardour.sh:
-- ardour7-lua ardour-dsp-load.lua DIR NAME vst3|lv2|none PLUGIN-ID COUNT SECONDS
local dir, name, format, id, count, seconds = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5]), tonumber(arg[6])

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_sample_rate(48000)
backend:set_buffer_size(1024)
local s = create_session(dir, name, 48000)
if not s then
    print("error: cannot create the session")
    os.exit(1)
end

local tracks = s:new_audio_track(2, 2, nil, count, "Track", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true)
if format ~= "none" then
    local kind = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    for track in tracks:iter() do
        local processor = ARDOUR.LuaAPI.new_plugin(s, id, kind, "")
        if processor:isnil() or track:add_processor_by_index(processor, 0, nil, true) ~= 0 then
            print("error: cannot add " .. id)
            os.exit(1)
        end
    end
end

for track in tracks:iter() do
    track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
end
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1000000) -- settle
local sum, peak, n = 0, 0, 0
for _ = 1, seconds * 10 do
    ARDOUR.LuaAPI.usleep(100000)
    local load = AudioEngine:get_dsp_load()
    sum = sum + load
    peak = math.max(peak, load)
    n = n + 1
end
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
s:disable_record(false, false)
s:save_state("", false, false, false, false, false)
print(string.format("dsp-load mean %.2f %% peak %.2f %% over %d s", sum / n, peak, seconds))
close_session()
