// Waiting for a child process within a bounded time. A test that waited without bound for a
// server or host that does not end (an X server, wine) would hang the whole run.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>

namespace quorvel::test {

// Waits up to `limit` for the child `pid` to end. True when it ended (its status in `status`)
// or was collected already; false when it still runs.
inline bool waitForChild(const pid_t pid, const std::chrono::milliseconds limit, int& status)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        const pid_t result = waitpid(pid, &status, WNOHANG);
        if (result == pid)
            return true;
        if (result < 0 && errno != EINTR)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Ends the child `pid`: SIGTERM to `target` (the child, or -pid for its process group), a
// grace period, then SIGKILL, which nothing can catch, so the last wait returns promptly.
// Returns the child's status.
inline int stopChild(const pid_t pid, const pid_t target, const std::chrono::milliseconds grace)
{
    int status = 0;
    if (pid <= 0)
        return status;
    kill(target, SIGTERM);
    if (!waitForChild(pid, grace, status))
    {
        kill(target, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    return status;
}

} // namespace quorvel::test
