// Opening the files a render reads (inputs, presets) so that nothing but a regular file is
// ever read: a FIFO would block the open until some writer came, and a device or socket is
// no sound file. The kind is checked by name first, then the file is opened without
// blocking and checked again on the descriptor, since the name may change in between.
#pragma once

#include <string>
#include <sys/types.h>

namespace quorvel::render {

// "a FIFO (named pipe)", "a character device", "a folder" ...: what a file of this mode is,
// in words for a message.
const char* describeFileKind(mode_t mode);

// A descriptor open for reading on the regular file at path (symbolic links followed), or
// -1 with error: "cannot open IN: No such file or directory", "cannot read IN: it is a
// FIFO (named pipe)".
int openRegularFile(const std::string& path, std::string& error);

} // namespace quorvel::render
