-- What every step of the Ardour test shares; run-ardour.sh puts it in front of each step's
-- script. The Dummy backend; the plug-in on a new stereo track of a new session, or of a
-- saved one opened again; its parameters and controls by the names the plug-in gives them.
AudioEngine:set_backend("None (Dummy)", "", "")

local function parameter_index(plugin, name)
  for j = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(j) == name then return j end
  end
  error("no parameter " .. name)
end

local function plugin_control(insert, plugin, name)
  return insert:to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, parameter_index(plugin, name)), false)
end

-- Each {name, value} pair of the list, within 1e-4; `when` ends the message of a miss.
local function expect_values(insert, plugin, expected, when)
  for _, pair in ipairs(expected) do
    local got = plugin_control(insert, plugin, pair[1]):get_value()
    assert(math.abs(got - pair[2]) < 1e-4, pair[1] .. " is " .. got .. when .. ", expected " .. pair[2])
  end
end

local function new_session_with_plugin(name)
  local s = create_session("@SESSION_DIR@", name, 48000)
  assert(s, "no session")
  local tracks = s:new_audio_track(2, 2, nil, 1, "Beat", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  local track = tracks:front()
  local processor = ARDOUR.LuaAPI.new_plugin(s, "Quorvel Hestran", ARDOUR.PluginType.VST3, "")
  assert(not processor:isnil(), "the plug-in was not found")
  assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "the plug-in was not inserted")
  local insert = processor:to_insert()
  return s, track, insert, insert:plugin(0)
end

local function open_saved_session(name)
  local s = load_session("@SESSION_DIR@", name)
  assert(s, "the session did not load")
  local track = s:route_by_name("Beat")
  assert(not track:isnil(), "no track")
  local insert = track:nth_plugin(0):to_insert()
  return s, track, insert, insert:plugin(0)
end
