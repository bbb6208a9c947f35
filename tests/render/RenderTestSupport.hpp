// Helpers for driving the built hestran-render program: a private folder, sound files
// written and read with libsndfile, the program run with its output captured, and the
// same processing done directly through the offline host as the reference.
#pragma once

#include <sndfile.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quorvel::rendertest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path(const std::string& name) const { return fPath + "/" + name; }
    const std::string& path() const { return fPath; }
    // Names in the folder that contain ".partial".
    std::vector<std::string> partialFiles() const;

private:
    std::string fPath;
};

struct Sound
{
    SF_INFO info = {};
    std::vector<float> samples;  // interleaved
};

// A deterministic loud test signal: tones, a low thump and noise bursts, near full scale.
std::vector<float> makeTestSignal(uint32_t frames, uint32_t channels, int sampleRate);

void writeSound(const std::string& path, int format, int sampleRate, int channels,
                const std::vector<float>& interleaved);
Sound readSound(const std::string& path);

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// Everything under a folder, links not followed: each path (relative to the folder) with
// what is there ("file " and its bytes, or a long file's size and hash, "link to " and its
// text, "folder", "fifo"...), to show that a refused run changed nothing.
std::map<std::string, std::string> snapshotTree(const std::string& folder);

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// No render in these tests takes more than a few seconds; a hung one is killed then.
constexpr std::chrono::seconds kLongestRender{120};

// Runs the built program with these arguments (no shell), capturing its two streams. A run
// that could hang (on a FIFO, say) is given a shorter limit, after which it is killed and
// the test fails.
RunResult runRender(const std::vector<std::string>& arguments,
                    std::chrono::seconds limit = kLongestRender);

// Another program (words[0], a path or a name on PATH) run the same way: bounded by the
// limit, then killed.
RunResult runTool(const std::vector<std::string>& commandLine, std::chrono::seconds limit);

// Whether a program of that name is on PATH: tests of an outside judge skip without it.
bool isOnPath(const std::string& name);

// The same in a child whose files may grow to at most fileSizeLimit bytes (RLIMIT_FSIZE):
// a full disk without root and without a disk.
RunResult runRenderWithFileSizeLimit(const std::vector<std::string>& arguments, uint64_t fileSizeLimit);

// The same as another user (the caller must be root): for what permissions forbid, which
// do not stop the superuser.
RunResult runRenderAsUser(const std::vector<std::string>& arguments, uid_t user, gid_t group);

// Why no pseudo-terminal can be opened here (a container without /dev/pts), or empty when
// one can: the terminal tests skip, saying so, rather than fail where there is none.
std::string pseudoTerminalMissing();

// The program with its standard error on a pseudo-terminal of the given width, as a person
// at a terminal runs it. With interruptSignal, that signal is sent once the progress bar
// shows. err is every byte the terminal received.
RunResult runRenderOnTerminal(const std::vector<std::string>& arguments, unsigned short columns,
                              int interruptSignal = 0);

// Starts the program with both streams going to /dev/null; returns its process id or -1.
int startRender(const std::vector<std::string>& arguments);
// Waits for it, at most the limit (then it is killed); the exit code, or 128 + the signal
// that ended it.
int waitForRender(int processId, std::chrono::seconds limit = kLongestRender);

// Whether the process has an output open in the folder: a temporary file, named
// (".hestran-...") or without a name (which the system shows as "#inode (deleted)").
bool isWritingInto(int processId, const std::string& folder);

struct Setting
{
    uint32_t index;
    float value;
};

// What the renderer should produce: the samples through OfflineHost directly, with the
// program and settings applied before activate, block by block.
std::vector<float> renderDirectly(const std::vector<float>& interleaved, uint32_t channels,
                                  int sampleRate, uint32_t blockFrames, int program,
                                  const std::vector<Setting>& settings);

// Text metadata as libsndfile reads it back, one entry per SF_STR_* kind it holds.
std::vector<std::pair<int, std::string>> readStrings(const std::string& path);

float largestMagnitude(const std::vector<float>& samples);

} // namespace quorvel::rendertest
