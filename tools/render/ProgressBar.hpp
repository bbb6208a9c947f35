// A one-line progress bar on standard error, drawn only when a person is watching (a
// terminal) and the file is long enough to wait for; pipes and tests never see it. The
// line fits the terminal's width: a narrower bar, or only the percentage when even that
// would not fit, so it never wraps and scrolls.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::render {

class ProgressBar
{
public:
    ProgressBar(uint64_t totalFrames, double sampleRate);

    void update(uint64_t framesDone);
    // Clears the line, so the report starts on a clean one.
    void finish();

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
