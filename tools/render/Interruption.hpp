// What Ctrl-C and termination signals do while the renderer runs: the temporary files
// being written are removed, an open progress line is ended, and the user is told that
// nothing was written. Everything the handler touches is a fixed array or an atomic
// flag, since a handler may only call async-signal-safe functions (unlink, write).
#pragma once

namespace quorvel::render {

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE, and ignores SIGXFSZ so a
// file-size limit shows as a failed write (with its reason) instead of killing the program.
void watchInterruptions();

// Reserves a slot for a temporary file's name, with the signals held off while the file
// is created and named, so no signal can fall between the two. create gets the slot's
// buffer and fills it (or leaves it empty on failure). Returns the slot, or -1 when all
// are taken.
int claimPendingFile(bool (*create)(char* path, unsigned capacity, void* context), void* context);
// The file is gone or in place under its final name: the handler leaves it alone.
void releasePendingFile(int slot);

// What the user is told on an interruption (a fixed text that outlives the program);
// "nothing was written" unless a batch says otherwise.
void setInterruptedText(const char* text);

// Whether a progress line without its line end is on standard error.
void setProgressLineOpen(bool open);

} // namespace quorvel::render
