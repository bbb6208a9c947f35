/*
 * Redraws one terminal line in place as frames are reported, and only when the whole percentage
 * changes. fShownPercent links the methods: -1 means that no line is on the screen, update() sets
 * it, and finish() wipes the line and puts it back to -1. The width is measured once, at
 * construction, so a later resize of the terminal is not followed.
 */
#include "tools/render/ProgressBar.hpp"

#include "tools/render/Interruption.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quorvel::render {

namespace {

constexpr double kShortestShownSeconds = 5.0;
constexpr int kWidestBar = 40;
constexpr int kNarrowestBar = 10;
constexpr int kDefaultColumns = 80;

} // namespace

std::string progressLine(const int percent, const int columns)
{
    char number[8];
    std::snprintf(number, sizeof(number), "%3d%%", percent);
    const int room = columns - 1;
    const std::string label = "Rendering [";
    const std::string tail = std::string("] ") + number;
    // The label takes 11 characters and the tail 6, so 80 columns leave 79 - 17 = 62, cut to 40,
    // while 27 columns leave 9 and drop the bar.
    const int barWidth = std::min(kWidestBar, room - static_cast<int>(label.size() + tail.size()));
    if (barWidth >= kNarrowestBar)
    {
        // percent must lie in 0 to 100, or one of the two lengths turns negative; 42 in a bar of
        // 40 gives 16 marks and 24 dots.
        const int filled = percent * barWidth / 100;
        return label + std::string(static_cast<size_t>(filled), '#') +
               std::string(static_cast<size_t>(barWidth - filled), '.') + tail;
    }
    const std::string shorter = std::string("Rendering ") + number;
    if (static_cast<int>(shorter.size()) <= room)
        return shorter;
    return number;
}

int terminalColumns()
{
    struct winsize size = {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* const columns = std::getenv("COLUMNS"))
    {
        const int value = std::atoi(columns);
        if (value > 0)
            return value;
    }
    return kDefaultColumns;
}

ProgressBar::ProgressBar(const uint64_t totalFrames, const double totalSeconds)
    : fTotalFrames(totalFrames),
      fEnabled(::isatty(STDERR_FILENO) == 1 && totalFrames > 0 && totalSeconds > kShortestShownSeconds),
      fColumns(fEnabled ? terminalColumns() : kDefaultColumns)
{
}

void ProgressBar::update(const uint64_t framesDone)
{
    if (!fEnabled)
        return;
    const uint64_t done = framesDone < fTotalFrames ? framesDone : fTotalFrames;
    // The clamp keeps this at 100 or less, and fEnabled rules out a total of 0. Rounding down
    // keeps 100 for the last frame: 299 of 300 gives 99.
    const int percent = static_cast<int>(done * 100 / fTotalFrames);
    if (percent == fShownPercent)
        return;
    fShownPercent = percent;

    const std::string line = progressLine(percent, fColumns);
    fShownLength = line.size();
    setProgressLineOpen(true);
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (!fEnabled || fShownPercent < 0)
        return;
    // Padding an empty string to fShownLength overwrites the old line with spaces.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(fShownLength), "");
    std::fflush(stderr);
    setProgressLineOpen(false);
    fShownPercent = -1;
}

void ProgressBar::printAbove(std::FILE* const stream, const std::string& text)
{
    // Saved first, because finish() resets it.
    const int shown = fShownPercent;
    finish();
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
    if (fEnabled && shown >= 0)
    {
        fShownPercent = -1;
        update(fTotalFrames * static_cast<uint64_t>(shown) / 100);
    }
}

} // namespace quorvel::render
