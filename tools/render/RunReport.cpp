/*
 * Builds the whole report in memory, in the format chosen from its path, then passes it to the
 * file writer and returns that result.
 */
#include "tools/render/RunReport.hpp"

#include "tools/render/FiguresJson.hpp"
#include "tools/render/ReportFile.hpp"
#include "tools/render/ReportPage.hpp"

namespace quorvel::render {

bool writeRunReport(const RunReportRequest& request, const std::vector<FileRecord>& records, const BatchTally& tally,
                    std::string& error)
{
    // Only the page receives the settings line.
    const std::string text = reportKindOf(request.path) == ReportKind::Page
                                 ? reportPage(records, tally, PageHeading{request.settings, request.dryRun})
                                 : figuresJson(records, tally, request.dryRun);
    return writeReportFile(request.path, text, error);
}

} // namespace quorvel::render
