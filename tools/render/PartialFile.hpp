// An output file that appears under its name only when it is complete and safely on disk.
//
// Where the file system allows it (Linux's O_TMPFILE: ext4, xfs, btrfs, tmpfs...), the file
// is written without any name in the folder of the file it replaces, and commit() links it
// in: straight under the target's name when nothing is there, else under a short hidden
// name that is at once renamed over the old file. A process killed at any moment, even by
// SIGKILL, leaves nothing behind but in that last instant.
//
// Elsewhere it is written under a short hidden name (".hestran-XXXXXX.partial") from the
// start and renamed on commit(). An error, destruction without commit, Ctrl-C or a
// termination signal remove that name; only SIGKILL can leave it.
//
// Either way a failed run never leaves a truncated file under the output's name, and an
// existing file keeps its bytes until the new one replaces it whole.
//
// When the output path is a symbolic link, the file written is the one the link points to
// (the temporary file sits beside that one, so the rename stays within one file system),
// and the link itself stays.
#pragma once

#include <string>

namespace quorvel::render {

class PartialFile
{
public:
    enum class Temporary
    {
        Unnamed,  // O_TMPFILE where the folder's file system has it, else Named
        Named,    // always a named temporary file
    };
    enum class Existing
    {
        Replace,  // the file at the target, if any, is replaced
        Keep,     // commit fails when a file took the target's name in the meantime
    };

    explicit PartialFile(std::string outputPath, Temporary temporary = Temporary::Unnamed,
                         Existing existing = Existing::Replace);
    ~PartialFile();

    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Finds the file to replace and creates the temporary file beside it; on failure,
    // error names the folder or link and says why in words.
    bool create(std::string& error);

    // The temporary file's descriptor, open for reading and writing; it stays ours.
    int descriptor() const noexcept { return fDescriptor; }

    // Forces the written bytes to the disk.
    bool makeDurable(std::string& error);

    // Gives the file the replaced file's permissions, puts it in place under the target's
    // name and makes that durable.
    bool commit(std::string& error);

    // Deletes the temporary file, if any.
    void discard() noexcept;

    // The file that is written: the output path with its symbolic links followed.
    const std::string& targetPath() const noexcept { return fTargetPath; }
    // Empty while the file has no name (and after commit).
    const std::string& temporaryPath() const noexcept { return fTemporaryPath; }
    bool isUnnamed() const noexcept { return fUnnamed; }
    // After commit: whether a file was there and is now replaced.
    bool replacedExisting() const noexcept { return fReplacedExisting; }

private:
    bool createUnnamed(const std::string& folder);
    bool createNamed(const std::string& folder, std::string& error);
    bool nameUnnamed(bool targetFree, std::string& error);
    bool moveIntoPlace(std::string& error);

    std::string fOutputPath;
    Temporary fTemporary;
    Existing fExisting;
    std::string fTargetPath;
    std::string fTemporaryPath;
    int fDescriptor = -1;
    int fPendingSlot = -1;
    bool fUnnamed = false;
    bool fReplacedExisting = false;
};

// The path a symbolic-link chain ends at (the path itself when it is no link); false with
// error for a loop or a link that cannot be read.
bool followLinks(const std::string& path, std::string& target, std::string& error);

// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string folderOf(const std::string& path);

} // namespace quorvel::render
