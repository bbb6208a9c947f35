// An output file that appears under its name only when it is complete and safely on disk:
// it is written as a short hidden temporary name (".hestran-XXXXXX.partial") in the folder
// of the file it replaces, made durable, and renamed over it on commit(). Anything else (an
// error, destruction without commit, Ctrl-C or a termination signal) removes it, so a
// failed run never leaves a truncated file behind and an existing file keeps its bytes.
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
    explicit PartialFile(std::string outputPath);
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

    // Gives the file the replaced file's permissions, renames it into place and makes the
    // rename durable.
    bool commit(std::string& error);

    // Deletes the temporary file, if any.
    void discard() noexcept;

    // The file that is written: the output path with its symbolic links followed.
    const std::string& targetPath() const noexcept { return fTargetPath; }
    const std::string& temporaryPath() const noexcept { return fTemporaryPath; }

private:
    std::string fOutputPath;
    std::string fTargetPath;
    std::string fTemporaryPath;
    int fDescriptor = -1;
    int fPendingSlot = -1;
};

// The path a symbolic-link chain ends at (the path itself when it is no link); false with
// error for a loop or a link that cannot be read.
bool followLinks(const std::string& path, std::string& target, std::string& error);

} // namespace quorvel::render
