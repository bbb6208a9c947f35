// A one-line progress bar on standard error, drawn only when a person is watching (a
// terminal) and the file is long enough to wait for; pipes and tests never see it.
#pragma once

#include <cstdint>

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
    int fShownPercent = -1;
};

} // namespace quorvel::render
