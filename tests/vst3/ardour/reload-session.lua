-- Loads the saved session in a new process and checks what the state block restored.
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session("@SESSION_DIR@", "hestran")
assert(s, "the session did not load")
local track = s:route_by_name("Beat")
assert(not track:isnil(), "no track")
local insert = track:nth_plugin(0):to_insert()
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
local expected = {{"Entrada", 0}, {"Mejorar", 50}, {"Graves firmes", 61.25}, {"Pegada", 55},
                  {"Limpieza", 25}, {"Definicion", 0}, {"Caracter", 15}, {"Original / efecto", 100},
                  {"Salida", -3.5}, {"Bypass", 0}}
for _, pair in ipairs(expected) do
  local got = control(pair[1]):get_value()
  assert(math.abs(got - pair[2]) < 1e-4, pair[1] .. " restored as " .. got .. ", expected " .. pair[2])
end
close_session()
print("RESTORED")
