-- Creates a session on the Dummy backend with the plug-in on a stereo track, selects a
-- factory program through the host, sets two controls, records a take and saves. The last line printed
-- says whether every step held (ardour7-lua exits 0 even when a script fails).
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session("@SESSION_DIR@", "hestran", 48000)
assert(s, "no session")
local tracks = s:new_audio_track(2, 2, nil, 1, "Beat", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local processor = ARDOUR.LuaAPI.new_plugin(s, "Quorvel Hestran", ARDOUR.PluginType.VST3, "")
assert(not processor:isnil(), "the plug-in was not found")
assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "the plug-in was not inserted")
local insert = processor:to_insert()
local plugin = insert:plugin(0)

local function find(name)
  for j = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(j) == name then return j end
  end
  error("no parameter " .. name)
end
local function control(name)
  return insert:to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, find(name)), false)
end
local function expect(name, value)
  local got = control(name):get_value()
  assert(math.abs(got - value) < 1e-4, name .. " is " .. got .. ", expected " .. value)
end

-- Every parameter is there by name; the meters are outputs.
for _, name in ipairs({"Entrada", "Mejorar", "Graves firmes", "Pegada", "Limpieza", "Definicion",
                       "Caracter", "Original / efecto", "Salida", "Bypass"}) do
  assert(plugin:parameter_is_input(find(name)), name .. " is no input")
end
for _, name in ipairs({"Entrada pico", "Salida pico", "Control de picos", "Control graves"}) do
  assert(not plugin:parameter_is_input(find(name)), name .. " is no output")
end
expect("Mejorar", 45)

-- A factory program through the host's program list: the call must return.
local preset = plugin:preset_by_label("03 - Bateria con pegada")
assert(preset, "no factory program 03")
assert(plugin:load_preset(preset), "the program did not load")
ARDOUR.LuaAPI.usleep(400000)  -- a few blocks for the component
expect("Mejorar", 50)
expect("Pegada", 55)
expect("Graves firmes", 25)

control("Salida"):set_value(-3.5, PBD.GroupControlDisposition.NoGroup)
control("Graves firmes"):set_value(61.25, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.usleep(400000)
expect("Salida", -3.5)

-- A short take from the Dummy backend's input: the test replaces its files with a test
-- signal afterwards, since the Lua API cannot import a file without a display.
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
s:goto_start()
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(3000000)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
assert(s:current_end_sample() > 48000, "no take was recorded")

s:save_state("", false, false, false, false, false)
close_session()
print("CREATED")
