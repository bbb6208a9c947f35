-- A session whose engine has stopped: Ardour queues a control set through it for a block
-- that never comes, and saves the session so. The plug-in's saved state must still hold
-- the values (the controller hands them to the component). The last line printed says
-- whether every step held (ardour7-lua exits 0 even when a script fails).
local s, track, insert, plugin = new_session_with_plugin("stopped")
AudioEngine:stop(false)
assert(not AudioEngine:running(), "the engine still runs")
plugin_control(insert, plugin, "Graves firmes"):set_value(61.25, PBD.GroupControlDisposition.NoGroup)
plugin_control(insert, plugin, "Salida"):set_value(-3.5, PBD.GroupControlDisposition.NoGroup)
s:save_state("", false, false, false, false, false)
close_session()
print("EDITED")
