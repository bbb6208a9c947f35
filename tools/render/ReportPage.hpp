// The report page of --report FILE.html: one self-contained HTML file (its style and
// charts inline; it fetches nothing and runs no script) with a table of every file of
// the run, whatever became of it, and each rendered file's charts.
#pragma once

#include "tools/render/ReportText.hpp"

#include <string>
#include <vector>

namespace quorvel::render {

struct PageHeading
{
    std::string settings;  // what was applied, as the renderer's first line says it
    bool dryRun = false;
};

std::string reportPage(const std::vector<FileRecord>& records, const BatchTally& tally, const PageHeading& heading);

} // namespace quorvel::render
