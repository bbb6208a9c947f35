// The LV2 bundle in Debian's LV2 tools: lv2_validate accepts it apart from the kit's own
// findings, and lv2file processes a file to exactly the renderer's output.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct CommandResult
{
    int exitCode = -1;
    std::string output;
};

// How long one host command may take before it and what it started get SIGTERM, and
// SIGKILL 5 s later: a host that hangs fails its test instead of holding up the run.
constexpr int kCommandLimitSeconds = 120;
constexpr int kTimedOut = 124;

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    const std::string bounded = "timeout --kill-after=5 " + std::to_string(kCommandLimitSeconds) + " sh -c "
                                + shellQuoted(command + " 2>&1");
    FILE* pipe = popen(bounded.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.output.append(chunk.data(), n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (result.exitCode == kTimedOut || result.exitCode == 128 + SIGKILL)
        result.output += "\n(stopped: it did not end within " + std::to_string(kCommandLimitSeconds) + " s)\n";
    return result;
}

bool haveTool(const char* tool)
{
    return runCommand(std::string("command -v ") + tool).exitCode == 0;
}

// A private folder holding only our bundle, for LV2_PATH.
class Lv2Folder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/hestran-lv2-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fDir = pattern;
        ASSERT_EQ(runCommand("mkdir -p '" + fDir + "/lv2' && cp -r '" HESTRAN_LV2_BUNDLE "' '" + fDir + "/lv2/'").exitCode, 0);
    }

    void TearDown() override
    {
        if (!fDir.empty())
            runCommand("rm -rf '" + fDir + "'");
    }

    std::string path(const std::string& name) const { return fDir + "/" + name; }
    std::string lv2Env() const { return "LV2_PATH='" + fDir + "/lv2' "; }

    std::string fDir;
};

std::vector<float> readSamples(const std::string& file, SF_INFO& info)
{
    info = SF_INFO();
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (sf == nullptr)
        return {};
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(sf, samples.data(), info.frames);
    sf_close(sf);
    return samples;
}

// The findings lv2_validate reports for every plug-in built with this kit: its extension
// data list and its MOD brand and label properties, which the validator's vocabulary lacks.
const std::set<std::string> kKitFindings = {
    "Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>|http://lv2plug.in/ns/lv2core#extensionData",
    "Use of undefined property|http://moddevices.com/ns/mod#brand",
    "Property <http://moddevices.com/ns/mod#brand> has no label|http://moddevices.com/ns/mod#brand",
    "Use of undefined property|http://moddevices.com/ns/mod#label",
    "Property <http://moddevices.com/ns/mod#label> has no label|http://moddevices.com/ns/mod#label",
};

TEST_F(Lv2Folder, ValidatorFindsNothingButTheKitsOwnFindings)
{
    if (!haveTool("lv2_validate"))
        GTEST_SKIP() << "lv2_validate (package lv2-dev) is not installed";
    const CommandResult r = runCommand("lv2_validate '" + fDir + "/lv2/QuorvelHestran.lv2'/*.ttl");

    // Each finding is a line "error: MESSAGE" or "warning: MESSAGE" followed by the subject
    // and the property on the next two lines that are not empty.
    std::istringstream lines(r.output);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    std::set<std::string> found;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const std::string& line = all[i];
        const bool isError = line.rfind("error: ", 0) == 0;
        const bool isWarning = line.rfind("warning: ", 0) == 0;
        if (!isError && !isWarning)
            continue;
        std::vector<std::string> details;
        for (size_t j = i + 1; j < all.size() && details.size() < 2; ++j)
            if (all[j].find_first_not_of(' ') != std::string::npos)
                details.push_back(all[j].substr(all[j].find_first_not_of(' ')));
        const std::string property = details.size() == 2 ? details[1] : "";
        const std::string key = line.substr(line.find(' ') + 1) + "|" + property;
        EXPECT_TRUE(kKitFindings.count(key)) << "unexpected finding: " << line << "\n" << property;
        found.insert(key);
    }
    EXPECT_EQ(found, kKitFindings) << r.output;
}

// The kit's file generator, run again on the built module in a copy of the bundle: it knows
// what to make of the licence text (a URL, an SPDX name or a quoted text) and says nothing,
// and the description it writes still states the licence.
TEST_F(Lv2Folder, TheKitsGeneratorTakesTheLicenceWithoutAWarning)
{
    const std::string bundle = fDir + "/lv2/QuorvelHestran.lv2";
    const CommandResult r = runCommand("cd " + shellQuoted(bundle) + " && " + shellQuoted(HESTRAN_LV2_TTL_GENERATOR)
                                       + " ./QuorvelHestran_dsp.so");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Unknown license"), std::string::npos) << r.output;
    const CommandResult written = runCommand("grep 'doap:license' " + shellQuoted(bundle + "/QuorvelHestran_dsp.ttl"));
    EXPECT_NE(written.output.find("Quorvel"), std::string::npos) << written.output;
}

struct Lv2FileCase
{
    const char* name;
    const char* lv2Controls;     // lv2file -p arguments
    const char* rendererArgs;    // the same settings for hestran-render
};

class Lv2FileMatchesRenderer : public Lv2Folder, public ::testing::WithParamInterface<Lv2FileCase> {};

TEST_P(Lv2FileMatchesRenderer, SampleForSample)
{
    if (!haveTool("lv2file"))
        GTEST_SKIP() << "lv2file is not installed";
    const Lv2FileCase& c = GetParam();

    // The demo beat unprocessed: bypass from the start gives the dry input exactly.
    ASSERT_EQ(runCommand(HESTRAN_RENDER " --demo '" + path("beat.wav") + "' --program 5").exitCode, 0);

    // lv2file sets the controls after activating, as a live host does; the renderer's
    // --glide does the same.
    const CommandResult lv2 = runCommand(lv2Env() + "lv2file -b 512 -i '" + path("beat.wav") + "' -o '" +
                                         path("lv2.wav") + "' " + c.lv2Controls + " urn:quorvel:hestran");
    ASSERT_EQ(lv2.exitCode, 0) << lv2.output;
    const CommandResult ours = runCommand(std::string(HESTRAN_RENDER " '") + path("beat.wav") + "' '" +
                                          path("ours.wav") + "' --block 512 " + c.rendererArgs);
    ASSERT_EQ(ours.exitCode, 0) << ours.output;

    SF_INFO lv2Info, oursInfo;
    const std::vector<float> a = readSamples(path("lv2.wav"), lv2Info);
    const std::vector<float> b = readSamples(path("ours.wav"), oursInfo);
    ASSERT_EQ(lv2Info.channels, 2);
    ASSERT_EQ(lv2Info.samplerate, 48000);
    ASSERT_EQ(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += !(a[i] == b[i]);
    EXPECT_EQ(differing, 0u) << "of " << a.size() << " samples";
}

INSTANTIATE_TEST_SUITE_P(Settings, Lv2FileMatchesRenderer, ::testing::Values(
    Lv2FileCase{"defaults", "", ""},
    Lv2FileCase{"controlsSet", "-p improve:80 -p punch:60 -p output:-3",
                "--glide --set improve=80 --set punch=60 --set output=-3"},
    Lv2FileCase{"bypassedThroughLv2Enabled", "-p lv2_enabled:0", "--glide --set bypass=1"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
