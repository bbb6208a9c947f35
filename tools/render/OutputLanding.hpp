// Where an output really lands: the file its symbolic links lead to, what is there now,
// and whether the renderer may replace it. Worked out before anything is read or written,
// so that a render never goes through a link onto a file it must not touch.
#pragma once

#include <string>
#include <sys/types.h>

namespace quorvel::render {

struct OutputLanding
{
    std::string path;     // the output path with its links followed: the file written
    bool isLink = false;  // the output path itself is a symbolic link
    bool exists = false;  // something is at path now; mode is what it is
    mode_t mode = 0;
    // Which file it is: the file's own device and inode when it exists, else its folder's
    // with the name it will get. known is false when not even the folder can be found
    // (the render then says why it cannot write there).
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
};

// false with error for a link that cannot be followed (a loop, an unreadable link).
bool findLanding(const std::string& outputPath, OutputLanding& landing, std::string& error);

// Whether two outputs would be written to one file.
bool sameLanding(const OutputLanding& first, const OutputLanding& second);

// Whether an output lands on the file at path (an input, a preset).
bool landsOn(const OutputLanding& landing, const std::string& path);

// Empty when the output may be written: nothing is there yet, or a regular file this user
// may write (as cp asks, although replacing needs only the folder's permission). Else the
// message: "cannot write OUT: it is a link to /dev/null, which is a character device; only
// a regular file is replaced", "cannot write OUT: Permission denied".
std::string replaceProblem(const std::string& outputPath, const OutputLanding& landing);

} // namespace quorvel::render
