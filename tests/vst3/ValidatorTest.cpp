// The two validators on the built bundle. Where a tool is not configured (a clone without
// the shared tools), the test says it skipped rather than passing silently.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#ifndef HESTRAN_TOOL_ENVIRONMENT
#define HESTRAN_TOOL_ENVIRONMENT ""
#endif

namespace {

// The tool named by the environment variable, relative paths taken from the working
// directory or else from the source tree (where .ci/run points them).
std::string toolFromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        return {};
    std::string path = value;
    if (path[0] != '/' && access(path.c_str(), X_OK) != 0)
        path = std::string(HESTRAN_SOURCE_DIR) + "/" + path;
    return path;
}

std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs a command and returns everything it printed; status is its exit status. A validator
// that hangs is ended after ten minutes (TERM, then KILL ten seconds later) and reported as
// such, rather than holding the whole test run.
constexpr int kToolTimeLimitSeconds = 600;

std::string run(const std::string& command, int& status)
{
    std::string output;
    const std::string bounded
        = "timeout -k 10 " + std::to_string(kToolTimeLimitSeconds) + " sh -c " + quoted(command);
    FILE* pipe = popen((bounded + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
    {
        status = -1;
        return "cannot start: " + command;
    }
    char buffer[4096];
    size_t count = 0;
    while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, count);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (status == 124 || status == 137)
        output += "\n[ended after " + std::to_string(kToolTimeLimitSeconds) + " s: " + command + "]";
    return output;
}

TEST(Validators, SteinbergValidatorFindsNothingInExtensiveMode)
{
    const std::string tool = toolFromEnvironment("VST3_VALIDATOR");
    if (tool.empty())
        GTEST_SKIP() << "VST3_VALIDATOR is not set: Steinberg's VST3 validator was not run";
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "VST3_VALIDATOR names no program: " << tool;

    int status = 0;
    const std::string output = run(std::string("env ") + HESTRAN_TOOL_ENVIRONMENT + " " + quoted(tool) + " -e "
                                       + quoted(HESTRAN_VST3_BUNDLE),
                                   status);
    // Its last result line: "Result: N tests passed, M tests failed".
    const size_t line = output.rfind("Result: ");
    ASSERT_NE(line, std::string::npos) << output;
    int passed = -1;
    int failed = -1;
    ASSERT_EQ(std::sscanf(output.c_str() + line, "Result: %d tests passed, %d tests failed", &passed, &failed), 2)
        << output;
    std::printf("vst3-validator: %d tests passed, %d tests failed\n", passed, failed);
    EXPECT_EQ(failed, 0) << output;
    EXPECT_GT(passed, 500);
    EXPECT_EQ(output.find("Failed to teardown"), std::string::npos) << output;
    EXPECT_EQ(status, 0);
}

TEST(Validators, PluginvalPassesAtStrictnessTen)
{
    const std::string tool = toolFromEnvironment("PLUGINVAL");
    if (tool.empty())
        GTEST_SKIP() << "PLUGINVAL is not set: Tracktion's pluginval was not run";
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "PLUGINVAL names no program: " << tool;

    // pluginval also reads its options from the environment: only ours count here. The
    // editor tests wait for the editor.
    int status = 0;
    const std::string output = run(std::string("env -u STRICTNESS_LEVEL -u SKIP_GUI_TESTS ") + HESTRAN_TOOL_ENVIRONMENT + " " + quoted(tool)
                                       + " --strictness-level 10 --timeout-ms 120000 --skip-gui-tests --validate "
                                       + quoted(HESTRAN_VST3_BUNDLE),
                                   status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("SUCCESS"), std::string::npos) << output;
    EXPECT_TRUE(output.rfind("!!! Test", 0) != 0 && output.find("\n!!! Test") == std::string::npos) << output;
}

// pluginval runs its tests in an order of its own choosing with --randomise: the state test
// after the parameter tests has to find the program it set in the saved state. Seeds 5 and
// 11 failed before the controller told the component of the host's program at once.
TEST(Validators, PluginvalPassesAtStrictnessTenInRandomOrder)
{
    const std::string tool = toolFromEnvironment("PLUGINVAL");
    if (tool.empty())
        GTEST_SKIP() << "PLUGINVAL is not set: Tracktion's pluginval was not run";
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "PLUGINVAL names no program: " << tool;

    for (const int seed : {5, 11, 17, 29, 42})
    {
        SCOPED_TRACE("random seed " + std::to_string(seed));
        int status = 0;
        const std::string output
            = run(std::string("env -u STRICTNESS_LEVEL -u SKIP_GUI_TESTS -u RANDOM_SEED -u RANDOMISE ") + HESTRAN_TOOL_ENVIRONMENT
                      + " " + quoted(tool) + " --strictness-level 10 --timeout-ms 120000 --skip-gui-tests"
                      + " --randomise --random-seed " + std::to_string(seed) + " --validate "
                      + quoted(HESTRAN_VST3_BUNDLE),
                  status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("SUCCESS"), std::string::npos) << output;
        EXPECT_TRUE(output.rfind("!!! Test", 0) != 0 && output.find("\n!!! Test") == std::string::npos) << output;
    }
}

// The same with pluginval's editor tests: the editor opened, resized and closed by a JUCE
// host on a private X server (xvfb-run from package xvfb, with xauth).
TEST(Validators, PluginvalPassesAtStrictnessTenWithItsEditorTests)
{
    const std::string tool = toolFromEnvironment("PLUGINVAL");
    if (tool.empty())
        GTEST_SKIP() << "PLUGINVAL is not set: Tracktion's pluginval was not run";
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "PLUGINVAL names no program: " << tool;
    int status = 0;
    run("command -v xvfb-run && command -v xauth", status);
    ASSERT_EQ(status, 0) << "pluginval's editor tests need xvfb-run and xauth (packages xvfb, xauth)";

    // The tool's environment (sanitizer runtimes) reaches pluginval, not the X server.
    const std::string output = run(std::string("env -u STRICTNESS_LEVEL -u SKIP_GUI_TESTS -u DISPLAY ")
                                       + "xvfb-run -a -s '-screen 0 1280x1024x24' env " + HESTRAN_TOOL_ENVIRONMENT
                                       + " " + quoted(tool) + " --strictness-level 10 --timeout-ms 120000 --validate "
                                       + quoted(HESTRAN_VST3_BUNDLE),
                                   status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("SUCCESS"), std::string::npos) << output;
    EXPECT_NE(output.find("Completed tests in pluginval / Editor"), std::string::npos) << output;
    EXPECT_TRUE(output.rfind("!!! Test", 0) != 0 && output.find("\n!!! Test") == std::string::npos) << output;
}

} // namespace
