/*
 * Runs a virtual X server for the tests. SetUp forks a child that becomes Xvfb, reads the display
 * number it reports through a pipe and exports it as DISPLAY, so windows can be opened only
 * afterwards. fPid carries the child to TearDown, which stops and reaps it.
 */
#include "XvfbServer.hpp"

#include <cerrno>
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
        // Reached only if exec fails; _exit skips the exit handlers and stream buffers copied from
        // the parent.
        _exit(127);
    }
    // With the parent's write end closed, a child that dies early gives end-of-file at once
    // instead of the ten-second timeout.
    close(pipeFds[1]);

    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd readable = {pipeFds[0], POLLIN, 0};
    while (poll(&readable, 1, 10000) > 0)
    {
        char c;
        if (read(pipeFds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(pipeFds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start (package xvfb)";

    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

void XvfbServer::TearDown()
{
    if (fPid <= 0)
        return;
    kill(fPid, SIGTERM);
    int status = 0;
    waitpid(fPid, &status, 0);
    fPid = -1;
}

} // namespace quorvel::test
