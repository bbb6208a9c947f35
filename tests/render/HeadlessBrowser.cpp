/*
 * Looks for chromium along PATH and runs it as a child process, with its output captured in files
 * in the scratch folder. The parent builds the arguments and environment, forks, and polls until
 * the child ends or the time limit passes. It then kills the child's process group and reads the
 * files back into the result. Because the streams go to files and not pipes, the parent has
 * nothing to drain while it polls.
 */
#include "tests/render/HeadlessBrowser.hpp"

#include "tests/render/RenderTestSupport.hpp"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace quorvel::rendertest {

std::string findBrowser()
{
    const char* const path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        // The last folder has no colon after it, so npos is brought down to the length. For
        // "/usr/bin:/bin" the ends are 8 and 13, and start then becomes 14, which ends the loop.
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/chromium";
        // An empty entry, as in "a::b", is passed over.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

BrowserRun runBrowser(const std::string& browser, const std::vector<std::string>& arguments,
                      const std::string& scratch, const std::chrono::seconds limit)
{
    const std::string home = scratch + "/home";
    ::mkdir(home.c_str(), 0700);
    // Shared memory in /tmp rather than /dev/shm, which containers keep small.
    std::vector<std::string> words = {browser, "--headless", "--disable-gpu", "--no-first-run",
                                      "--disable-dev-shm-usage", "--user-data-dir=" + scratch + "/profile"};
    // Its sandbox refuses to start as root, which CI runs as.
    if (::geteuid() == 0)
        words.push_back("--no-sandbox");
    words.insert(words.end(), arguments.begin(), arguments.end());

    // Everything the child needs is made before fork: after it, only system calls.
    std::vector<std::string> environment = {"HOME=" + home};
    // The inherited HOME is left out, so the child sees just the one set above.
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::string(*variable).rfind("HOME=", 0) != 0)
            environment.emplace_back(*variable);
    // These pointers lead into the strings of words, which must not change until execve has read
    // them. A null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string outPath = scratch + "/browser.out";
    const std::string errPath = scratch + "/browser.err";

    BrowserRun run;
    const pid_t child = ::fork();
    if (child < 0)
        return run;
    if (child == 0)
    {
        ::setpgid(0, 0);
        // With no input to read, the browser cannot sit waiting for the terminal.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Set from both sides, so the group exists whichever runs first.
    ::setpgid(child, child);

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // WNOHANG returns 0 while the child still runs, so the loop can watch the deadline.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        if (ended < 0 || std::chrono::steady_clock::now() > deadline)
        {
            // A failed waitpid ends up here too, but does not count as a timeout.
            run.timedOut = ended >= 0;
            ::kill(-child, SIGKILL);
            ::waitpid(child, &status, 0);
            // Marks a child killed here, so exitCode keeps its -1.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Helpers left behind by a browser that ended go with it.
    ::kill(-child, SIGKILL);
    // A child ended by signal 11 gives 139.
    if (status != -1)
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readBytes(outPath);
    run.err = readBytes(errPath);
    return run;
}

} // namespace quorvel::rendertest
