// The editor through our VST3 view, opened as a Linux host opens it: a parent X11 window,
// the view attached, the host's run loop ticking it. What the window shows is read back
// pixel by pixel; real pointer events go to it and what reaches the host's component
// handler is checked; values the host sets, a program it chooses and a state it restores
// reach the editor through the view's tick.
#include "tests/vst3/PluginFixture.hpp"
#include "tests/vst3/ViewHost.hpp"

#include "travesty/message.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

namespace quorvel::vst3test {
namespace {

constexpr Rgb kBackground = {12, 15, 19};
constexpr Rgb kMainPanel = {18, 22, 27};
constexpr Rgb kActiveButton = {37, 47, 39};
constexpr Rgb kBypassedButton = {83, 49, 44};
constexpr Rgb kAccent = {190, 237, 150};
constexpr Rgb kKnobTrack = {43, 49, 54};
constexpr Rgb kMeterHot = {243, 128, 102};
constexpr Rgb kMeterTrack = {36, 42, 47};

// Host parameter ids: the editor's parameter index plus 3.
constexpr uint32_t kProgramId = 2;
constexpr uint32_t kInputId = 3;
constexpr uint32_t kImproveId = 4;
constexpr uint32_t kBypassId = 12;
constexpr uint32_t kInPeakId = 13;

::testing::AssertionResult isColour(const Rgb& actual, const Rgb& expected, int tolerance = 3)
{
    if (quorvel::test::colourDistance(actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel is (" << actual.red << ", " << actual.green << ", "
                                         << actual.blue << "), expected (" << expected.red << ", "
                                         << expected.green << ", " << expected.blue << ")";
}

// A point on the main knob's ring at a fraction of its sweep (from 3/4 pi, clockwise).
struct Point
{
    float x;
    float y;
};
Point onMainRing(float fraction)
{
    const float angle = 2.3561945f + fraction * 4.712389f;
    return {250.0f + 75.0f * std::cos(angle), 291.0f + 75.0f * std::sin(angle)};
}

// The level meters' bar, 13 units below their labels and 5 high.
constexpr float kLevelBar = 487 + 13 + 2.5f;

class EditorView : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        ASSERT_EQ(v3_cpp_obj(fController)->set_component_handler(fController, fHandler.host()), V3_OK);
    }
    void TearDown() override
    {
        fHost.reset();
        PluginFixture::TearDown();
    }

    void open(float contentScale = 0.0f, bool settled = true)
    {
        fHost = std::make_unique<ViewHost>(fController, contentScale, settled);
        ASSERT_NE(fHost->view(), nullptr);
        ASSERT_TRUE(fHost->attached());
    }
    void setValue(uint32_t id, double normalised)
    {
        ASSERT_EQ(v3_cpp_obj(fController)->set_parameter_normalised(fController, id, normalised), V3_OK);
    }
    // The edits since the last call.
    std::vector<HostEdit> takeEdits()
    {
        std::vector<HostEdit> edits = std::move(fHandler.edits);
        fHandler.edits.clear();
        return edits;
    }
    // A click on the program bar: the editor sends the next program's ten values.
    std::vector<HostEdit> clickProgramBar()
    {
        takeEdits();
        fHost->pointerTo(500, 150);
        fHost->click(kLeftButton);
        return takeEdits();
    }

    RecordingHandler fHandler;
    std::unique_ptr<ViewHost> fHost;
};

// The ten bracketed edits of a program bar click that loads program p.
std::vector<HostEdit> programEdits(const std::vector<double>& normalised)
{
    std::vector<HostEdit> edits;
    for (uint32_t i = 0; i < normalised.size(); ++i)
    {
        edits.push_back(beginEdit(kInputId + i));
        edits.push_back(performEdit(kInputId + i, normalised[i]));
        edits.push_back(endEdit(kInputId + i));
    }
    return edits;
}
const std::vector<double> kProgram2Edits = {0.5, 0.5, 0.25, 0.55, 0.25, 0, 0.15, 1, 0.8, 0};
const std::vector<double> kProgram3Edits = {0.5, 0.2, 0.15, 0.1, 0.15, 0, 0, 1, 0.8, 0};
const std::vector<double> kProgram4Edits = {0.5, 0, 0, 0, 0, 0, 0, 1, 0.8, 1};

class EditorViewDrawing : public EditorView, public ::testing::WithParamInterface<std::pair<uint32_t, uint32_t>>
{
};

TEST_P(EditorViewDrawing, PanelsBypassButtonAndMainArcFollowTheHost)
{
    open();
    EXPECT_EQ(fHost->timerCount(), 1u);
    EXPECT_EQ(fHost->timerInterval(), 16u);
    const auto [width, height] = GetParam();
    if (width != 780)
        fHost->resize(width, height);
    EXPECT_EQ(fHost->size().right, static_cast<int32_t>(width));
    EXPECT_EQ(fHost->size().bottom, static_cast<int32_t>(height));

    fHost->grab();
    EXPECT_TRUE(isColour(fHost->pixel(5, 5), kBackground));
    EXPECT_TRUE(isColour(fHost->pixel(955, 320), kBackground));
    EXPECT_TRUE(isColour(fHost->pixel(30, 300), kMainPanel));
    EXPECT_TRUE(isColour(fHost->pixel(745, 140), kActiveButton));
    // improve at 45 %: the accent arc up to there, the track beyond.
    EXPECT_TRUE(isColour(fHost->pixel(onMainRing(0.40f).x, onMainRing(0.40f).y), kAccent, 12));
    EXPECT_TRUE(isColour(fHost->pixel(onMainRing(0.50f).x, onMainRing(0.50f).y), kKnobTrack, 12));

    // The host switches bypass on and improve to 0: both reach the editor at its tick.
    setValue(kBypassId, 1.0);
    setValue(kImproveId, 0.0);
    fHost->grab();
    EXPECT_TRUE(isColour(fHost->pixel(745, 140), kBypassedButton));
    EXPECT_TRUE(isColour(fHost->pixel(onMainRing(0.40f).x, onMainRing(0.40f).y), kKnobTrack, 12));
    EXPECT_TRUE(isColour(fHost->pixel(onMainRing(0.05f).x, onMainRing(0.05f).y), kKnobTrack, 12));
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorViewDrawing,
                         ::testing::Values(std::make_pair(780u, 520u), std::make_pair(1200u, 800u)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// The host's content scale sets the opening size and the minimum; without one the kit
// chooses (here DPF_SCALE_FACTOR), and the view asks the host for the size it opened at.
TEST_F(EditorView, OpensAtTheScaleTheHostOrTheKitChose)
{
    struct Case
    {
        float hostScale;
        const char* kitScale;
        int32_t width, height;
        size_t resizeRequests;
    };
    for (const Case c : {Case{2.0f, nullptr, 1560, 1040, 0}, Case{0.0f, "2", 1560, 1040, 1},
                         Case{0.0f, nullptr, 780, 520, 0}})
    {
        if (c.kitScale != nullptr)
            setenv("DPF_SCALE_FACTOR", c.kitScale, 1);
        open(c.hostScale);
        unsetenv("DPF_SCALE_FACTOR");
        EXPECT_EQ(fHost->size().right, c.width) << c.hostScale;
        EXPECT_EQ(fHost->size().bottom, c.height) << c.hostScale;
        EXPECT_EQ(fHost->resizeRequests.size(), c.resizeRequests) << c.hostScale;
        v3_view_rect small{0, 0, 10, 10};
        v3_cpp_obj(fHost->view())->check_size_constraint(fHost->view(), &small);
        EXPECT_EQ(small.right, c.width * 10 / 13) << c.hostScale;
        EXPECT_EQ(small.bottom, c.height * 10 / 13) << c.hostScale;
        fHost->grab();
        EXPECT_TRUE(isColour(fHost->pixel(5, 5), kBackground));
        EXPECT_TRUE(isColour(fHost->pixel(745, 140), kActiveButton));
        fHost.reset();
    }
}

// A host that destroys the parent window before it removes the view: the editor's window
// goes with it, and the editor's next ticks, the values and sizes the host still sends and
// the removal meet a window that is gone, whether the editor had drawn before or not. Those
// X errors are the editor's own; the host's handler for the whole process sees none of them
// and is in place again after every call, and nothing is printed.
TEST_F(EditorView, SurvivesAParentWindowDestroyedBeforeRemoved)
{
    for (const bool settledFirst : {false, true})
    {
        SCOPED_TRACE(settledFirst ? "the editor had drawn" : "the editor had not ticked yet");
        quorvel::test::HostErrorHandler hostHandler;
        open(0.0f, settledFirst);
        ::testing::internal::CaptureStderr();
        fHost->destroyParent();
        for (int tick = 0; tick < 5; ++tick)
        {
            setValue(kImproveId, 0.1 * tick);
            fHost->tick();
            EXPECT_TRUE(hostHandler.installed());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        v3_view_rect larger{0, 0, 960, 640};
        EXPECT_EQ(v3_cpp_obj(fHost->view())->on_size(fHost->view(), &larger), V3_OK);
        EXPECT_EQ(fHost->size().right, 960);
        fHost->remove();
        EXPECT_TRUE(hostHandler.installed());
        EXPECT_EQ(fHost->timerCount(), 0u);
        fHost.reset();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(hostHandler.errors(), 0);
    }
    // A new parent takes a new editor.
    open();
    fHost->grab();
    EXPECT_TRUE(isColour(fHost->pixel(745, 140), kActiveButton));
}

// The view's size constraint and on_size keep the editor at or below its largest size,
// 3120 x 2080, as the CLAP gui's adjust_size and set_size do.
TEST_F(EditorView, SizesStayWithinTheLargest)
{
    open();
    v3_view_rect huge{0, 0, 20000, 13333};
    EXPECT_EQ(v3_cpp_obj(fHost->view())->check_size_constraint(fHost->view(), &huge), V3_TRUE);
    EXPECT_EQ(huge.right, 3120);
    EXPECT_EQ(huge.bottom, 2080);
    v3_view_rect asked{0, 0, 20000, 13333};
    EXPECT_EQ(v3_cpp_obj(fHost->view())->on_size(fHost->view(), &asked), V3_OK);
    EXPECT_EQ(fHost->size().right, 3120);
    EXPECT_EQ(fHost->size().bottom, 2080);
    fHost->resize(3120, 2080);
    EXPECT_EQ(fHost->size().right, 3120);
}

// The pointer tests run at 960 x 640, where a pixel is one logical unit.
class EditorViewPointer : public EditorView
{
protected:
    void SetUp() override
    {
        EditorView::SetUp();
        open();
        fHost->resize(960, 640);
        takeEdits();
    }
};

TEST_F(EditorViewPointer, DragOfImproveReachesTheHostAsOneGesture)
{
    fHost->pointerTo(250, 291);
    fHost->press(kLeftButton);
    fHost->pointerTo(250, 273);  // 18 units up: 45 + 10
    fHost->release(kLeftButton);
    const std::vector<HostEdit> edits = takeEdits();
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front(), beginEdit(kImproveId));
    EXPECT_EQ(edits.back(), endEdit(kImproveId));
    for (size_t i = 1; i + 1 < edits.size(); ++i)
        EXPECT_EQ(edits[i].kind == HostEdit::kPerform ? edits[i].id : 0u, kImproveId) << edits[i];
    EXPECT_EQ(edits[edits.size() - 2], performEdit(kImproveId, 0.55));
    // The controller holds the edited value at once.
    EXPECT_NEAR(controllerValue(kImproveId), 0.55, 1e-6);
}

TEST_F(EditorViewPointer, WheelNotchIsASingleBracketedEdit)
{
    fHost->pointerTo(250, 291);
    fHost->click(kWheelUp);
    EXPECT_EQ(takeEdits(), (std::vector<HostEdit>{beginEdit(kImproveId), performEdit(kImproveId, 0.46),
                                                   endEdit(kImproveId)}));
}

// A host that runs no block (Ardour 7.3 with its engine stopped) saves the edit all the
// same: the controller also hands it to the component it is connected to.
TEST_F(EditorViewPointer, EditReachesAStateSavedBeforeAnyBlock)
{
    v3_connection_point** controllerPoint = queryInterface<v3_connection_point>(fController, v3_connection_point_iid);
    v3_connection_point** componentPoint = queryInterface<v3_connection_point>(fComponent, v3_connection_point_iid);
    ASSERT_NE(controllerPoint, nullptr);
    ASSERT_NE(componentPoint, nullptr);
    ASSERT_EQ(v3_cpp_obj(controllerPoint)->connect(controllerPoint, componentPoint), V3_OK);
    fHost->pointerTo(250, 291);
    fHost->click(kWheelUp);
    EXPECT_EQ(storedText(saveComponentState(), "improve"), "46");
    EXPECT_EQ(v3_cpp_obj(controllerPoint)->disconnect(controllerPoint, componentPoint), V3_OK);
    release(componentPoint);
    release(controllerPoint);
}

TEST_F(EditorViewPointer, ProgramBarClickSendsTenBracketedEditsAndNoProgramChange)
{
    EXPECT_EQ(clickProgramBar(), programEdits({0.5, 0.55, 0.65, 0.2, 0.3, 0, 0.2, 1, 0.8, 0}));
    EXPECT_EQ(controllerValue(kProgramId), 0.0);
}

TEST_F(EditorViewPointer, ClosingDuringADragEndsTheGesture)
{
    fHost->pointerTo(250, 291);
    fHost->press(kLeftButton);
    fHost->pointerTo(250, 280);
    fHost->remove();
    const std::vector<HostEdit> edits = takeEdits();
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.front(), beginEdit(kImproveId));
    EXPECT_EQ(edits.back(), endEdit(kImproveId));
    EXPECT_EQ(fHost->timerCount(), 0u);
    fHost->release(kLeftButton);
}

// What the editor holds shows in what it sends next: a program bar click sends the program
// after the one it shows, a wheel notch starts from the value it holds.
class EditorViewLink : public EditorView
{
};

// A reopened editor shows what the last one edited (the controller holds it; no host call
// brought it), the program the host chose and the meters the host passed on.
TEST_F(EditorViewLink, OpeningDeliversTheProgramAndAllValues)
{
    setValue(kProgramId, 0.25);  // "02 - Graves y 808"
    open();
    fHost->resize(960, 640);
    fHost->pointerTo(823, 150);
    fHost->click(kLeftButton);  // the bypass button
    fHost->pointerTo(250, 291);
    fHost->press(kLeftButton);
    fHost->pointerTo(250, 431);  // improve from 55 down to 0
    fHost->release(kLeftButton);
    fHost.reset();
    EXPECT_EQ(controllerValue(kBypassId), 1.0);
    EXPECT_EQ(controllerValue(kImproveId), 0.0);

    setValue(kInPeakId, (-0.4 + 90.0) / 102.0);
    open();
    fHost->grab();
    EXPECT_TRUE(isColour(fHost->pixel(745, 140), kBypassedButton));
    EXPECT_TRUE(isColour(fHost->pixel(onMainRing(0.05f).x, onMainRing(0.05f).y), kKnobTrack, 12));
    EXPECT_TRUE(isColour(fHost->pixel(300, kLevelBar), kMeterHot));
    fHost->resize(960, 640);
    EXPECT_EQ(clickProgramBar(), programEdits(kProgram2Edits));
}

TEST_F(EditorViewLink, HostProgramChangeShowsThatProgramsValues)
{
    open();
    fHost->resize(960, 640);
    fHandler.restarts.clear();
    setValue(kProgramId, 0.5);  // "03 - Bateria con pegada": improve 50
    // Nothing is asked of the host inside its own call; the tick asks it to read again.
    EXPECT_TRUE(fHandler.restarts.empty());
    fHost->grab();
    EXPECT_EQ(fHandler.restarts, std::vector<int32_t>{V3_RESTART_PARAM_VALUES_CHANGED});
    EXPECT_TRUE(isColour(fHost->pixel(onMainRing(0.475f).x, onMainRing(0.475f).y), kAccent, 12));
    EXPECT_TRUE(isColour(fHost->pixel(onMainRing(0.525f).x, onMainRing(0.525f).y), kKnobTrack, 12));
    EXPECT_EQ(clickProgramBar(), programEdits(kProgram3Edits));
}

// What the host hears while an editor opens and ticks. Ardour 7.3 restores a session by
// choosing the saved program on the controller first, then handing over the state; it takes
// a later request to read all values again for an edit (the session shows as modified). A
// program chosen with no restore after it is still followed by that request, at the first
// tick; nothing else reaches the host.
TEST_F(EditorViewLink, OpeningAsksTheHostToReadAgainOnlyForAChoiceNoRestoreFollowed)
{
    const struct
    {
        const char* order;
        double chosen;           // the program list's value the host sets first
        const char* restored;    // the program of the state restored after it, or none
        std::vector<int32_t> restarts;
    } kCases[] = {
        {"program 2 chosen, then its state restored", 0.5, "2", {}},
        {"program 4 chosen, then a state of program 1", 1.0, "1", {}},
        {"program 0 chosen, then its state restored", 0.0, "0", {}},
        {"program 3 chosen, nothing restored", 0.75, nullptr, {V3_RESTART_PARAM_VALUES_CHANGED}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.order);
        setValue(kProgramId, c.chosen);
        if (c.restored != nullptr)
        {
            ASSERT_EQ(loadControllerState(stateBlock({"__dpf_program__", c.restored})), V3_OK);
        }
        fHandler.restarts.clear();
        takeEdits();
        open();
        fHost->settle();
        EXPECT_EQ(fHandler.restarts, c.restarts);
        EXPECT_TRUE(takeEdits().empty());
        fHost.reset();
    }
}

TEST_F(EditorViewLink, RestoredStateShowsTheValuesHeldNotTheTextsRead)
{
    open();
    fHost->resize(960, 640);
    // Program 3 has improve 20; "nan" leaves it, "25" for input is held as 18.
    const std::vector<uint8_t> block = stateBlock({"__dpf_program__", "3", "__dpf_parameters_begin__", "input",
                                                   "25", "improve", "nan", "low", "inf", "__dpf_parameters_end__"});
    ASSERT_EQ(loadControllerState(block), V3_OK);
    fHost->settle();
    takeEdits();
    fHost->pointerTo(170, 507);
    fHost->click(kWheelDown);  // 18 - 0.36
    fHost->pointerTo(250, 291);
    fHost->click(kWheelUp);  // 20 + 1
    fHost->pointerTo(492, 235);
    fHost->click(kWheelUp);  // 15 + 1
    EXPECT_EQ(takeEdits(), (std::vector<HostEdit>{beginEdit(kInputId), performEdit(kInputId, (17.64 + 18) / 36),
                                                   endEdit(kInputId), beginEdit(kImproveId),
                                                   performEdit(kImproveId, 0.21), endEdit(kImproveId),
                                                   beginEdit(kImproveId + 1), performEdit(kImproveId + 1, 0.16),
                                                   endEdit(kImproveId + 1)}));
    EXPECT_EQ(clickProgramBar(), programEdits(kProgram4Edits));
}

TEST_F(EditorViewLink, MeterReadingsReachTheEditorAtTheTick)
{
    open();
    fHost->grab();
    EXPECT_TRUE(isColour(fHost->pixel(300, kLevelBar), kMeterTrack));
    for (int block = 0; block < 20; ++block)
        setValue(kInPeakId, (-10.0 + block * 0.5 + 90.0) / 102.0);  // the last one -0.5 dB
    setValue(kInPeakId, (-0.2 + 90.0) / 102.0);
    fHost->grab();
    EXPECT_TRUE(isColour(fHost->pixel(300, kLevelBar), kMeterHot));
}

} // namespace
} // namespace quorvel::vst3test
