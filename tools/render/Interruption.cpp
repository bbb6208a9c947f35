/*
 * Keeps a table of temporary file names that a signal handler can delete before it ends the
 * process. claimPendingFile reserves a slot, lets the caller's function create the file and write
 * its name there, and then marks the slot ready; releasePendingFile empties it. The handler takes
 * no lock and goes by the atomic flags alone, while the mutex keeps two claims from picking the
 * same slot.
 */
#include "tools/render/Interruption.hpp"

#include <atomic>
#include <csignal>
#include <cstring>
#include <limits.h>
#include <mutex>
#include <unistd.h>

namespace quorvel::render {

namespace {

// One slot per file that may be in writing at the same time (a batch runs several).
constexpr int kPendingSlots = 64;
constexpr unsigned kPathCapacity = PATH_MAX + 1;

char gPendingPaths[kPendingSlots][kPathCapacity] = {};
std::atomic<bool> gSlotInUse[kPendingSlots] = {};
std::atomic<bool> gSlotReady[kPendingSlots] = {};
std::atomic<bool> gProgressLineOpen{false};
std::mutex gClaimLock;

std::atomic<const char*> gInterruptedText{"hestran-render: interrupted; nothing was written\n"};

void writeText(const char* const text, const size_t length)
{
    // A failed write to standard error has nowhere better to be reported.
    const ssize_t ignored = ::write(STDERR_FILENO, text, length);
    (void)ignored;
}

// Leaves through _exit, which runs no exit handlers and flushes no stdio buffers. The status
// follows the shell's custom of 128 plus the signal: 130 for SIGINT.
void removePendingAndExit(const int signalNumber)
{
    for (int slot = 0; slot < kPendingSlots; ++slot)
    {
        if (gSlotReady[slot].load() && gPendingPaths[slot][0] != '\0')
            ::unlink(gPendingPaths[slot]);
    }
    if (gProgressLineOpen.load())
        writeText("\n", 1);
    // A closed pipe on standard output is no person waiting for the message.
    if (signalNumber != SIGPIPE)
    {
        const char* const text = gInterruptedText.load();
        writeText(text, std::strlen(text));
    }
    ::_exit(128 + signalNumber);
}

const int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

} // namespace

void watchInterruptions()
{
    struct sigaction action = {};
    action.sa_handler = removePendingAndExit;
    sigemptyset(&action.sa_mask);
    // Each watched signal also blocks the others, so a second one cannot break into the clean-up
    // on the same thread.
    for (const int signalNumber : kWatchedSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : kWatchedSignals)
        sigaction(signalNumber, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

int claimPendingFile(bool (*const create)(char* path, unsigned capacity, void* context),
                     void* const context)
{
    const std::lock_guard<std::mutex> lock(gClaimLock);
    int slot = 0;
    while (slot < kPendingSlots && gSlotInUse[slot].load())
        ++slot;
    if (slot == kPendingSlots)
        return -1;
    // In use keeps other claims off the slot; the handler ignores it until ready is set, after the
    // name is complete.
    gSlotInUse[slot].store(true);

    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (const int signalNumber : kWatchedSignals)
        sigaddset(&blocked, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    gPendingPaths[slot][0] = '\0';
    const bool created = create(gPendingPaths[slot], kPathCapacity, context);
    gSlotReady[slot].store(created);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    if (!created)
    {
        gSlotInUse[slot].store(false);
        return -1;
    }
    return slot;
}

void releasePendingFile(const int slot)
{
    if (slot < 0 || slot >= kPendingSlots)
        return;
    // Ready falls first so the handler skips the slot before its name is cleared, and in use falls
    // last so no new claim gets a half-emptied slot.
    gSlotReady[slot].store(false);
    gPendingPaths[slot][0] = '\0';
    gSlotInUse[slot].store(false);
}

void setInterruptedText(const char* const text)
{
    gInterruptedText.store(text);
}

void setProgressLineOpen(const bool open)
{
    gProgressLineOpen.store(open);
}

} // namespace quorvel::render
