// The program a host chooses on the controller is the program the component saves: the
// controller tells the component at once through the connection the host makes between the
// two, and what the host reads back for the program list is always the program in force.
// Control edits on the controller go the same way, and reach a state saved before any block.
#include "tests/vst3/PluginFixture.hpp"

#include "travesty/host.h"
#include "travesty/message.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace quorvel::vst3test {
namespace {

constexpr uint32_t kProgramId = 2;
constexpr uint32_t kImproveId = 4;
constexpr uint32_t kLowId = 5;

// A host connection point between the two, as hosts that proxy the connection make it: it
// records each message and passes it on to the side it stands for.
class RecordingProxy
{
    struct Table : v3_funknown
    {
        v3_connection_point point;
    };
    static const Table kTable;
    const Table* fTable = &kTable;

public:
    v3_connection_point** host() noexcept { return reinterpret_cast<v3_connection_point**>(const_cast<Table**>(&fTable)); }

    v3_connection_point** target = nullptr;
    int references = 0;
    int notifications = 0;
    std::string lastId;
    int64_t lastProgram = -1;
};

const RecordingProxy::Table RecordingProxy::kTable = {
    {
        [](void*, const v3_tuid, void** object) -> v3_result {
            *object = nullptr;
            return V3_NO_INTERFACE;
        },
        [](void* self) -> uint32_t { return static_cast<uint32_t>(++static_cast<RecordingProxy*>(self)->references); },
        [](void* self) -> uint32_t { return static_cast<uint32_t>(--static_cast<RecordingProxy*>(self)->references); },
    },
    {
        [](void*, v3_connection_point**) -> v3_result { return V3_OK; },
        [](void*, v3_connection_point**) -> v3_result { return V3_OK; },
        [](void* self, v3_message** message) -> v3_result {
            auto* proxy = static_cast<RecordingProxy*>(self);
            ++proxy->notifications;
            proxy->lastId = v3_cpp_obj(message)->get_message_id(message);
            v3_attribute_list** attributes = v3_cpp_obj(message)->get_attributes(message);
            int64_t program = -1;
            if (attributes != nullptr && v3_cpp_obj(attributes)->get_int(attributes, "program", &program) == V3_OK)
                proxy->lastProgram = program;
            if (proxy->target == nullptr)
                return V3_OK;
            return v3_cpp_obj(proxy->target)->notify(proxy->target, message);
        },
    },
};

// A host application that is asked for message objects and declines, so the controller's
// own message is used.
class DecliningHostApplication
{
    struct Table : v3_funknown
    {
        v3_host_application app;
    };
    static const Table kTable;
    const Table* fTable = &kTable;

public:
    v3_funknown** host() noexcept { return reinterpret_cast<v3_funknown**>(const_cast<Table**>(&fTable)); }

    int references = 0;
    int messageRequests = 0;
};

const DecliningHostApplication::Table DecliningHostApplication::kTable = {
    {
        [](void* self, const v3_tuid iid, void** object) -> v3_result {
            if (std::memcmp(iid, v3_host_application_iid, sizeof(v3_tuid)) == 0
                || std::memcmp(iid, v3_funknown_iid, sizeof(v3_tuid)) == 0)
            {
                *object = self;
                ++static_cast<DecliningHostApplication*>(self)->references;
                return V3_OK;
            }
            *object = nullptr;
            return V3_NO_INTERFACE;
        },
        [](void* self) -> uint32_t {
            return static_cast<uint32_t>(++static_cast<DecliningHostApplication*>(self)->references);
        },
        [](void* self) -> uint32_t {
            return static_cast<uint32_t>(--static_cast<DecliningHostApplication*>(self)->references);
        },
    },
    {
        [](void*, v3_str_128 name) -> v3_result {
            toUtf16("test host", name, 128);
            return V3_OK;
        },
        [](void* self, v3_tuid cid, v3_tuid iid, void** object) -> v3_result {
            if (std::memcmp(cid, v3_message_iid, sizeof(v3_tuid)) == 0
                && std::memcmp(iid, v3_message_iid, sizeof(v3_tuid)) == 0)
                ++static_cast<DecliningHostApplication*>(self)->messageRequests;
            *object = nullptr;
            return V3_NOT_IMPLEMENTED;
        },
    },
};

// A message as a host makes it, holding an id, one integer and perhaps one floating-point
// attribute.
class HostMessage
{
    struct MessageTable : v3_funknown
    {
        v3_message message;
    };
    struct ListTable : v3_funknown
    {
        v3_attribute_list list;
    };
    static const MessageTable kMessageTable;
    static const ListTable kListTable;
    const MessageTable* fMessage = &kMessageTable;

public:
    HostMessage(const char* id, const char* key, int64_t value, const char* floatKey = "", double floatValue = 0.0)
        : id(id), key(key), value(value), floatKey(floatKey), floatValue(floatValue)
    {
    }
    v3_message** host() noexcept { return reinterpret_cast<v3_message**>(const_cast<MessageTable**>(&fMessage)); }

    struct List
    {
        const ListTable* table = &kListTable;
        HostMessage* owner;
    } list{&kListTable, this};
    std::string id;
    std::string key;
    int64_t value;
    std::string floatKey;
    double floatValue;
};

v3_result refuseQuery(void*, const v3_tuid, void** object)
{
    *object = nullptr;
    return V3_NO_INTERFACE;
}
uint32_t countNone(void*) { return 1; }

const HostMessage::MessageTable HostMessage::kMessageTable = {
    {refuseQuery, countNone, countNone},
    {
        [](void* self) -> const char* { return static_cast<HostMessage*>(self)->id.c_str(); },
        [](void* self, const char* id) { static_cast<HostMessage*>(self)->id = id; },
        [](void* self) -> v3_attribute_list** {
            return reinterpret_cast<v3_attribute_list**>(&static_cast<HostMessage*>(self)->list);
        },
    },
};

const HostMessage::ListTable HostMessage::kListTable = {
    {refuseQuery, countNone, countNone},
    {
        [](void*, const char*, int64_t) -> v3_result { return V3_FALSE; },
        [](void* self, const char* id, int64_t* value) -> v3_result {
            HostMessage* message = static_cast<HostMessage::List*>(self)->owner;
            if (message->key != id)
                return V3_FALSE;
            *value = message->value;
            return V3_OK;
        },
        [](void*, const char*, double) -> v3_result { return V3_FALSE; },
        [](void* self, const char* id, double* value) -> v3_result {
            HostMessage* message = static_cast<HostMessage::List*>(self)->owner;
            if (message->floatKey.empty() || message->floatKey != id)
                return V3_FALSE;
            *value = message->floatValue;
            return V3_OK;
        },
        [](void*, const char*, const int16_t*) -> v3_result { return V3_FALSE; },
        [](void*, const char*, int16_t*, uint32_t) -> v3_result { return V3_FALSE; },
        [](void*, const char*, const void*, uint32_t) -> v3_result { return V3_FALSE; },
        [](void*, const char*, const void**, uint32_t*) -> v3_result { return V3_FALSE; },
    },
};

class ProgramConnection : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        fComponentPoint = queryInterface<v3_connection_point>(fComponent, v3_connection_point_iid);
        fControllerPoint = queryInterface<v3_connection_point>(fController, v3_connection_point_iid);
        ASSERT_NE(fComponentPoint, nullptr);
        ASSERT_NE(fControllerPoint, nullptr);
        setupProcessing(48000.0, 512);
        activate();
    }

    void TearDown() override
    {
        if (fConnected)
            disconnect();
        release(fComponentPoint);
        release(fControllerPoint);
        PluginFixture::TearDown();
    }

    // Both ways, as hosts (JUCE's hosting among them) connect the two directly.
    void connect()
    {
        ASSERT_EQ(v3_cpp_obj(fComponentPoint)->connect(fComponentPoint, fControllerPoint), V3_OK);
        ASSERT_EQ(v3_cpp_obj(fControllerPoint)->connect(fControllerPoint, fComponentPoint), V3_OK);
        fConnected = true;
    }
    void disconnect()
    {
        EXPECT_EQ(v3_cpp_obj(fComponentPoint)->disconnect(fComponentPoint, fControllerPoint), V3_OK);
        EXPECT_EQ(v3_cpp_obj(fControllerPoint)->disconnect(fControllerPoint, fComponentPoint), V3_OK);
        fConnected = false;
    }

    v3_result choose(double normalised)
    {
        return v3_cpp_obj(fController)->set_parameter_normalised(fController, kProgramId, normalised);
    }
    v3_result setOnController(uint32_t id, double normalised)
    {
        return v3_cpp_obj(fController)->set_parameter_normalised(fController, id, normalised);
    }

    v3_result blockCarrying(double program, ParameterChanges* output = nullptr)
    {
        ParameterChanges input;
        input.add(kProgramId, 0, program);
        StereoBlock block(64, 0.1f);
        return process(block, &input, output);
    }

    v3_connection_point** fComponentPoint = nullptr;
    v3_connection_point** fControllerPoint = nullptr;
    bool fConnected = false;
};

// The order that lost the user's choice: a block carrying program 3, program 1 chosen on the
// controller, the component's state saved before any further block.
TEST_F(ProgramConnection, StateSavedRightAfterAChoiceCarriesTheChosenProgram)
{
    connect();
    ASSERT_EQ(blockCarrying(0.75), V3_OK);
    ASSERT_EQ(storedText(saveComponentState(), "__dpf_program__"), "3");

    ASSERT_EQ(choose(0.25), V3_OK);  // "02 - Graves y 808"
    const std::vector<uint8_t> saved = saveComponentState();
    EXPECT_EQ(storedText(saved, "__dpf_program__"), "1");
    EXPECT_EQ(storedText(saved, "improve"), "55");
    EXPECT_EQ(storedText(saved, "low"), "65");
    EXPECT_EQ(storedText(saved, "punch"), "20");
    EXPECT_EQ(storedText(saved, "bypass"), "0");

    // The next block, which carries the same program again, changes nothing.
    ASSERT_EQ(blockCarrying(0.25), V3_OK);
    EXPECT_EQ(saveComponentState(), saved);

    // The first program ("01 - Instrumental equilibrada", number 0) travels the same way.
    ASSERT_EQ(choose(0.0), V3_OK);
    const std::vector<uint8_t> first = saveComponentState();
    EXPECT_EQ(storedText(first, "__dpf_program__"), "0");
    EXPECT_EQ(storedText(first, "improve"), "45");
    EXPECT_EQ(storedText(first, "low"), "35");
}

// Without a connection the choice reaches the component with the next block, as before.
TEST_F(ProgramConnection, WithoutAConnectionTheNextBlockCarriesTheChoice)
{
    ASSERT_EQ(blockCarrying(0.75), V3_OK);
    ASSERT_EQ(choose(0.25), V3_OK);
    EXPECT_EQ(storedText(saveComponentState(), "__dpf_program__"), "3");
    ASSERT_EQ(blockCarrying(0.25), V3_OK);
    EXPECT_EQ(storedText(saveComponentState(), "__dpf_program__"), "1");

    // After a disconnection the same holds again.
    connect();
    disconnect();
    ASSERT_EQ(choose(1.0), V3_OK);
    EXPECT_EQ(storedText(saveComponentState(), "__dpf_program__"), "1");
}

// Through a host's proxy, with a host application that makes no messages: the controller's
// own message names the program. Connecting sends nothing (a host may connect after restoring
// the component's state); each choice is sent, also one this side holds already, since a
// block may have brought the component another program meanwhile.
TEST_F(ProgramConnection, TellsTheProgramThroughAProxyWithAMessageOfItsOwn)
{
    DecliningHostApplication application;
    ASSERT_EQ(v3_cpp_obj_initialize(fController, application.host()), V3_OK);
    ASSERT_EQ(blockCarrying(0.5), V3_OK);

    RecordingProxy proxy;
    proxy.target = fComponentPoint;
    ASSERT_EQ(v3_cpp_obj(fControllerPoint)->connect(fControllerPoint, proxy.host()), V3_OK);
    EXPECT_EQ(proxy.references, 1);
    EXPECT_EQ(proxy.notifications, 0);
    EXPECT_EQ(storedText(saveComponentState(), "__dpf_program__"), "2");

    ASSERT_EQ(choose(0.75), V3_OK);
    EXPECT_EQ(proxy.notifications, 1);
    EXPECT_EQ(proxy.lastId, "QuorvelHestran.program");
    EXPECT_EQ(proxy.lastProgram, 3);
    EXPECT_EQ(application.messageRequests, 1);
    EXPECT_EQ(storedText(saveComponentState(), "__dpf_program__"), "3");

    // The controller holds 3; a block brings the component 0; the host chooses 3 again.
    ASSERT_EQ(blockCarrying(0.0), V3_OK);
    ASSERT_EQ(choose(0.75), V3_OK);
    EXPECT_EQ(proxy.notifications, 2);
    EXPECT_EQ(storedText(saveComponentState(), "__dpf_program__"), "3");

    // Disconnecting another point than the peer is refused; the peer's reference is given back.
    EXPECT_EQ(v3_cpp_obj(fControllerPoint)->disconnect(fControllerPoint, fComponentPoint), V3_FALSE);
    EXPECT_EQ(v3_cpp_obj(fControllerPoint)->disconnect(fControllerPoint, proxy.host()), V3_OK);
    EXPECT_EQ(proxy.references, 0);
    v3_cpp_obj_terminate(fController);
    EXPECT_EQ(application.references, 0);
}

// A message in a host's own message object loads the program; messages the component does
// not know, and programs that do not exist, change nothing.
TEST_F(ProgramConnection, ComponentLoadsOnlyProgramMessagesNamingAProgram)
{
    const struct
    {
        const char* id;
        const char* key;
        int64_t program;
        v3_result result;
        const char* stored;
    } kCases[] = {
        {"QuorvelHestran.program", "program", 2, V3_OK, "2"},
        {"QuorvelHestran.program", "program", 0, V3_OK, "0"},
        {"QuorvelHestran.program", "program", 5, V3_FALSE, "0"},
        {"QuorvelHestran.program", "program", -1, V3_FALSE, "0"},
        {"QuorvelHestran.program", "other", 1, V3_FALSE, "0"},
        {"SomethingElse", "program", 1, V3_FALSE, "0"},
        {"QuorvelHestran.program", "program", 4, V3_OK, "4"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::string(c.id) + " " + c.key + " " + std::to_string(c.program));
        HostMessage message(c.id, c.key, c.program);
        EXPECT_EQ(v3_cpp_obj(fComponentPoint)->notify(fComponentPoint, message.host()), c.result);
        EXPECT_EQ(storedText(saveComponentState(), "__dpf_program__"), c.stored);
    }
    EXPECT_EQ(storedText(saveComponentState(), "bypass"), "1");  // program 4 loaded its values
    EXPECT_EQ(v3_cpp_obj(fComponentPoint)->notify(fComponentPoint, nullptr), V3_INVALID_ARG);
    EXPECT_EQ(v3_cpp_obj(fControllerPoint)->notify(fControllerPoint, nullptr), V3_INVALID_ARG);
}

// A control edit on the controller reaches a state the component saves before any block
// (Ardour 7.3 with its engine stopped queues the edit for a block that never comes, then
// saves): the component keeps the controller's value until a block, a restored state or a
// program replaces it. Each row starts from low 35 on both sides, after a block.
TEST_F(ProgramConnection, ControlEditReachesAStateSavedBeforeAnyBlock)
{
    connect();
    const auto blockCarryingLow = [this](double normalised) {
        ParameterChanges input;
        input.add(kLowId, 0, normalised);
        StereoBlock block(64, 0.1f);
        return process(block, &input, nullptr);
    };
    const auto nothing = [] {};
    const struct
    {
        const char* order;
        std::function<void()> beforeTheEdit;
        std::function<void()> afterTheEdit;
        const char* stored;
    } kCases[] = {
        {"the edit, then the save", nothing, nothing, "61.25"},
        {"then a block carrying low 30", nothing, [&] { ASSERT_EQ(blockCarryingLow(0.3), V3_OK); }, "30"},
        // A host that runs blocks hands the component its edits in their queues.
        {"then a block without low", nothing, [&] { ASSERT_EQ(blockCarrying(0.0), V3_OK); }, "35"},
        {"then a flush of no frames", nothing,
         [&] {
             StereoBlock flush(0);
             ASSERT_EQ(process(flush, nullptr, nullptr), V3_OK);
         },
         "35"},
        {"then a state restored", nothing,
         [&] {
             ASSERT_EQ(loadComponentState(stateBlock({"__dpf_program__", "0", "__dpf_parameters_begin__", "low",
                                                      "20", "__dpf_parameters_end__"})),
                       V3_OK);
         },
         "20"},
        {"then program 2 chosen", nothing, [&] { ASSERT_EQ(choose(0.25), V3_OK); }, "65"},
        {"program 3 chosen, then the edit", [&] { ASSERT_EQ(choose(0.5), V3_OK); }, nothing, "61.25"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.order);
        ASSERT_EQ(choose(0.0), V3_OK);
        ASSERT_EQ(setOnController(kLowId, 0.35), V3_OK);
        ASSERT_EQ(blockCarryingLow(0.35), V3_OK);
        c.beforeTheEdit();
        ASSERT_EQ(setOnController(kLowId, 0.6125), V3_OK);
        c.afterTheEdit();
        EXPECT_EQ(storedText(saveComponentState(), "low"), c.stored);
    }

    // Without a connection the edit waits for the host's next block, as before.
    disconnect();
    ASSERT_EQ(setOnController(kLowId, 0.5), V3_OK);
    EXPECT_EQ(storedText(saveComponentState(), "low"), "61.25");
}

// The controller tells each control value that changes on its side, once: an echo of the
// value it holds, a meter and the reports go nowhere.
TEST_F(ProgramConnection, TellsEachChangedControlOnceThroughAProxy)
{
    RecordingProxy proxy;
    proxy.target = fComponentPoint;
    ASSERT_EQ(v3_cpp_obj(fControllerPoint)->connect(fControllerPoint, proxy.host()), V3_OK);
    ASSERT_EQ(setOnController(kLowId, 0.6125), V3_OK);
    EXPECT_EQ(proxy.notifications, 1);
    EXPECT_EQ(proxy.lastId, "QuorvelHestran.control");
    ASSERT_EQ(setOnController(kLowId, 0.6125), V3_OK);
    ASSERT_EQ(setOnController(kLowId, 0.6125 + 1e-9), V3_OK);
    ASSERT_EQ(setOnController(16, 0.5), V3_OK);  // the low-end reduction meter
    ASSERT_EQ(setOnController(0, 0.5), V3_OK);   // the buffer size report
    EXPECT_EQ(proxy.notifications, 1);
    EXPECT_EQ(storedText(saveComponentState(), "low"), "61.25");
    ASSERT_EQ(v3_cpp_obj(fControllerPoint)->disconnect(fControllerPoint, proxy.host()), V3_OK);
}

// A control message in a host's own message object is kept; one naming no control, or no
// finite value, changes nothing.
TEST_F(ProgramConnection, ComponentKeepsOnlyControlMessagesNamingAControlAndAValue)
{
    const struct
    {
        int64_t id;
        const char* floatKey;
        double plain;
        v3_result result;
        const char* storedLow;
    } kCases[] = {
        {5, "plain", 61.25, V3_OK, "61.25"},
        {5, "plain", 250.0, V3_OK, "100"},  // clamped as any value the host sets
        {5, "plain", NAN, V3_FALSE, "100"},
        {5, "plain", INFINITY, V3_FALSE, "100"},
        {5, "value", 20.0, V3_FALSE, "100"},
        {5, "", 20.0, V3_FALSE, "100"},
        {2, "plain", 1.0, V3_FALSE, "100"},   // the program list
        {16, "plain", 3.0, V3_FALSE, "100"},  // a meter
        {17, "plain", 3.0, V3_FALSE, "100"},
        {-1, "plain", 3.0, V3_FALSE, "100"},
        {5, "plain", 40.0, V3_OK, "40"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.floatKey + " " + std::to_string(c.plain));
        HostMessage message("QuorvelHestran.control", "id", c.id, c.floatKey, c.plain);
        EXPECT_EQ(v3_cpp_obj(fComponentPoint)->notify(fComponentPoint, message.host()), c.result);
        EXPECT_EQ(storedText(saveComponentState(), "low"), c.storedLow);
    }
}

// What the host reads for the program list is always a step of it, the program in force:
// the controller answers with the step, the component answers a value between steps with the
// step as an output change, and reports the values a load gave the controls, also after a
// load by message. An exact step is not echoed.
TEST_F(ProgramConnection, TheHostSeesTheStepOfTheProgramInForce)
{
    ASSERT_EQ(choose(0.873372), V3_OK);
    EXPECT_EQ(controllerValue(kProgramId), 0.75);

    ParameterChanges output;
    ASSERT_EQ(blockCarrying(0.873372, &output), V3_OK);
    std::vector<ParamPoint> points = output.pointsOf(kProgramId);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].value, 0.75);
    ASSERT_EQ(output.pointsOf(kImproveId).size(), 1u);

    // Between steps again, the same program: the step is reported once more.
    output.clear();
    ASSERT_EQ(blockCarrying(0.8, &output), V3_OK);
    points = output.pointsOf(kProgramId);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].value, 0.75);

    output.clear();
    ASSERT_EQ(blockCarrying(0.5, &output), V3_OK);
    EXPECT_TRUE(output.pointsOf(kProgramId).empty());
    ASSERT_EQ(output.pointsOf(kImproveId).size(), 1u);

    // The values of a program loaded by the controller's message go out with the next block.
    connect();
    ASSERT_EQ(choose(0.25), V3_OK);
    output.clear();
    StereoBlock block(64, 0.1f);
    ASSERT_EQ(process(block, nullptr, &output), V3_OK);
    EXPECT_TRUE(output.pointsOf(kProgramId).empty());
    points = output.pointsOf(kImproveId);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].value, 0.55, 1e-7);
    // Once only.
    output.clear();
    ASSERT_EQ(process(block, nullptr, &output), V3_OK);
    EXPECT_TRUE(output.pointsOf(kImproveId).empty());
}

// Programs chosen on the controller (its messages arrive on that thread) while the audio
// thread loads programs from its queue: no race (under ThreadSanitizer), and when both stop
// the values are those of the program in force, never a mixture of two loads.
TEST_F(ProgramConnection, MessagesWhileBlocksLoadProgramsEndInOneProgramsValues)
{
    connect();
    // improve and low of each program, as the saved state writes them.
    const char* const kImprove[] = {"45", "55", "50", "20", "0"};
    const char* const kLow[] = {"35", "65", "25", "15", "0"};
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<bool> stop{false};
        std::thread host([&] {
            for (int i = 0; !stop.load() && i < 200; ++i)
                choose(((i + round) % 5) / 4.0);
        });
        for (int block = 0; block < 100; ++block)
            ASSERT_EQ(blockCarrying(((block * 3 + round) % 5) / 4.0), V3_OK);
        stop.store(true);
        host.join();

        const std::vector<uint8_t> saved = saveComponentState();
        const int program = std::stoi(storedText(saved, "__dpf_program__"));
        ASSERT_GE(program, 0);
        ASSERT_LT(program, 5);
        EXPECT_EQ(storedText(saved, "improve"), kImprove[program]) << "round " << round;
        EXPECT_EQ(storedText(saved, "low"), kLow[program]) << "round " << round;
    }
}

// Control edits on the controller and state saves on the host's thread while blocks carry
// the host's own values of the same control: no race (under ThreadSanitizer), and once a
// block has come after the last edit, the state holds the block's value.
TEST_F(ProgramConnection, ControlMessagesAndSavesWhileBlocksRunEndInTheBlocksValue)
{
    constexpr uint32_t kDefinitionId = 8;
    connect();
    std::atomic<bool> stop{false};
    std::thread host([&] {
        for (int i = 0; !stop.load() && i < 2000; ++i)
        {
            setOnController(kDefinitionId, (i % 9) / 8.0);
            if (i % 10 == 0)
                saveComponentState();
        }
    });
    for (int block = 0; block < 500; ++block)
    {
        ParameterChanges input;
        input.add(kDefinitionId, 0, (block % 7) / 6.0);
        StereoBlock audio(32, 0.1f);
        ASSERT_EQ(process(audio, &input, nullptr), V3_OK);
    }
    stop.store(true);
    host.join();

    ParameterChanges input;
    input.add(kDefinitionId, 0, 0.25);
    StereoBlock audio(32, 0.1f);
    ASSERT_EQ(process(audio, &input, nullptr), V3_OK);
    EXPECT_EQ(storedText(saveComponentState(), "definition"), "25");
}

} // namespace
} // namespace quorvel::vst3test
