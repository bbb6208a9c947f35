-- Loads the saved session in a new process and checks what the state block restored.
local s, track, insert, plugin = open_saved_session("hestran")

local expected = {{"Entrada", 0}, {"Mejorar", 50}, {"Graves firmes", 61.25}, {"Pegada", 55},
                  {"Limpieza", 25}, {"Definicion", 0}, {"Caracter", 15}, {"Original / efecto", 100},
                  {"Salida", -3.5}, {"Bypass", 0}}
expect_values(insert, plugin, expected, " after reopening")
close_session()
print("RESTORED")
