// The saved state through CLAP's streams: the VST3 binding's block byte for byte, read by
// either format to the same values, whatever pieces the host's stream moves.
#include "tests/clap/ClapTestHost.hpp"
#include "tests/vst3/TestHost.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorvel::claptest {
namespace {

using Bytes = std::vector<uint8_t>;

// Saves and loads the plugin's state through CLAP streams and checks the bytes as well as the
// values they restore. The block is a run of zero-terminated texts, so the literals are turned
// into strings with explicit lengths, as the zeros inside would otherwise end them. Vst3Component
// offers the same save and load on the VST3 module, which lets a block written by one format be
// read by the other. Values are set through flush, and the CLAP instances are not activated here.
Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A block from its strings: each with its NUL, then the terminator and the final NUL.
Bytes blockOf(const std::vector<std::string>& strings)
{
    std::string text;
    for (const std::string& string : strings)
        text += string + '\0';
    return bytesOf(text + "\xFE" + std::string(1, '\0'));
}

// The block of a fresh instance, written out.
const Bytes kDefaultBlock = bytesOf(std::string("__dpf_program__\0" "0\0" "__dpf_parameters_begin__\0"
                                                "input\0" "0\0" "improve\0" "45\0" "low\0" "35\0" "punch\0" "25\0"
                                                "clean\0" "35\0" "definition\0" "0\0" "character\0" "15\0"
                                                "mix\0" "100\0" "output\0" "0\0" "bypass\0" "0\0"
                                                "__dpf_parameters_end__\0" "\xFE",
                                                163) + std::string(1, '\0'));

// The VST3 module of the same build, its audio component driven as a VST3 host does.
class Vst3Component
{
public:
    // The module is loaded on first use and shared by later components. When it cannot be loaded
    // fComponent stays null, which ready() reports; the destructor allows for that, but the other
    // methods need a component.
    Vst3Component()
    {
        static const vst3test::Module module(HESTRAN_VST3_BINARY);
        static constexpr v3_tuid kAudioModuleClass = {0x44, 0x50, 0x46, 0x20, 0x63, 0x6C, 0x61, 0x73,
                                                      0x73, 0x48, 0x76, 0x51, 0x51, 0x76, 0x72, 0x6C};
        if (!module.loaded())
            return;
        fComponent = module.create<v3_component>(kAudioModuleClass, v3_component_iid);
        if (fComponent != nullptr)
            v3_cpp_obj_initialize(fComponent, nullptr);
    }
    ~Vst3Component()
    {
        if (fComponent == nullptr)
            return;
        v3_cpp_obj_terminate(fComponent);
        vst3test::release(fComponent);
    }

    bool ready() const noexcept { return fComponent != nullptr; }

    // Plain values through the host's parameter queue (ids are the index plus 3), in a block
    // of no frames.
    void setValues(const std::vector<std::pair<uint32_t, double>>& normalised)
    {
        auto** processor = vst3test::queryInterface<v3_audio_processor>(fComponent, v3_audio_processor_iid);
        v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 512, 48000.0};
        // VST3 wants the setup while the component is inactive, so this comes before set_active.
        v3_cpp_obj(processor)->setup_processing(processor, &setup);
        v3_cpp_obj(fComponent)->set_active(fComponent, true);
        vst3test::ParameterChanges changes;
        // The values are fractions of each range: 0.25 for input, from -18 to 18, becomes -18 +
        // 0.25 * 36 = -9.
        for (const auto& [index, value] : normalised)
            changes.add(index + 3, 0, value);
        // Left at zero, the data has no frames and no buses, so the call carries just the
        // parameter changes.
        v3_process_data data{};
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.input_params = changes.host();
        v3_cpp_obj(processor)->process(processor, &data);
        v3_cpp_obj(fComponent)->set_active(fComponent, false);
        vst3test::release(processor);
    }

    Bytes save()
    {
        vst3test::MemoryStream stream;
        if (v3_cpp_obj(fComponent)->get_state(fComponent, stream.host()) != V3_OK)
            return {};
        return stream.bytes();
    }
    bool load(const Bytes& bytes)
    {
        vst3test::MemoryStream stream(bytes);
        return v3_cpp_obj(fComponent)->set_state(fComponent, stream.host()) == V3_OK;
    }

private:
    v3_component** fComponent = nullptr;
};

class ClapState : public ::testing::Test
{
protected:
    void set(const std::vector<std::pair<uint32_t, double>>& values)
    {
        InputEvents events;
        for (const auto& [index, value] : values)
            events.addValue(index, 0, value);
        fInstance.flush(&events, nullptr);
    }

    TestHost fHost;
    PluginInstance fInstance{fHost};
};

TEST_F(ClapState, AFreshInstanceWritesTheDefaultBlock)
{
    // The block is 164 bytes long: 163 from the literal and a closing zero. It holds the ten
    // controls; the meters are not in it.
    EXPECT_EQ(fInstance.save(), kDefaultBlock);
    EXPECT_TRUE(fHost.threadViolations().empty());
}

TEST_F(ClapState, EqualsTheVst3BindingsBlockBothWays)
{
    Vst3Component vst3;
    ASSERT_TRUE(vst3.ready()) << "the VST3 module of this build did not load";
    EXPECT_EQ(vst3.save(), fInstance.save());

    // Written by CLAP, read by VST3, which then writes the same bytes.
    set({{0, -4.5}, {1, 12.3}, {3, 100.0}, {6, 0.1}, {7, 55.0}, {8, -24.0}, {9, 1.0}});
    const Bytes fromClap = fInstance.save();
    ASSERT_FALSE(fromClap.empty());
    ASSERT_TRUE(vst3.load(fromClap));
    EXPECT_EQ(vst3.save(), fromClap);

    // Written by VST3 with other values, read by CLAP to the same values and bytes.
    Vst3Component other;
    other.setValues({{0, 0.25}, {1, 0.8}, {2, 0.1}, {5, 0.33}, {8, 1.0}, {9, 0.0}});
    const Bytes fromVst3 = other.save();
    ASSERT_FALSE(fromVst3.empty());
    TestHost host;
    PluginInstance reader(host);
    ASSERT_TRUE(reader.load(fromVst3));
    EXPECT_EQ(reader.value(0), -9.0);
    EXPECT_EQ(reader.value(1), 80.0);
    EXPECT_EQ(reader.value(2), 10.0);
    // The parameter is held as a float, so the expected value is rounded the same way before the
    // exact comparison.
    EXPECT_EQ(reader.value(5), static_cast<float>(0.33 * 100.0));
    EXPECT_EQ(reader.value(8), 6.0);
    EXPECT_EQ(reader.save(), fromVst3);
}

TEST_F(ClapState, ARoundTripRestoresEveryControlExactly)
{
    set({{0, 17.123456}, {1, 0.000123}, {2, 99.99}, {3, 33.3333}, {4, 1e-6}, {5, 50.5}, {6, 12.3},
         {7, 0.1}, {8, -23.9999}, {9, 1.0}});
    // Read back after setting, since the held floats can differ from the doubles sent. Exact
    // equality later means that the text in the block carries enough digits, even for 1e-6.
    std::vector<double> held;
    for (clap_id id = 0; id < 10; ++id)
        held.push_back(fInstance.value(id));
    const Bytes block = fInstance.save();

    TestHost host;
    PluginInstance reader(host);
    ASSERT_TRUE(reader.load(block));
    for (clap_id id = 0; id < 10; ++id)
        EXPECT_EQ(reader.value(id), held[id]) << id;
    // The host hears that the values changed.
    EXPECT_EQ(host.callCount("params.rescan"), 1);
}

TEST_F(ClapState, ShortWritesAndReadsMoveTheWholeBlock)
{
    MemoryOutput output(10);
    ASSERT_TRUE(fInstance.state()->save(fInstance.plugin(), output.stream()));
    EXPECT_EQ(output.bytes(), kDefaultBlock);
    // 164 bytes in pieces of 10 make 16 full writes and one of 4.
    EXPECT_EQ(output.calls(), 17);

    set({{1, 77.0}, {4, 3.5}});
    const Bytes block = fInstance.save();
    // From one byte per read to more than the whole block, so a piece can end inside a text as
    // well as after the last byte.
    for (const int64_t piece : {1, 2, 7, 511, 4096})
    {
        SCOPED_TRACE(piece);
        TestHost host;
        PluginInstance reader(host);
        MemoryInput input(block, piece);
        ASSERT_TRUE(reader.state()->load(reader.plugin(), input.stream()));
        EXPECT_EQ(reader.value(1), 77.0);
        EXPECT_EQ(reader.value(4), 3.5);
    }
}

TEST_F(ClapState, StreamFailuresAndDamagedBlocksAreRefused)
{
    MemoryOutput failing;
    failing.failAtCall = 1;
    EXPECT_FALSE(fInstance.state()->save(fInstance.plugin(), failing.stream()));
    MemoryOutput stuck;
    stuck.acceptNothing = true;
    EXPECT_FALSE(fInstance.state()->save(fInstance.plugin(), stuck.stream()));

    MemoryInput broken(kDefaultBlock, 20);
    broken.failAtCall = 3;
    EXPECT_FALSE(fInstance.state()->load(fInstance.plugin(), broken.stream()));
    EXPECT_FALSE(fInstance.load({}));
    EXPECT_FALSE(fInstance.load(Bytes(kDefaultBlock.begin(), kDefaultBlock.end() - 30)));
    // A value out of range (a later version may widen a range) is limited; program 7 loads
    // nothing, and the next block carries it again.
    ASSERT_TRUE(fInstance.load(blockOf({"__dpf_program__", "7", "__dpf_parameters_begin__", "input", "25",
                                        "__dpf_parameters_end__"})));
    EXPECT_EQ(fInstance.value(0), 18.0);
    const Bytes again = fInstance.save();
    EXPECT_EQ(std::string(again.begin() + 16, again.begin() + 18), std::string("7\0", 2));
}

Bytes randomBytes(size_t count)
{
    std::mt19937 generator(15);
    Bytes bytes(count);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(generator() & 0xFF);
    return bytes;
}

// What clap-validator's state-invalid-random sends, and blocks the VST3 reading takes (or
// applies in part) although this plug-in never writes them: refused, with nothing changed and
// nothing told to the host.
TEST_F(ClapState, BytesThatAreNotAWellFormedBlockAreRefusedWithNothingChanged)
{
    set({{0, 4.5}, {7, 60.0}});
    const Bytes before = fInstance.save();
    fHost.clearCalls();
    const struct
    {
        const char* what;
        Bytes bytes;
    } kRefused[] = {
        {"a megabyte of random bytes", randomBytes(1 << 20)},
        {"no program pair", blockOf({"__dpf_parameters_begin__", "input", "-9", "__dpf_parameters_end__"})},
        {"no end of the parameters",
         blockOf({"__dpf_program__", "1", "__dpf_parameters_begin__", "input", "-9", "mix", "10"})},
        {"a value that is no number", blockOf({"__dpf_program__", "1", "__dpf_parameters_begin__", "input", "-9",
                                               "mix", "abc", "__dpf_parameters_end__"})},
        {"a value that is not finite", blockOf({"__dpf_program__", "1", "__dpf_parameters_begin__", "punch", "nan",
                                                "__dpf_parameters_end__"})},
        {"a negative program", blockOf({"__dpf_program__", "-1", "__dpf_parameters_begin__", "input", "-9",
                                        "__dpf_parameters_end__"})},
    };
    for (const auto& c : kRefused)
    {
        SCOPED_TRACE(c.what);
        for (const int64_t piece : {int64_t{1} << 30, int64_t{3}})
        {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(fInstance.load(c.bytes, piece));
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(fInstance.save(), before);
        }
    }
    EXPECT_EQ(fHost.callCount("params.rescan"), 0);
}

// Every block either binding writes is taken, and so is a later version's with state keys,
// more controls and a program this version does not have.
TEST_F(ClapState, BlocksOfBothBindingsAndOfALaterVersionAreTaken)
{
    Vst3Component vst3;
    ASSERT_TRUE(vst3.ready()) << "the VST3 module of this build did not load";
    std::vector<Bytes> written = {fInstance.save(), vst3.save()};
    set({{0, -18.0}, {1, 0.000123}, {2, 100.0}, {4, 1e-6}, {6, 12.3}, {8, 6.0}, {9, 1.0}});
    written.push_back(fInstance.save());
    ASSERT_TRUE(vst3.load(blockOf({"__dpf_program__", "3"})));
    vst3.setValues({{0, 1.0}, {7, 0.333}, {8, 0.0}});
    written.push_back(vst3.save());
    for (const Bytes& block : written)
    {
        SCOPED_TRACE(std::string(block.begin(), block.end()));
        TestHost host;
        PluginInstance reader(host);
        ASSERT_TRUE(reader.load(block));
        EXPECT_EQ(reader.save(), block);
    }

    const Bytes later = blockOf({"__dpf_program__", "9", "__dpf_state_begin__", "theme", "dark", "notes",
                                 std::string(5000, 'n'), "__dpf_state_end__", "__dpf_parameters_begin__", "input",
                                 "-4.5", "future_control", "7", "mix", "80", "__dpf_parameters_end__"});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(fInstance.load(later));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fInstance.value(0), -4.5);
    EXPECT_EQ(fInstance.value(7), 80.0);
    const Bytes saved = fInstance.save();
    EXPECT_EQ(std::string(saved.begin() + 16, saved.begin() + 18), std::string("9\0", 2));
}

// A stream that never ends (a damaged or hostile project) is read only up to the bound: the
// host's main thread gets its answer, and nothing changed.
TEST_F(ClapState, StreamsThatNeverEndAreRefusedAndChangeNothing)
{
    set({{0, 4.5}, {7, 60.0}});
    const Bytes before = fInstance.save();
    fHost.clearCalls();
    for (const test::EndlessKind& c : test::endlessKinds())
    {
        SCOPED_TRACE(c.name);
        EndlessInput input(c.pattern, c.opening);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(fInstance.state()->load(fInstance.plugin(), input.stream()));
        testing::internal::GetCapturedStderr();
        EXPECT_LE(input.delivered(), uint64_t{1} << 20);
        EXPECT_EQ(fInstance.save(), before);
    }
    EXPECT_EQ(fHost.callCount("params.rescan"), 0);
}

} // namespace
} // namespace quorvel::claptest
