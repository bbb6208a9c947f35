/*
 * Starts an Xvfb child process and points DISPLAY at it. SetUp forks, waits on a pipe for the
 * display number that the child reports, then exports it; TearDown stops the child, and SetUp
 * calls it too when the start fails. fPid links the two: above zero means there is a child to
 * stop.
 */
#include "tests/support/XvfbServer.hpp"

#include "tests/support/StopChild.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::test {

void XvfbServer::SetUp()
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0) << std::strerror(errno);

    fPid = fork();
    ASSERT_GE(fPid, 0) << std::strerror(errno);
    if (fPid == 0)
    {
        close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit skips the exit handlers and buffers copied from
        // the parent.
        _exit(127);
    }
    // With this copy open, a child that dies early would leave the loop waiting the full 10 s.
    close(pipeFds[1]);

    // Xvfb writes its display number once it accepts clients; 10 s in all for that.
    std::string number;
    bool complete = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pollfd readable = {pipeFds[0], POLLIN, 0};
    while (!complete)
    {
        // Taken anew for each byte, so slow output cannot stretch the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        char c;
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0
            || read(pipeFds[0], &c, 1) != 1)
            break;
        if (c == '\n')
            complete = true;
        else
            number += c;
    }
    close(pipeFds[0]);
    if (!complete || number.empty())
    {
        TearDown();
        FAIL() << "Xvfb did not start within 10 s (package xvfb)";
    }

    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

void XvfbServer::TearDown()
{
    if (fPid <= 0)
        return;
    stopChild(fPid, fPid, std::chrono::seconds(5));
    fPid = -1;
}

} // namespace quorvel::test
