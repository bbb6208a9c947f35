#include "ProgressBar.hpp"

#include <cstdio>
#include <unistd.h>

namespace quorvel::render {

namespace {

constexpr double kShortestShownSeconds = 5.0;
constexpr int kBarWidth = 40;

} // namespace

ProgressBar::ProgressBar(const uint64_t totalFrames, const double sampleRate)
    : fTotalFrames(totalFrames),
      fEnabled(::isatty(STDERR_FILENO) == 1 && totalFrames > kShortestShownSeconds * sampleRate)
{
}

void ProgressBar::update(const uint64_t framesDone)
{
    if (!fEnabled)
        return;
    const uint64_t done = framesDone < fTotalFrames ? framesDone : fTotalFrames;
    const int percent = static_cast<int>(done * 100 / fTotalFrames);
    if (percent == fShownPercent)
        return;
    fShownPercent = percent;

    char bar[kBarWidth + 1];
    const int filled = percent * kBarWidth / 100;
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\rRendering [%s] %3d%%", bar, percent);
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (!fEnabled || fShownPercent < 0)
        return;
    std::fprintf(stderr, "\r%*s\r", kBarWidth + 20, "");
    std::fflush(stderr);
}

} // namespace quorvel::render
