-- Opens the session saved with its engine stopped in a new process: the edits are there.
local s, track, insert, plugin = open_saved_session("stopped")
expect_values(insert, plugin, {{"Graves firmes", 61.25}, {"Salida", -3.5}, {"Mejorar", 45}}, " after reopening")
close_session()
print("EDITS KEPT")
