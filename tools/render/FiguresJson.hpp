// The figures of a run as JSON, for scripts and pipelines (--report FILE.json): one record
// per file, whatever became of it, and the run's tally. The field names and units are
// documented in the README ("The JSON report"); a field is added, never renamed.
#pragma once

#include "tools/render/RenderFile.hpp"
#include "tools/render/ReportText.hpp"

#include <string>
#include <vector>

namespace quorvel::render {

// The whole document, ending in a newline. Figures that do not exist (the loudness of
// silence, minus infinity) are null.
std::string figuresJson(const std::vector<FileRecord>& records, const BatchTally& tally, bool dryRun);

} // namespace quorvel::render
