// The editor through the gui extension, embedded as a Linux host embeds it: a parent X11
// window on a private Xvfb server, the host's timer ticking it. A drag on a knob reaches the
// host as a gesture with its values, through request_flush and then flush (or the next
// block while processing); host values reach the editor at its tick; sizes follow the
// editor's constraints and the host's scale.
#include "tests/clap/ClapTestHost.hpp"
#include "tests/support/XTestDisplay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace quorvel::claptest {
namespace {

using quorvel::test::Rgb;

// Drives the plugin's editor through the CLAP gui calls and checks what the host hears and what
// the screen shows. The fixture owns a test host, a plugin instance and an X display; open()
// embeds the editor in the display's parent window, and settle() ticks the timers in place of a
// host's event loop. Pointer helpers take positions on a 960 x 640 plane and scale them to the
// editor's current size, so they need an open editor. Edits come back as events from a flush or
// process call; host values are checked by reading pixels of the knob's ring.
constexpr Rgb kAccent = {190, 237, 150};
constexpr Rgb kKnobTrack = {43, 49, 54};
constexpr unsigned kLeftButton = 1;

class ClapEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fGui = fInstance.gui();
        ASSERT_NE(fGui, nullptr);
        fDisplay = std::make_unique<quorvel::test::XTestDisplay>(780, 520);
    }
    void TearDown() override
    {
        // Runs after a failed SetUp too, hence the null test, and while fDisplay still exists,
        // since the editor's window sits in its parent window.
        if (fGui != nullptr)
            fGui->destroy(fInstance.plugin());
        EXPECT_TRUE(fHost.timers().empty());
        // front() is evaluated only when the check fails, so an empty list is not read.
        EXPECT_TRUE(fHost.threadViolations().empty()) << fHost.threadViolations().front();
    }

    void open(double scale = 0.0, bool settled = true)
    {
        const clap_plugin_t* plugin = fInstance.plugin();
        ASSERT_TRUE(fGui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_FALSE(fGui->is_api_supported(plugin, CLAP_WINDOW_API_X11, true));
        ASSERT_TRUE(fGui->create(plugin, CLAP_WINDOW_API_X11, false));
        if (scale > 0.0)
        {
            ASSERT_TRUE(fGui->set_scale(plugin, scale));
        }
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(fGui->get_size(plugin, &width, &height));
        fDisplay->resizeParent(width, height);
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = fDisplay->parentWindow();
        ASSERT_TRUE(fGui->set_parent(plugin, &window));
        ASSERT_TRUE(fGui->show(plugin));
        if (settled)
            settle();
    }
    void settle()
    {
        for (int round = 0; round < 10; ++round)
        {
            fDisplay->sync();
            fHost.tickTimers(fInstance.plugin());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::pair<uint32_t, uint32_t> size()
    {
        uint32_t width = 0, height = 0;
        fGui->get_size(fInstance.plugin(), &width, &height);
        return {width, height};
    }
    void resize(uint32_t width, uint32_t height)
    {
        ASSERT_TRUE(fGui->adjust_size(fInstance.plugin(), &width, &height));
        fDisplay->resizeParent(width, height);
        ASSERT_TRUE(fGui->set_size(fInstance.plugin(), width, height));
        settle();
    }
    void pointerTo(float logicalX, float logicalY)
    {
        const auto [width, height] = size();
        fDisplay->pointerTo(fDisplay->parentWindow(), static_cast<int>(std::lround(logicalX * width / 960.0f)),
                            static_cast<int>(std::lround(logicalY * height / 640.0f)));
        settle();
    }
    void button(bool press)
    {
        fDisplay->button(kLeftButton, press);
        settle();
    }
    Rgb pixel(float logicalX, float logicalY)
    {
        settle();
        const auto [width, height] = size();
        const std::vector<Rgb> image = fDisplay->grab(fDisplay->parentWindow(), width, height);
        const auto x = static_cast<size_t>(logicalX * width / 960.0f);
        const auto y = static_cast<size_t>(logicalY * height / 640.0f);
        return image[y * width + x];
    }
    // The drag of improve from 45 by 18 logical units up: 55.
    void dragImprove()
    {
        pointerTo(250, 291);
        button(true);
        pointerTo(250, 273);
        button(false);
    }

    TestHost fHost;
    PluginInstance fInstance{fHost};
    const clap_plugin_gui_t* fGui = nullptr;
    std::unique_ptr<quorvel::test::XTestDisplay> fDisplay;
};

// A point on the main knob's ring at a fraction of its sweep.
std::pair<float, float> onMainRing(float fraction)
{
    // The sweep starts at 135 degrees and covers 270; with y pointing down it runs clockwise from
    // lower left over the top. Fraction 0.5 gives 270 degrees, the point (250, 216).
    const float angle = 2.3561945f + fraction * 4.712389f;
    return {250.0f + 75.0f * std::cos(angle), 291.0f + 75.0f * std::sin(angle)};
}

bool near(const Rgb& actual, const Rgb& expected)
{
    return quorvel::test::colourDistance(actual, expected) <= 12;
}

TEST_F(ClapEditor, OpensAtItsDefaultSizeWithTheHostsSixteenMillisecondTimer)
{
    open();
    EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{780, 520}));
    ASSERT_EQ(fHost.timers().size(), 1u);
    EXPECT_EQ(fHost.timers()[0].periodMs, 16u);
    // Improve stands at its default of 45, so the ring is lit at 0.40 of its sweep.
    const auto [x, y] = onMainRing(0.40f);
    EXPECT_TRUE(near(pixel(x, y), kAccent));
}

TEST_F(ClapEditor, DragReachesTheHostAsAGestureThroughFlush)
{
    open();
    resize(960, 640);
    fHost.clearCalls();
    dragImprove();
    EXPECT_GE(fHost.callCount("params.request_flush"), 3);
    EXPECT_EQ(fInstance.value(1), 55.0);

    OutputEvents output;
    fInstance.flush(nullptr, &output);
    const auto& events = output.recorded();
    // With at least three events the loop has a middle to check, and size() - 2 is not the
    // gesture's begin.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(events.front().id, 1u);
    EXPECT_EQ(events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(events.back().id, 1u);
    for (size_t i = 1; i + 1 < events.size(); ++i)
    {
        EXPECT_EQ(events[i].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(events[i].id, 1u);
    }
    EXPECT_EQ(events[events.size() - 2].value, 55.0);
    // The host's state is marked changed by the edit.
    EXPECT_GE(fHost.callCount("state.mark_dirty"), 1);
    // Sent once: a second flush has nothing.
    OutputEvents again;
    fInstance.flush(nullptr, &again);
    EXPECT_TRUE(again.recorded().empty());
}

TEST_F(ClapEditor, WhileProcessingTheGestureComesWithTheNextBlock)
{
    ASSERT_TRUE(fInstance.activate(48000.0, 256));
    open();
    resize(960, 640);
    dragImprove();
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    const float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {left.data(), right.data()};
    OutputEvents output;
    ASSERT_EQ(fInstance.process(ins, outs, 64, nullptr, &output), CLAP_PROCESS_CONTINUE);
    std::vector<uint16_t> gestures;
    // The first block after activation also reports the meters, so events of other ids are left
    // out before the order is judged.
    for (const auto& event : output.recorded())
        if (event.id == 1u)
            gestures.push_back(event.type);
    ASSERT_GE(gestures.size(), 3u);
    EXPECT_EQ(gestures.front(), CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(gestures.back(), CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(output.valuesOf(1).back(), 55.0);
}

TEST_F(ClapEditor, HostValuesAndARestoredStateReachTheEditorAtItsTick)
{
    open();
    InputEvents events;
    events.addValue(1, 0, 100.0);
    fInstance.flush(&events, nullptr);
    // 0.90 lies between the default of 45 and the 100 just sent, so this point is lit after the
    // flush and dark again once the defaults are loaded.
    const auto [x, y] = onMainRing(0.90f);
    EXPECT_TRUE(near(pixel(x, y), kAccent));

    TestHost otherHost;
    PluginInstance other(otherHost);
    const std::vector<uint8_t> defaults = other.save();
    ASSERT_TRUE(fInstance.load(defaults));
    EXPECT_TRUE(near(pixel(x, y), kKnobTrack));
}

TEST_F(ClapEditor, AFactoryPresetLoadedByTheHostShowsAtTheTick)
{
    open();
    // Between the defaults' improve of 45 and the second program's 55.
    const auto [x, y] = onMainRing(0.50f);
    EXPECT_TRUE(near(pixel(x, y), kKnobTrack));
    const auto* load = fInstance.extension<hestran_clap_plugin_preset_load_t>(kClapExtPresetLoad);
    ASSERT_NE(load, nullptr);
    ASSERT_TRUE(load->from_location(fInstance.plugin(), kClapPresetLocationPlugin, nullptr, "1"));
    EXPECT_TRUE(near(pixel(x, y), kAccent));
}

// The hints, adjust_size and set_size agree: the 3:2 proportion, the minimum and the
// largest size (3120 x 2080, the default at the largest scale), before the editor opens and
// while it is open.
TEST_F(ClapEditor, ResizingKeepsTheProportionAndTheLimits)
{
    open();
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(fGui->get_resize_hints(fInstance.plugin(), &hints));
    EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
    EXPECT_EQ(hints.aspect_ratio_width * 2, hints.aspect_ratio_height * 3);
    EXPECT_TRUE(fGui->can_resize(fInstance.plugin()));

    struct Case
    {
        uint32_t width, height, adjustedWidth, adjustedHeight;
    };
    for (const Case& c : {Case{1000, 1000, 1000, 667}, Case{1500, 800, 1200, 800}, Case{100, 100, 600, 400},
                          Case{20000, 13333, 3120, 2080}, Case{4000, 2000, 3000, 2000}, Case{3121, 5000, 3120, 2080},
                          Case{3120, 2080, 3120, 2080}})
    {
        uint32_t width = c.width, height = c.height;
        ASSERT_TRUE(fGui->adjust_size(fInstance.plugin(), &width, &height));
        EXPECT_EQ(width, c.adjustedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.adjustedHeight) << c.width << " x " << c.height;
        // What adjust_size gives, adjust_size leaves as it is.
        ASSERT_TRUE(fGui->adjust_size(fInstance.plugin(), &width, &height));
        EXPECT_EQ(width, c.adjustedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.adjustedHeight) << c.width << " x " << c.height;
    }
    resize(1200, 800);
    EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{1200, 800}));
    // Below the minimum the editor stays at the minimum, above the maximum at the maximum.
    EXPECT_FALSE(fGui->set_size(fInstance.plugin(), 300, 200));
    EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{600, 400}));
    EXPECT_FALSE(fGui->set_size(fInstance.plugin(), 20000, 13333));
    EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{3120, 2080}));
    EXPECT_TRUE(fGui->set_size(fInstance.plugin(), 3120, 2080));

    // A size set before the editor opens keeps the same limits.
    TestHost otherHost;
    PluginInstance other(otherHost);
    const clap_plugin_gui_t* gui = other.gui();
    ASSERT_TRUE(gui->create(other.plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->set_size(other.plugin(), 20000, 13333));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(other.plugin(), &width, &height));
    EXPECT_EQ(width, 3120u);
    EXPECT_EQ(height, 2080u);
    gui->destroy(other.plugin());
}

TEST_F(ClapEditor, TheHostsScaleSetsTheSizeAndTheMinimum)
{
    open(2.0);
    EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{1560, 1040}));
    uint32_t width = 100, height = 100;
    ASSERT_TRUE(fGui->adjust_size(fInstance.plugin(), &width, &height));
    EXPECT_EQ(width, 1200u);
    EXPECT_EQ(height, 800u);
}

TEST_F(ClapEditor, ClosingDuringADragEndsTheGesture)
{
    open();
    resize(960, 640);
    pointerTo(250, 291);
    button(true);
    pointerTo(250, 280);
    // Destroyed with the button still down. The gesture's events must outlive the editor, because
    // the host collects them with the flush that follows.
    fGui->destroy(fInstance.plugin());
    OutputEvents output;
    fInstance.flush(nullptr, &output);
    ASSERT_FALSE(output.recorded().empty());
    EXPECT_EQ(output.recorded().front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(output.recorded().back().type, CLAP_EVENT_PARAM_GESTURE_END);
    fDisplay->button(kLeftButton, false);
}

// A host that destroys the parent window before gui.destroy: the editor's window goes with
// it, and the editor's next ticks and its closing meet a window that is gone, whether the
// editor had drawn before or not. Those X errors are the editor's own; the host's handler
// for the whole process sees none of them and is in place again after every call, and
// nothing is printed.
TEST_F(ClapEditor, SurvivesAParentWindowDestroyedBeforeGuiDestroy)
{
    for (const bool settledFirst : {false, true})
    {
        SCOPED_TRACE(settledFirst ? "the editor had drawn" : "the editor had not ticked yet");
        quorvel::test::HostErrorHandler hostHandler;
        fDisplay = std::make_unique<quorvel::test::XTestDisplay>(780, 520);
        open(0.0, settledFirst);
        // Nothing reaches the host's log either (the kit would complain about the size of a
        // window that does not answer).
        ::testing::internal::CaptureStderr();
        fDisplay->destroyParent();
        for (int tick = 0; tick < 5; ++tick)
        {
            fHost.tickTimers(fInstance.plugin());
            EXPECT_TRUE(hostHandler.installed());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Still answering the host while its window is gone.
        EXPECT_TRUE(fGui->set_size(fInstance.plugin(), 960, 640));
        fGui->destroy(fInstance.plugin());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(hostHandler.installed());
        EXPECT_EQ(hostHandler.errors(), 0);
    }
    // A new parent takes a new editor.
    fDisplay = std::make_unique<quorvel::test::XTestDisplay>(780, 520);
    open();
    const auto [x, y] = onMainRing(0.40f);
    EXPECT_TRUE(near(pixel(x, y), kAccent));
}

TEST_F(ClapEditor, NoEditorWithoutTheHostsTimerOrForAFloatingWindow)
{
    TestHost host;
    // Set before the instance is built, so that the plugin meets a host without timers from the
    // start; the fixture's own host offers them.
    host.offerTimers = false;
    PluginInstance instance(host);
    EXPECT_FALSE(instance.gui()->create(instance.plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(fGui->create(fInstance.plugin(), CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(fGui->create(fInstance.plugin(), CLAP_WINDOW_API_WIN32, false));
    // Both start at something other than the expected answer, so a call that wrote nothing would
    // fail the checks.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(fGui->get_preferred_api(fInstance.plugin(), &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);
}

} // namespace
} // namespace quorvel::claptest
