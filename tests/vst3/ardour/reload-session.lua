-- Loads the saved session in a new process and checks what the state block restored.
local s = load_session("@SESSION_DIR@", "hestran")
assert(s, "the session did not load")
local track = s:route_by_name("Beat")
assert(not track:isnil(), "no track")
local insert = track:nth_plugin(0):to_insert()
local plugin = insert:plugin(0)

local expected = {{"Entrada", 0}, {"Mejorar", 50}, {"Graves firmes", 61.25}, {"Pegada", 55},
                  {"Limpieza", 25}, {"Definicion", 0}, {"Caracter", 15}, {"Original / efecto", 100},
                  {"Salida", -3.5}, {"Bypass", 0}}
expect_values(insert, plugin, expected, " after reopening")
close_session()
print("RESTORED")
