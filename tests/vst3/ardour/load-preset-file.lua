-- A new session with the plug-in: Ardour lists the five factory preset files from the
-- plug-in's presets folder beside the five programs of its program list, and loading one
-- file sets that program's values in the host. The last line printed says whether every
-- step held (ardour7-lua exits 0 even when a script fails).
local s, track, insert, plugin = new_session_with_plugin("presets")

-- Programs are "VST3-P:<class id>:<number>", preset files "VST3-S:<class id>:<file name>".
local names = {"01 - Instrumental equilibrada", "02 - Graves y 808", "03 - Bateria con pegada",
               "04 - Beat ya procesado", "05 - Referencia original"}
local id = plugin:unique_id()
for i, name in ipairs(names) do
  local program = plugin:preset_by_uri(string.format("VST3-P:%s:%04d", id, i - 1))
  assert(program and program.label == name, "no program " .. name .. " in the program list")
  local file = plugin:preset_by_uri("VST3-S:" .. id .. ":" .. name)
  assert(file and file.label == name, "no preset file " .. name)
end
local files = 0
for _ in plugin:get_info():get_presets(true):iter() do files = files + 1 end
assert(files == #names, "the presets folder lists " .. files .. " files, expected " .. #names)

-- A file, not the program list: program 2's values, all ten, where the defaults were.
local preset = plugin:preset_by_uri("VST3-S:" .. id .. ":02 - Graves y 808")
assert(plugin:load_preset(preset), "the preset file did not load")
ARDOUR.LuaAPI.usleep(400000)
local expected = {{"Entrada", 0}, {"Mejorar", 55}, {"Graves firmes", 65}, {"Pegada", 20},
                  {"Limpieza", 30}, {"Definicion", 0}, {"Caracter", 20}, {"Original / efecto", 100},
                  {"Salida", 0}, {"Bypass", 0}}
expect_values(insert, plugin, expected, " after the preset file")
close_session()
print("PRESET LOADED")
