// Where the output goes: through a symbolic link to the file it names (the link stays), and
// under a name as long as the system allows, since the temporary name does not grow with it.
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel::rendertest;

namespace {

// Uses lstat, which examines the link itself; stat would follow it and describe the target. A path
// that does not exist gives false.
bool isLink(const std::string& path)
{
    struct stat status = {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Returns the link's stored text without resolving it. readlink adds no terminator, so the
// returned length decides where the string ends; a path that is no link, or cannot be read, gives
// an empty string.
std::string linkText(const std::string& path)
{
    char text[PATH_MAX] = {};
    const ssize_t length = ::readlink(path.c_str(), text, sizeof(text) - 1);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

TEST(RenderOutputPath, SymbolicLinksAreWrittenThroughAndKept)
{
    struct LinkCase
    {
        const char* label;
        std::string linkTarget;  // relative to the link's folder, as users make them
        bool targetExists;
        bool chained;            // out.wav -> hop.wav -> the target
    };
    const LinkCase cases[] = {
        {"to an existing file in another folder", "../kept/mix.wav", true, false},
        {"to a file not yet there", "../kept/new.wav", false, false},
        {"through a second link", "../kept/mix.wav", true, true},
    };
    for (const LinkCase& link : cases)
    {
        TempFolder folder;
        ASSERT_EQ(::mkdir(folder.path("kept").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(folder.path("links").c_str(), 0755), 0);
        const int rate = 8000;
        writeSound(folder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, makeTestSignal(rate, 2, rate));
        // Link text is resolved from the link's own folder, so "../kept/mix.wav" is joined to
        // "links/" to reach the same file the system will reach.
        const std::string target = folder.path("links/" + link.linkTarget);
        // This text is no sound file, so reading the target successfully later proves that its
        // content was replaced.
        if (link.targetExists)
            writeBytes(target, "the old mix");
        const std::string out = folder.path("links/out.wav");
        if (link.chained)
        {
            ASSERT_EQ(::symlink(link.linkTarget.c_str(), folder.path("links/hop.wav").c_str()), 0);
            ASSERT_EQ(::symlink("hop.wav", out.c_str()), 0);
        }
        else
            ASSERT_EQ(::symlink(link.linkTarget.c_str(), out.c_str()), 0);

        const RunResult run = runRender({folder.path("in.wav"), out});
        ASSERT_EQ(run.exitCode, 0) << link.label << ": " << run.err;
        EXPECT_TRUE(isLink(out)) << link.label;
        // The text must be unchanged too: a link recreated with an absolute path would still pass
        // isLink but would break when the folders are moved together.
        EXPECT_EQ(linkText(out), link.chained ? "hop.wav" : link.linkTarget) << link.label;
        // The target must be a regular file, and reading through both names must give the full
        // length. In the chained case this shows that the write went past hop.wav to the last
        // file.
        EXPECT_FALSE(isLink(target)) << link.label;
        EXPECT_EQ(readSound(target).info.frames, rate) << link.label;
        EXPECT_EQ(readSound(out).info.frames, rate) << link.label;

        // The temporary file was beside the target, and is gone from both folders.
        for (const char* sub : {"kept", "links"})
        {
            for (const auto& entry : std::filesystem::directory_iterator(folder.path(sub)))
                EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos)
                    << link.label << ": " << entry.path();
        }
    }
}

TEST(RenderOutputPath, ANameAtTheSystemsLimitWorks)
{
    TempFolder folder;
    const long longest = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
    // pathconf returns -1 when it fails or there is no limit. Stopping here keeps that value from
    // becoming a huge size in the cast below.
    ASSERT_GT(longest, 20);
    // The four characters of ".wav" are part of the limit. With a limit of 255 this makes 251
    // letters plus the extension, so a temporary name made by adding a suffix to this one would be
    // too long to create.
    const std::string name = std::string(static_cast<size_t>(longest) - 4, 'n') + ".wav";
    const int rate = 8000;
    writeSound(folder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, makeTestSignal(rate, 1, rate));

    const RunResult run = runRender({folder.path("in.wav"), folder.path(name)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readSound(folder.path(name)).info.frames, rate);
    EXPECT_EQ(folder.partialFiles(), std::vector<std::string>{});
}

} // namespace
