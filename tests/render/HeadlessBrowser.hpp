// Headless Chromium as the report-page tests run it: its own profile and HOME in a
// temporary folder, bounded in time, and its whole process group killed at the end, since
// Chromium starts helper processes that can outlive it or hang.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quorvel::rendertest {

// Where the browser is, or empty when this machine has none (the tests then skip).
std::string findBrowser();

struct BrowserRun
{
    int exitCode = -1;  // 128 + the signal that ended it; -1 when it did not start or was killed
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs `browser --headless ... arguments`, with scratch (an existing folder) for its
// profile, its HOME and its captured streams; killed with its helpers after `limit`.
BrowserRun runBrowser(const std::string& browser, const std::vector<std::string>& arguments,
                      const std::string& scratch, std::chrono::seconds limit);

} // namespace quorvel::rendertest
