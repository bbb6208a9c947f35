// A one-line progress bar on standard error, drawn only when a person is watching (a
// terminal) and the file is long enough to wait for; pipes and tests never see it. The
// line fits the terminal's width: a narrower bar, or only the percentage when even that
// would not fit, so it never wraps and scrolls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quorvel::render {

// What the render loop tells about its progress: frames done so far in this file.
class ProgressListener
{
public:
    virtual ~ProgressListener() = default;
    virtual void framesDone(uint64_t frames) = 0;
};

class ProgressBar final : public ProgressListener
{
public:
    // Shown for work of more than 5 s of sound in all.
    ProgressBar(uint64_t totalFrames, double totalSeconds);

    void framesDone(uint64_t frames) override { update(frames); }
    void update(uint64_t framesDone);
    // Clears the line, so the report starts on a clean one; the next update draws again.
    void finish();
    // Clears the line, writes text (whole lines) to the stream, and draws the line again.
    void printAbove(std::FILE* stream, const std::string& text);

private:
    uint64_t fTotalFrames;
    bool fEnabled;
    int fColumns;
    int fShownPercent = -1;
    size_t fShownLength = 0;
};

// The line for a percentage in a terminal this many columns wide: "Rendering [###...] 42%"
// with the bar up to 40 wide, else "Rendering 42%", else "42%"; never more than columns - 1
// characters, since writing the last column makes some terminals wrap.
std::string progressLine(int percent, int columns);

// The width of the terminal on standard error; COLUMNS when it says nothing, else 80.
int terminalColumns();

} // namespace quorvel::render
