// FIFOs, devices, sockets, folders and read-only files where the renderer expects a
// regular file. As a target each is refused and left as it was (as root, a link to
// /dev/null would otherwise replace the system's /dev/null); as an input or a preset each
// is refused at once instead of blocking the open forever.
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvel::rendertest;

namespace {

// A run that blocks on a FIFO would never end: it is killed after this and fails.
constexpr std::chrono::seconds kLongestRefusal{10};

enum class Made
{
    Fifo,
    CharacterDevice,  // a node of our own with /dev/null's numbers
    BlockDevice,      // a node of our own with the first loop device's numbers
    Socket,
    Folder,
};

struct SpecialCase
{
    const char* label;
    Made made;          // what is made as "special" in the test's folder
    bool throughLink;   // the file used is "link", a symbolic link to it
    const char* kind;   // as the message names it
};

void PrintTo(const SpecialCase& special, std::ostream* stream)
{
    *stream << special.label;
}

const SpecialCase kSpecialCases[] = {
    {"Fifo", Made::Fifo, false, "a FIFO (named pipe)"},
    {"LinkToAFifo", Made::Fifo, true, "a FIFO (named pipe)"},
    {"CharacterDevice", Made::CharacterDevice, false, "a character device"},
    {"LinkToACharacterDevice", Made::CharacterDevice, true, "a character device"},
    {"BlockDevice", Made::BlockDevice, false, "a block device"},
    {"Socket", Made::Socket, false, "a socket"},
    {"Folder", Made::Folder, false, "a folder"},
};

std::string caseName(const ::testing::TestParamInfo<SpecialCase>& info)
{
    return info.param.label;
}

class SpecialFiles : public ::testing::TestWithParam<SpecialCase>
{
protected:
    void SetUp() override
    {
        writeSound(fFolder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2, makeTestSignal(800, 2, 8000));
    }
    void TearDown() override
    {
        if (fSocket >= 0)
            ::close(fSocket);
    }

    // Makes the case's file under the given name (with a link beside it when the case
    // goes through one) and returns the path the run is given. Skips what needs root.
    std::string makeSpecial(const SpecialCase& special, const std::string& name)
    {
        const std::string path = fFolder.path(special.throughLink ? "special-" + name : name);
        int made = 0;
        switch (special.made)
        {
        case Made::Fifo:
            made = ::mkfifo(path.c_str(), 0644);
            break;
        case Made::CharacterDevice:
            made = ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3));
            break;
        case Made::BlockDevice:
            made = ::mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 0));
            break;
        case Made::Socket:
        {
            fSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            struct sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            if (path.size() >= sizeof(address.sun_path))
                return {};
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            made = ::bind(fSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
            break;
        }
        case Made::Folder:
            made = ::mkdir(path.c_str(), 0755);
            break;
        }
        if (made != 0)
            return {};
        if (!special.throughLink)
            return path;
        const std::string link = fFolder.path(name);
        EXPECT_EQ(::symlink(("special-" + name).c_str(), link.c_str()), 0);
        return link;
    }

    TempFolder fFolder;
    int fSocket = -1;
};

class SpecialTarget : public SpecialFiles
{
};

TEST_P(SpecialTarget, IsRefusedAndLeftAsItWas)
{
    const SpecialCase& special = GetParam();
    const std::string out = makeSpecial(special, "out.wav");
    if (out.empty())
        GTEST_SKIP() << "cannot make " << special.kind << " here (a device node needs root)";
    const auto before = snapshotTree(fFolder.path());

    const RunResult run = runRender({fFolder.path("in.wav"), out}, kLongestRefusal);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string what = special.throughLink ? "it is a link to " + fFolder.path("special-out.wav") + ", which is "
                                                 : std::string("it is ");
    EXPECT_NE(run.err.find("cannot write " + out + ": " + what + special.kind + "; only a regular file is replaced"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshotTree(fFolder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialTarget, ::testing::ValuesIn(kSpecialCases), caseName);

class SpecialInput : public SpecialFiles
{
};

TEST_P(SpecialInput, IsRefusedWithoutWaiting)
{
    const SpecialCase& special = GetParam();
    const std::string input = makeSpecial(special, "pipe.wav");
    if (input.empty())
        GTEST_SKIP() << "cannot make " << special.kind << " here (a device node needs root)";
    const auto before = snapshotTree(fFolder.path());

    const RunResult run = runRender({input, fFolder.path("out.wav")}, kLongestRefusal);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot read " + input + ": it is " + special.kind + ", not a regular file"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(snapshotTree(fFolder.path()), before) << "nothing is written";
}

TEST_P(SpecialInput, AsThePresetIsRefusedWithoutWaiting)
{
    const SpecialCase& special = GetParam();
    const std::string preset = makeSpecial(special, "pipe.vstpreset");
    if (preset.empty())
        GTEST_SKIP() << "cannot make " << special.kind << " here (a device node needs root)";
    const auto before = snapshotTree(fFolder.path());

    const RunResult run = runRender({fFolder.path("in.wav"), fFolder.path("out.wav"), "--preset", preset},
                                    kLongestRefusal);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot read " + preset + ": it is " + special.kind + ", not a regular file"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(snapshotTree(fFolder.path()), before) << "nothing is written";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialInput, ::testing::ValuesIn(kSpecialCases), caseName);

// The batch opens every input for its length before the first render: a FIFO among them
// must not hold up the others, nor a FIFO among the targets.
TEST(SpecialFilesInABatch, AreReportedAndTheOthersRendered)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.path("in").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.path("out").c_str(), 0755), 0);
    for (const char* name : {"in/a.wav", "in/c.wav"})
        writeSound(folder.path(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, makeTestSignal(800, 1, 8000));
    ASSERT_EQ(::mkfifo(folder.path("in/pipe.wav").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(folder.path("out/a.wav").c_str(), 0644), 0);

    const RunResult run = runRender({folder.path("in/a.wav"), folder.path("in/pipe.wav"), folder.path("in/c.wav"),
                                     "--out-dir", folder.path("out"), "--jobs", "1"},
                                    kLongestRefusal);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot read " + folder.path("in/pipe.wav") + ": it is a FIFO"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("cannot write " + folder.path("out/a.wav") + ": it is a FIFO"), std::string::npos)
        << run.err;
    EXPECT_EQ(readSound(folder.path("out/c.wav")).info.frames, 800);
    const auto after = snapshotTree(folder.path("out"));
    EXPECT_EQ(after.at("a.wav"), "fifo");
    EXPECT_EQ(after.count("pipe.wav"), 0u);
}

// A file the user may not write is refused with the system's reason, as cp refuses it,
// although the folder would let the rename replace it. Permissions do not stop root, so
// as root the renderer runs as the unprivileged user "nobody".
TEST(ReadOnlyTarget, IsRefusedWithTheSystemsReason)
{
    TempFolder folder;
    const std::string shared = folder.path("shared");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);  // whatever the umask
    const std::string in = shared + "/in.wav";
    const std::string out = shared + "/out.wav";
    writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, makeTestSignal(800, 1, 8000));
    ASSERT_EQ(::chmod(in.c_str(), 0644), 0);
    writeBytes(out, "a render someone else keeps");
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    const auto before = snapshotTree(folder.path());

    RunResult run;
    if (::geteuid() == 0)
    {
        const struct passwd* const nobody = ::getpwnam("nobody");
        if (nobody == nullptr)
            GTEST_SKIP() << "as root this needs the unprivileged user nobody, which this system lacks";
        run = runRenderAsUser({in, out}, nobody->pw_uid, nobody->pw_gid);
        if (run.exitCode == 126 || run.exitCode == 127)
            GTEST_SKIP() << "the user nobody cannot run the built renderer here (a folder on its path is closed)";
    }
    else
        run = runRender({in, out});

    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("cannot write " + out + ": Permission denied"), std::string::npos) << run.err;
    EXPECT_EQ(snapshotTree(folder.path()), before);
}

} // namespace
