-- A new session with the plug-in: Ardour lists the five factory preset files from the
-- plug-in's presets folder beside the five programs of its program list, and loading one
-- file sets that program's values in the host. The last line printed says whether every
-- step held (ardour7-lua exits 0 even when a script fails).
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session("@SESSION_DIR@", "presets", 48000)
assert(s, "no session")
local tracks = s:new_audio_track(2, 2, nil, 1, "Beat", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local processor = ARDOUR.LuaAPI.new_plugin(s, "Quorvel Hestran", ARDOUR.PluginType.VST3, "")
assert(not processor:isnil(), "the plug-in was not found")
assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "the plug-in was not inserted")
local insert = processor:to_insert()
local plugin = insert:plugin(0)

local function control(name)
  for j = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(j) == name then
      return insert:to_automatable():automation_control(
        Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, j), false)
    end
  end
  error("no parameter " .. name)
end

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
for _, pair in ipairs(expected) do
  local got = control(pair[1]):get_value()
  assert(math.abs(got - pair[2]) < 1e-4, pair[1] .. " is " .. got .. " after the preset file, expected " .. pair[2])
end
close_session()
print("PRESET LOADED")
