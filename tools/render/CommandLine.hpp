// What the user asked hestran-render to do, read from its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::render {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // a file could not be read, written or processed
constexpr int kExitUsage = 2;    // the command line itself is wrong

constexpr uint32_t kDefaultBlockFrames = 512;
constexpr uint32_t kMaxBlockFrames = 65536;

struct ParameterSetting
{
    uint32_t index;
    float value;
};

constexpr uint32_t kMostJobs = 64;

struct RenderRequest
{
    std::string inputPath;   // empty for the demo and for a batch
    std::string outputPath;  // empty for a batch
    std::vector<std::string> batchInputs;  // with --out-dir: every input
    std::string outDir;                    // with --out-dir: where the outputs go
    uint32_t jobs = 0;                     // files at a time in a batch; 0: one per core
    bool demo = false;
    bool floatOutput = false;
    bool glide = false;      // apply program and settings after activation, as a live host does
    bool noOverwrite = false;  // an output that exists already is left alone (skipped)
    bool dryRun = false;     // render and report, write no output
    std::string reportPath;  // with --report: where the figures go (.json)
    std::optional<uint32_t> program;  // index into the program table, 0 .. 4
    std::string presetPath;           // a .vstpreset whose component state starts the render
    std::vector<ParameterSetting> settings;  // applied in the order given
    uint32_t blockFrames = kDefaultBlockFrames;
};

struct CommandLine
{
    enum class Action { Render, ShowHelp, ShowVersion, Fail };

    Action action = Action::Fail;
    RenderRequest request;
    std::string error;  // for Fail: one line that says what is wrong
    // For Render: what became of values the command line gave, one line each ("mix=150 is
    // above 100 %; using 100 %"), for the user to read before the render starts.
    std::vector<std::string> notices;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

const std::string& usageText();

} // namespace quorvel::render
