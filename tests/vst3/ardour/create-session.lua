-- Creates a session on the Dummy backend with the plug-in on a stereo track, selects a
-- factory program through the host, sets two controls, records a take and saves. The last line printed
-- says whether every step held (ardour7-lua exits 0 even when a script fails).
local s, track, insert, plugin = new_session_with_plugin("hestran")

local function find(name) return parameter_index(plugin, name) end
local function control(name) return plugin_control(insert, plugin, name) end
local function expect(name, value) expect_values(insert, plugin, {{name, value}}, "") end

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
