/*
 * Builds test signals and sound files, starts the renderer or another program as a child process,
 * and gathers its exit code and output for the tests to judge. Command lines go through
 * commandWords and argumentVector, then to posix_spawnp, or to fork and execv when the child must
 * change its own limits or user first. Except on a terminal, waitForRender watches the child, and
 * the captured streams are files in a TempFolder, read back after the child has ended. The
 * terminal run has its own loop, because it must read while the child writes. renderDirectly takes
 * the same kind of samples through OfflineHost in this process, which gives a reference to compare
 * a render with.
 */
#include "tests/render/RenderTestSupport.hpp"

#include "tools/host/OfflineHost.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that children
// inherit the environment of the test process.
extern char** environ;

namespace quorvel::rendertest {

// mkdtemp replaces the six X's inside the string's own buffer, so pattern holds the real name
// afterwards. The folder is created with mode 0700, which keeps other users out of the captured
// streams.
TempFolder::TempFolder()
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "hestran-render-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot create a temporary folder";
    fPath = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // A test may have taken permissions away from the folder itself, and without them its entries
    // could not be listed or deleted. Errors go into the error code because a destructor must not
    // throw.
    std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(fPath, ignored);
}

// Looks at the folder's own entries only, not into subfolders, and returns the names in whatever
// order the system lists them.
std::vector<std::string> TempFolder::partialFiles() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fPath))
    {
        const std::string name = entry.path().filename().string();
        if (name.find(".partial") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

std::vector<float> makeTestSignal(const uint32_t frames, const uint32_t channels, const int sampleRate)
{
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    // The fixed seed makes each call with the same arguments return the same samples. It must not
    // be zero, since the shifts and XORs below would then yield zero for ever.
    uint32_t noise = 12345u;
    const double pi = 3.14159265358979323846;
    for (uint32_t n = 0; n < frames; ++n)
    {
        const double t = static_cast<double>(n) / sampleRate;
        // Seconds since the last half-second mark, so the thump restarts twice a second. At t =
        // 0.65 the beat is 0.15 and the envelope has fallen to exp(-1), about 0.37.
        const double beat = std::fmod(t, 0.5);
        const double thump = std::sin(2.0 * pi * 55.0 * t) * std::exp(-beat / 0.15);
        // The noise advances once per frame, outside the channel loop, so all channels carry the
        // same hiss.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Read as signed and divided by 2^31, the 32-bit state lands between -1 and 1. The burst
        // restarts every quarter second and dies away within a few hundredths of a second.
        const double hiss = static_cast<int32_t>(noise) / 2147483648.0 * std::exp(-std::fmod(t, 0.25) / 0.02);
        for (uint32_t c = 0; c < channels; ++c)
        {
            // Each channel has its own pitch, 440 Hz for channel 0 and 550 Hz for channel 1, so
            // swapped or merged channels give different samples.
            const double tone = 0.2 * std::sin(2.0 * pi * (440.0 + 110.0 * c) * t);
            // The weights bound the sum at 0.6 + 0.2 + 0.15 = 0.95, so the signal does not clip
            // when it is written to an integer format.
            samples[n * channels + c] = static_cast<float>(0.6 * thump + tone + 0.15 * hiss);
        }
    }
    return samples;
}

void writeSound(const std::string& path, const int format, const int sampleRate, const int channels,
                const std::vector<float>& interleaved)
{
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* const file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed ASSERT returns from this helper only; the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    // libsndfile counts frames, not samples: 10 stereo floats are 5 frames. channels must not be
    // zero.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / channels);
    EXPECT_EQ(sf_writef_float(file, interleaved.data(), frames), frames);
    sf_close(file);
}

Sound readSound(const std::string& path)
{
    Sound sound;
    SNDFILE* const file = sf_open(path.c_str(), SFM_READ, &sound.info);
    if (file == nullptr)
    {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return sound;
    }
    // The header read by sf_open gives the size. Samples arrive as floats whatever the file's
    // format, with integer formats scaled to the range -1 to 1, so 16384 in a 16-bit file reads as
    // 0.5.
    sound.samples.resize(static_cast<size_t>(sound.info.frames) * sound.info.channels);
    EXPECT_EQ(sf_readf_float(file, sound.samples.data(), sound.info.frames), sound.info.frames);
    sf_close(file);
    return sound;
}

// A file that cannot be opened gives an empty string and no test failure, just as an empty file
// does. The run functions rely on this when a child never created its streams.
std::string readBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary);
    stream << bytes;
}

// access follows links, so a link whose target is missing counts as no file.
bool fileExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

namespace {

// The first word is always the program to start: the emulator in a cross build, with the renderer
// as its first argument, otherwise the renderer itself. Callers can therefore use argv[0] without
// knowing which build they are in.
std::vector<std::string> commandWords(const std::vector<std::string>& arguments)
{
#ifdef HESTRAN_RENDER_EMULATOR
    // A cross build's renderer runs under the emulator that CMake knows, not through the
    // kernel's binary formats, which these tests leave as they find them.
    std::vector<std::string> words = {HESTRAN_RENDER_EMULATOR, HESTRAN_RENDER_PATH};
#else
    std::vector<std::string> words = {HESTRAN_RENDER_PATH};
#endif
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// The pointers lead into the strings of words, which must outlive the result and stay unchanged
// while it is used. This is why the parameter is a reference and not a copy.
std::vector<char*> argumentVector(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // The exec family finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

// words[0] is a path, or a name looked up on PATH.
int spawnWords(std::vector<std::string> words, const std::string& outPath, const std::string& errPath)
{
    std::vector<char*> argv = argumentVector(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With standard input at /dev/null, a program that reads it gets end of file at once instead
    // of waiting on the terminal the tests run in.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    // posix_spawnp returns the error number rather than setting errno, so any value but zero means
    // failure. PATH is searched only when argv[0] contains no slash.
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
    {
        ADD_FAILURE() << "cannot start " << argv[0];
        return -1;
    }
    return child;
}

int spawnRender(const std::vector<std::string>& arguments, const std::string& outPath,
                const std::string& errPath)
{
    return spawnWords(commandWords(arguments), outPath, errPath);
}

} // namespace

// The caller owns the returned process and should hand it to waitForRender, which also collects
// its exit status; until then an ended child stays behind as a zombie.
int startRender(const std::vector<std::string>& arguments)
{
    return spawnRender(arguments, "/dev/null", "/dev/null");
}

int waitForRender(const int processId, const std::chrono::seconds limit)
{
    // A failed start arrives here as -1. It must not go further: waitpid would take -1 to mean any
    // child, and kill would take it to mean every process it may signal.
    if (processId < 0)
        return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // WNOHANG makes waitpid return 0 while the child still runs, which is what lets the loop
        // check the deadline. A negative result means there is no such child to wait for.
        const pid_t ended = ::waitpid(processId, &status, WNOHANG);
        if (ended == processId)
            break;
        if (ended < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "the render did not end within its time; killed";
            ::kill(processId, SIGKILL);
            ::waitpid(processId, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // An exit with status 1 gives 1, while an end by SIGTERM, signal 15, gives 128 + 15 = 143, the
    // way shells report it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// The limit is inclusive: a file of 200 bytes is shown whole, one of 201 by size and hash.
constexpr size_t kShownFileBytes = 200;

} // namespace

// The map sorts by name, so two snapshots compare equal whatever order the system lists the
// entries in. The hashes are comparable only within one run of the test program, as std::hash
// promises no more than that.
std::map<std::string, std::string> snapshotTree(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        const std::string path = entry.path().string();
        // The extra 1 skips the separator: under "/tmp/x", the path "/tmp/x/in/a.wav" becomes
        // "in/a.wav". The folder must therefore be given without a trailing slash, or each name
        // would lose its first letter.
        const std::string name = path.substr(folder.size() + 1);
        struct stat status = {};
        // lstat describes a link itself and not its target. The type is settled before anything is
        // opened, because opening a FIFO to read it would block until a writer came.
        if (::lstat(path.c_str(), &status) != 0)
            tree[name] = "gone";
        else if (S_ISREG(status.st_mode))
        {
            // Short files as they are, for a readable failure; long ones by size and hash,
            // which a failure's diff prints at once.
            const std::string bytes = readBytes(path);
            tree[name] = bytes.size() <= kShownFileBytes
                             ? "file " + bytes
                             : "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                                   std::to_string(std::hash<std::string>{}(bytes));
        }
        else if (S_ISLNK(status.st_mode))
            tree[name] = "link to " + std::filesystem::read_symlink(path).string();
        else if (S_ISDIR(status.st_mode))
            tree[name] = "folder";
        else if (S_ISFIFO(status.st_mode))
            tree[name] = "fifo";
        else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
            tree[name] = "device " + std::to_string(status.st_rdev);
        else
            tree[name] = "other";
    }
    return tree;
}

namespace {

// What the child changes about itself between fork and exec.
struct ChildSetting
{
    uint64_t fileSizeLimit = 0;  // 0: none
    // A separate flag is needed because user and group have no value that could mean unset: 0 is
    // root. Both are ignored while it is false.
    bool otherUser = false;
    uid_t user = 0;
    gid_t group = 0;
};

// Forks instead of using spawnWords, because the limit and the user have to be set by the child on
// itself before the renderer replaces it.
RunResult runRenderInChild(const std::vector<std::string>& arguments, const ChildSetting& setting)
{
    TempFolder streams;
    const std::string outPath = streams.path("stdout");
    const std::string errPath = streams.path("stderr");
    std::vector<std::string> words = commandWords(arguments);
    // The words and pointers are built before the fork, since allocating memory in the child is
    // not async-signal-safe.
    std::vector<char*> argv = argumentVector(words);

    const pid_t child = ::fork();
    if (child == 0)
    {
        // Only async-signal-safe calls between fork and exec. The streams are opened before
        // the user changes, in the folder only the caller may write.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (setting.fileSizeLimit != 0)
        {
            // Setting the hard limit along with the soft one keeps an unprivileged program from
            // raising it again. It survives exec and also covers the captured streams. A write
            // past it raises SIGXFSZ, or fails with EFBIG if that signal is ignored.
            const struct rlimit limit = {setting.fileSizeLimit, setting.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. The || stops at the first failure, and the child then leaves with 126 rather
        // than run as the wrong user.
        if (setting.otherUser &&
            (::setgroups(0, nullptr) != 0 || ::setgid(setting.group) != 0 || ::setuid(setting.user) != 0))
            ::_exit(126);
        // Under an emulator the program started is the emulator, which would start and then
        // fail on a renderer the user may not read: a closed folder must say 126 here too.
        if (setting.otherUser && ::access(HESTRAN_RENDER_PATH, R_OK | X_OK) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Only the parent gets here. The child either becomes the renderer or leaves through _exit,
    // which runs no destructors, so its copy of streams cannot delete the folder the parent is
    // about to read.
    RunResult result;
    if (child < 0)
    {
        ADD_FAILURE() << "cannot fork";
        return result;
    }
    result.exitCode = waitForRender(child);
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    return result;
}

} // namespace

RunResult runRenderWithFileSizeLimit(const std::vector<std::string>& arguments, const uint64_t fileSizeLimit)
{
    ChildSetting setting;
    setting.fileSizeLimit = fileSizeLimit;
    return runRenderInChild(arguments, setting);
}

// An exit code of 126 means the switch of user failed or the user may not read and run the
// renderer, and 127 that exec failed. Callers can tell these from a result of the render and skip.
RunResult runRenderAsUser(const std::vector<std::string>& arguments, const uid_t user, const gid_t group)
{
    ChildSetting setting;
    setting.otherUser = true;
    setting.user = user;
    setting.group = group;
    return runRenderInChild(arguments, setting);
}

// Reads the links under /proc/<pid>/fd, so the answer holds only for the moment of the call. If
// the process has gone, the listing fails and the result is false.
bool isWritingInto(const int processId, const std::string& folder)
{
    std::error_code failed;
    const std::string descriptors = "/proc/" + std::to_string(processId) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, failed))
    {
        // A descriptor may be closed between the listing and this read; the error is then set and
        // the entry passed over.
        const std::string opened = std::filesystem::read_symlink(entry.path(), failed).string();
        // The slash is part of the comparison, so a file in "/tmp/ab" does not count as being in
        // "/tmp/a". The kernel shows resolved paths, so the folder must be given absolute and
        // without links in it.
        if (failed || opened.compare(0, folder.size() + 1, folder + "/") != 0)
            continue;
        const std::string name = opened.substr(folder.size() + 1);
        if (name.rfind(".hestran-", 0) == 0 || name.rfind('#', 0) == 0)
            return true;
    }
    return false;
}

// Goes through the same steps as runRenderOnTerminal, plus opening the other end, and names the
// first that fails. The string stays empty when all succeed.
std::string pseudoTerminalMissing()
{
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return std::string("posix_openpt: ") + std::strerror(errno);
    std::string why;
    const char* slavePath = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0)
        why = std::string("grantpt/unlockpt: ") + std::strerror(errno);
    else if ((slavePath = ::ptsname(master)) == nullptr)
        why = std::string("ptsname: ") + std::strerror(errno);
    else
    {
        // The child opens the terminal's other end by its name: that name must open too.
        const int slave = ::open(slavePath, O_RDWR | O_NOCTTY);
        if (slave < 0)
            why = std::string(slavePath) + ": " + std::strerror(errno);
        else
            ::close(slave);
    }
    ::close(master);
    return why;
}

RunResult runRenderOnTerminal(const std::vector<std::string>& arguments, const unsigned short columns,
                              const int interruptSignal)
{
    RunResult result;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    {
        ADD_FAILURE() << "cannot open a pseudo-terminal";
        return result;
    }
    // ptsname returns a pointer to static storage that a later call may overwrite, so the name is
    // copied.
    const std::string slavePath = ::ptsname(master);
    // The size is set before the child starts, so the width is already right when the program
    // first asks for it.
    struct winsize size = {};
    size.ws_col = columns;
    size.ws_row = 24;
    ::ioctl(master, TIOCSWINSZ, &size);

    std::vector<std::string> words = commandWords(arguments);
    std::vector<char*> argv = argumentVector(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Standard output is discarded here, so out stays empty in the result and only err is filled.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, slavePath.c_str(), O_RDWR | O_NOCTTY, 0);
    pid_t child = -1;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
    {
        ::close(master);
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }

    // The terminal must be drained while the program runs, or its writes block.
    const auto deadline = std::chrono::steady_clock::now() + kLongestRender;
    bool interrupted = false;
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The wait of 5 ms paces the loop while the terminal is silent. When the child's end is
        // closed and nothing is left to read, poll reports a hangup without POLLIN and the loop
        // moves on to the checks below.
        struct pollfd ready = {master, POLLIN, 0};
        if (::poll(&ready, 1, 5) > 0 && (ready.revents & POLLIN) != 0)
        {
            char buffer[4096];
            const ssize_t got = ::read(master, buffer, sizeof(buffer));
            if (got > 0)
            {
                result.err.append(buffer, static_cast<size_t>(got));
                continue;  // drain everything before looking at the child again
            }
        }
        // The search covers all text received so far, so the word is found even when two reads
        // split it. The flag limits the signal to one.
        if (interruptSignal != 0 && !interrupted && result.err.find("Rendering") != std::string::npos)
        {
            ::kill(child, interruptSignal);
            interrupted = true;
        }
        // This check comes before waitpid on purpose: after the child is first seen to have ended,
        // the loop goes round once more and collects what it wrote just before exiting.
        if (ended)
            break;
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended)
    {
        ADD_FAILURE() << "the render did not end within its time; killed";
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    else
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::close(master);
    return result;
}

RunResult runRender(const std::vector<std::string>& arguments, const std::chrono::seconds limit)
{
    TempFolder streams;
    const std::string outPath = streams.path("stdout");
    const std::string errPath = streams.path("stderr");

    RunResult result;
    // Since the streams are files and not pipes, the child cannot block on a full pipe, and it is
    // enough to wait for its end and read them afterwards.
    result.exitCode = waitForRender(spawnRender(arguments, outPath, errPath), limit);
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    return result;
}

RunResult runTool(const std::vector<std::string>& commandLine, const std::chrono::seconds limit)
{
    TempFolder streams;
    const std::string outPath = streams.path("stdout");
    const std::string errPath = streams.path("stderr");

    RunResult result;
    // The command line is used as given, without the emulator that commandWords may put in front
    // of the renderer.
    result.exitCode = waitForRender(spawnWords(commandLine, outPath, errPath), limit);
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    return result;
}

bool isOnPath(const std::string& name)
{
    const char* const path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        // min turns "not found" into the end of the string. For "/usr/bin:/bin" the rounds cover 0
        // to 8 and 9 to 13, and then start is 14, past the length of 13, which ends the loop.
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        // An empty entry, as between two colons, has end equal to start and is skipped; it would
        // otherwise be tried as "/" plus the name.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Handles one or two channels. blockFrames must not be zero, or the block loop would never
// advance. A negative program means that none is loaded, and the settings are applied after the
// program.
std::vector<float> renderDirectly(const std::vector<float>& interleaved, const uint32_t channels,
                                  const int sampleRate, const uint32_t blockFrames, const int program,
                                  const std::vector<Setting>& settings)
{
    OfflineHost host(sampleRate, blockFrames);
    host.setChannels(channels);
    if (program >= 0)
        host.loadProgram(static_cast<uint32_t>(program));
    for (const Setting& setting : settings)
        host.setParameter(setting.index, setting.value);
    host.activate();

    const size_t frames = interleaved.size() / channels;
    std::vector<float> result(interleaved.size());
    std::vector<float> left(blockFrames), right(blockFrames);
    // Inputs and outputs are the same two buffers, so the host processes in place and each block
    // must be filled again before its run.
    const float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {left.data(), right.data()};
    for (size_t start = 0; start < frames; start += blockFrames)
    {
        // The last block may be shorter: 2500 frames in blocks of 1024 run as 1024, 1024 and 452.
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(blockFrames, frames - start));
        for (uint32_t n = 0; n < count; ++n)
        {
            left[n] = interleaved[(start + n) * channels];
            // The last channel of the frame: for stereo the second sample, for mono the same
            // sample as left, so the host gets two equal inputs.
            right[n] = interleaved[(start + n) * channels + channels - 1];
        }
        host.run(inputs, outputs, count);
        for (uint32_t n = 0; n < count; ++n)
        {
            // Mono keeps only the left output. Writing the right one as well would overwrite the
            // next frame and, at the last frame, run past the end of result.
            result[(start + n) * channels] = left[n];
            if (channels == 2)
                result[(start + n) * channels + 1] = right[n];
        }
    }
    return result;
}

std::vector<std::pair<int, std::string>> readStrings(const std::string& path)
{
    std::vector<std::pair<int, std::string>> strings;
    SF_INFO info = {};
    SNDFILE* const file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return strings;
    }
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
    {
        // A kind the file does not hold gives null and is left out. The text belongs to the open
        // file, so it is copied into the list before sf_close.
        if (const char* const text = sf_get_string(file, kind))
            strings.emplace_back(kind, text);
    }
    sf_close(file);
    return strings;
}

// Negative peaks count by their size, so {-0.9, 0.5} gives 0.9. An empty list gives 0.
float largestMagnitude(const std::vector<float>& samples)
{
    float largest = 0.0f;
    for (const float sample : samples)
        largest = std::max(largest, std::fabs(sample));
    return largest;
}

} // namespace quorvel::rendertest
