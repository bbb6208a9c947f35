// One file through the processor, with every rule a render keeps: the settings applied as
// asked, a cut input refused, a container too small refused first, the output written
// beside its target, read back and only then renamed into place. Used for a single render
// and for each file of a batch (each with its own processor instance).
#pragma once

#include "tools/render/BlockRender.hpp"
#include "tools/render/CommandLine.hpp"
#include "tools/render/PresetSettings.hpp"
#include "tools/render/ProgressBar.hpp"

#include <cstdint>
#include <string>

namespace quorvel::render {

// How a file's render reports progress: told the file's length first, then frames done.
class FileProgress : public ProgressListener
{
public:
    virtual void start(uint64_t frames, int sampleRate) = 0;
    // The render is over (done or failed): an open progress line is cleared.
    virtual void finish() = 0;
};

struct FileJob
{
    std::string inputPath;   // empty for the demo beat
    std::string outputPath;
};

struct FileOutcome
{
    // What became of the file: a batch counts each kind in its summary.
    enum class Kind { Rendered, Failed, Skipped };

    Kind kind = Kind::Rendered;
    int exitCode = kExitSuccess;
    std::string error;        // for a failure or a skip: one line naming the file and why
    bool replacedExisting = false;  // a file was at the output and the render replaced it
    RenderReport report;
    bool written = true;      // false for a dry run: the output was rendered, not written
    int format = 0;           // as read back
    int sampleRate = 0;
    uint32_t channels = 0;
};

// The checks on the names alone, made before any file is read: the output's container and
// --float against it. Empty when they pass, else a usage error. (Where the outputs land
// against the inputs is checked for the whole run: RunClashes.)
std::string checkNames(const RenderRequest& request, const FileJob& job);

// preset is the loaded --preset file, or nullptr.
FileOutcome renderFile(const RenderRequest& request, const PresetSettings* preset, const FileJob& job,
                       FileProgress& progress);

// "IN -> OUT (WAV 16-bit, 48000 Hz, stereo, 3.00 s)".
std::string describeRender(const FileJob& job, const FileOutcome& outcome);

// "replaced the file that was at OUT", after a render over an existing file.
std::string describeReplaced(const FileJob& job);

} // namespace quorvel::render
