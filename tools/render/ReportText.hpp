// What the renderer prints after a file: the single render's report of several lines, a
// batch's line per file (rendered, FAILED or skipped) and the batch's closing summary.
#pragma once

#include "tools/render/RenderFile.hpp"

#include <cstddef>
#include <string>

namespace quorvel::render {

// The single render's report, each line ending in a newline.
std::string reportLines(const FileJob& job, const FileOutcome& outcome);

// A batch's line for one file, whatever became of it, with its newline.
std::string batchLine(const FileJob& job, const FileOutcome& outcome);

// What the reports know of one file of the run.
struct FileRecord
{
    FileJob job;
    FileOutcome outcome;
};

struct BatchTally
{
    size_t rendered = 0;
    size_t failed = 0;
    size_t skipped = 0;
    double audioSeconds = 0.0;  // of the files rendered
    double wallSeconds = 0.0;   // the whole batch's, its checks included
};

// "5 files rendered, 1 failed, 0 skipped; 1 min 12.0 s of audio in 8.4 s", with its newline.
std::string batchSummary(const BatchTally& tally);

} // namespace quorvel::render
