// An output file that appears under its name only when it is complete: it is written as
// ".NAME.partial-XXXXXX" in the same folder and renamed over NAME on commit(). Anything
// else (an error, destruction without commit, Ctrl-C or a termination signal) removes it,
// so a failed run never leaves a truncated file behind and an existing NAME keeps its bytes.
#pragma once

#include <string>

namespace quorvel::render {

class PartialFile
{
public:
    explicit PartialFile(std::string targetPath);
    ~PartialFile();

    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Creates the temporary file; on failure, error says why in words.
    bool create(std::string& error);

    // The open descriptor; ownership passes to whoever takes it (libsndfile closes it).
    int releaseDescriptor() noexcept;

    // Gives the file the target's permissions and renames it into place.
    bool commit(std::string& error);

    // Deletes the temporary file, if any.
    void discard() noexcept;

    const std::string& temporaryPath() const noexcept { return fTemporaryPath; }

private:
    std::string fTargetPath;
    std::string fTemporaryPath;
    int fDescriptor = -1;
};

} // namespace quorvel::render
