// The edit controller's own behaviour: a program chosen by the host, the component handler,
// the meters passed on by the host, and the editor view before it opens.
#include "tests/vst3/PluginFixture.hpp"

#include "travesty/view.h"

#include <cmath>

namespace quorvel::vst3test {
namespace {

class Controller : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        ASSERT_EQ(v3_cpp_obj(fController)->set_component_handler(fController, fHandler.host()), V3_OK);
    }
    v3_result setValue(uint32_t id, double normalised)
    {
        return v3_cpp_obj(fController)->set_parameter_normalised(fController, id, normalised);
    }

    ComponentHandler fHandler;
};

// A program chosen by the host loads on the controller's own instance. For an exact step
// the controller makes no call back into the host from inside the host's parameter call: a
// restart request there deadlocks Ardour 7.3 (which sends exact steps), and edits would be
// recorded as automation. The host learns the values from the component's output changes
// (BlockChanges tests).
TEST_F(Controller, HostProgramChangeLoadsWithoutCallingBackIntoTheHost)
{
    ASSERT_EQ(setValue(2, 0.5), V3_OK);  // "03 - Bateria con pegada"
    EXPECT_EQ(fHandler.restartCalls, 0);
    EXPECT_EQ(fHandler.performEdits, 0);
    EXPECT_EQ(controllerValue(2), 0.5);
    EXPECT_NEAR(controllerValue(4), 0.5, 1e-7);
    EXPECT_NEAR(controllerValue(6), 0.55, 1e-7);
    EXPECT_NEAR(controllerValue(5), 0.25, 1e-7);

    // The same program again keeps later edits. A value between two steps reads back as
    // the step in force, and only then is the host asked to read the values again (a host
    // that keeps what it sent would show 0.52 otherwise).
    ASSERT_EQ(setValue(4, 0.9), V3_OK);
    ASSERT_EQ(setValue(2, 0.52), V3_OK);
    EXPECT_NEAR(controllerValue(4), 0.9, 1e-7);
    EXPECT_EQ(controllerValue(2), 0.5);
    EXPECT_EQ(fHandler.restartCalls, 1);
    EXPECT_EQ(fHandler.lastRestartFlags, V3_RESTART_PARAM_VALUES_CHANGED);
    // Another one loads, with no call back for an exact step.
    ASSERT_EQ(setValue(2, 1.0), V3_OK);
    EXPECT_EQ(controllerValue(12), 1.0);  // program 4 switches the bypass on
    EXPECT_EQ(controllerValue(4), 0.0);
    EXPECT_EQ(fHandler.restartCalls, 1);
    EXPECT_EQ(fHandler.performEdits, 0);
}

TEST_F(Controller, HoldsTheHandlerWhileItUsesIt)
{
    EXPECT_EQ(fHandler.references, 1);
    ASSERT_EQ(v3_cpp_obj(fController)->set_component_handler(fController, nullptr), V3_OK);
    EXPECT_EQ(fHandler.references, 0);
    ASSERT_EQ(v3_cpp_obj(fController)->set_component_handler(fController, fHandler.host()), V3_OK);
    v3_cpp_obj_terminate(fController);
    EXPECT_EQ(fHandler.references, 0);
    // No handler: a program change still loads.
    ASSERT_EQ(setValue(2, 0.25), V3_OK);
    EXPECT_NEAR(controllerValue(4), 0.55, 1e-7);
}

TEST_F(Controller, KeepsTheMetersTheHostPassesOnAndClampsControls)
{
    ASSERT_EQ(setValue(14, 0.75), V3_OK);
    EXPECT_NEAR(controllerValue(14), 0.75, 1e-6);
    ASSERT_EQ(setValue(3, 0.75), V3_OK);
    EXPECT_NEAR(controllerValue(3), 0.75, 1e-7);
    EXPECT_NE(setValue(3, std::nan("")), V3_OK);
    EXPECT_NEAR(controllerValue(3), 0.75, 1e-7);
    EXPECT_NE(setValue(17, 0.5), V3_OK);
    EXPECT_EQ(setValue(3, 1.5), V3_OK);
    EXPECT_EQ(controllerValue(3), 1.0);
    EXPECT_EQ(setValue(11, -0.25), V3_OK);
    EXPECT_EQ(controllerValue(11), 0.0);
}

// Before the editor exists the view answers with the editor's default size and limits, at
// the host's content scale when it gave one.
TEST_F(Controller, OffersTheEditorViewWithItsSizeBeforeOpening)
{
    EXPECT_EQ(v3_cpp_obj(fController)->create_view(fController, "other"), nullptr);
    EXPECT_EQ(v3_cpp_obj(fController)->create_view(fController, nullptr), nullptr);
#ifdef _WIN32
    const char* const ownPlatform = V3_VIEW_PLATFORM_TYPE_HWND;
    const char* const otherPlatform = V3_VIEW_PLATFORM_TYPE_X11;
#else
    const char* const ownPlatform = V3_VIEW_PLATFORM_TYPE_X11;
    const char* const otherPlatform = V3_VIEW_PLATFORM_TYPE_HWND;
#endif

    struct Case
    {
        float scale;  // 0: the host gives none
        int32_t width, height;
        int32_t minimumWidth, minimumHeight;
    };
    for (const Case c : {Case{0.0f, 780, 520, 600, 400}, Case{2.0f, 1560, 1040, 1200, 800},
                         Case{1.25f, 975, 650, 750, 500}, Case{std::nanf(""), 780, 520, 600, 400}})
    {
        v3_plugin_view** view = v3_cpp_obj(fController)->create_view(fController, "editor");
        ASSERT_NE(view, nullptr);
        if (c.scale != 0.0f)
        {
            auto** scale = queryInterface<v3_plugin_view_content_scale>(view, v3_plugin_view_content_scale_iid);
            ASSERT_NE(scale, nullptr);
            EXPECT_EQ(v3_cpp_obj(scale)->set_content_scale_factor(scale, c.scale), V3_OK);
            release(scale);
        }
        EXPECT_EQ(v3_cpp_obj(view)->is_platform_type_supported(view, ownPlatform), V3_TRUE);
        EXPECT_NE(v3_cpp_obj(view)->is_platform_type_supported(view, otherPlatform), V3_TRUE);
        EXPECT_EQ(v3_cpp_obj(view)->can_resize(view), V3_TRUE);
        v3_view_rect rect{};
        EXPECT_EQ(v3_cpp_obj(view)->get_size(view, &rect), V3_OK);
        EXPECT_EQ(rect.right - rect.left, c.width) << c.scale;
        EXPECT_EQ(rect.bottom - rect.top, c.height) << c.scale;
        v3_view_rect small{0, 0, 10, 10};
        EXPECT_EQ(v3_cpp_obj(view)->check_size_constraint(view, &small), V3_TRUE);
        EXPECT_EQ(small.right, c.minimumWidth) << c.scale;
        EXPECT_EQ(small.bottom, c.minimumHeight) << c.scale;
        // Not attached: nothing to remove.
        EXPECT_NE(v3_cpp_obj(view)->removed(view), V3_OK);
        EXPECT_EQ(release(view), 0u);
    }
}

} // namespace
} // namespace quorvel::vst3test
