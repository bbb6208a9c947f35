// The edit controller's own behaviour: a program chosen by the host, the component handler,
// the meters passed on by the host, and no view until the editor exists.
#include "PluginFixture.hpp"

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

// A program chosen by the host loads on the controller's own instance. The controller
// makes no call back into the host from inside the host's parameter call: a restart
// request there deadlocks Ardour 7.3, and edits would be recorded as automation. The host
// learns the values from the component's output changes (BlockChanges tests).
TEST_F(Controller, HostProgramChangeLoadsWithoutCallingBackIntoTheHost)
{
    ASSERT_EQ(setValue(2, 0.5), V3_OK);  // "03 - Bateria con pegada"
    EXPECT_EQ(fHandler.restartCalls, 0);
    EXPECT_EQ(fHandler.performEdits, 0);
    EXPECT_EQ(controllerValue(2), 0.5);
    EXPECT_NEAR(controllerValue(4), 0.5, 1e-7);
    EXPECT_NEAR(controllerValue(6), 0.55, 1e-7);
    EXPECT_NEAR(controllerValue(5), 0.25, 1e-7);

    // The same program again keeps later edits.
    ASSERT_EQ(setValue(4, 0.9), V3_OK);
    ASSERT_EQ(setValue(2, 0.52), V3_OK);
    EXPECT_NEAR(controllerValue(4), 0.9, 1e-7);
    // Another one loads.
    ASSERT_EQ(setValue(2, 1.0), V3_OK);
    EXPECT_EQ(controllerValue(12), 1.0);  // program 4 switches the bypass on
    EXPECT_EQ(controllerValue(4), 0.0);
    EXPECT_EQ(fHandler.restartCalls, 0);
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

TEST_F(Controller, OffersNoViewUntilTheEditorExists)
{
    EXPECT_EQ(v3_cpp_obj(fController)->create_view(fController, "editor"), nullptr);
}

} // namespace
} // namespace quorvel::vst3test
