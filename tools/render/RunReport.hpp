// The --report file of a run, written after its last file: the figures as JSON or the
// page, as the report's name asks.
#pragma once

#include "tools/render/ReportText.hpp"

#include <string>
#include <vector>

namespace quorvel::render {

struct RunReportRequest
{
    std::string path;      // the report's name, checked by checkReportName
    std::string settings;  // what was applied, as the renderer's first line says it
    bool dryRun = false;
};

// False with error (naming the file and the system's reason) when it cannot be written;
// the renders stay as they are either way.
bool writeRunReport(const RunReportRequest& request, const std::vector<FileRecord>& records, const BatchTally& tally,
                    std::string& error);

} // namespace quorvel::render
