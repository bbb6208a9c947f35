/*
 * Builds the report page as one string: heading and summary, a table row for each record, then a
 * section of charts for each rendered one. Rows link to their charts by the record's position in
 * the list, so both loops in reportPage() must number alike. Names, paths, settings and errors are
 * escaped where they enter the markup, while cell() and the chart text take what they are given as
 * it is.
 */
#include "tools/render/ReportPage.hpp"

#include "plugin/Identity.hpp"
#include "tools/render/FigureText.hpp"
#include "tools/render/HtmlText.hpp"
#include "tools/render/ReportCharts.hpp"

#include <cmath>
#include <cstdio>

namespace quorvel::render {

namespace {

// Inline, as everything on the page: it must read the same from a folder, a mail or an
// archive, with no network.
constexpr const char* kStyle =
    "body{font-family:sans-serif;font-size:14px;color:#222;background:#fff;margin:24px}"
    "h1{font-size:20px;margin:0 0 4px}h2{font-size:15px;margin:24px 0 4px}"
    "p{margin:2px 0}table{border-collapse:collapse;margin:16px 0;font-size:13px}"
    "th,td{border:1px solid #d0d5dc;padding:3px 5px;text-align:right;white-space:nowrap}"
    "th{background:#eef1f5;white-space:normal;font-weight:600}td.name,td.reason{text-align:left}"
    "td.name,td.reason{white-space:normal;overflow-wrap:anywhere}td.name{min-width:9em;max-width:18em}"
    "tr.failed td.outcome{color:#b00020;font-weight:bold}tr.skipped td.outcome{color:#8a6d00}"
    "svg text{font-size:11px;fill:#333}"
    ".grid{fill:none;stroke:#dde2e8;stroke-width:1;shape-rendering:crispEdges}"
    ".curve{fill:none;stroke-width:1.5;stroke-linejoin:round;vector-effect:non-scaling-stroke}";

constexpr const char* kArrow = " \u2192 ";

// Just the part after the last slash, to keep the column narrow. Files of the same name in
// different folders look alike here, which is why row() puts the full paths in the cell's title.
std::string nameOf(const FileJob& job)
{
    if (job.inputPath.empty())
        return "demo beat";
    const size_t slash = job.inputPath.find_last_of('/');
    return slash == std::string::npos ? job.inputPath : job.inputPath.substr(slash + 1);
}

// The text is not escaped here: a caller with anything but figures or fixed words has to do it
// first.
std::string cell(const std::string& text, const char* const kind = nullptr)
{
    return kind == nullptr ? "<td>" + text + "</td>" : "<td class=\"" + std::string(kind) + "\">" + text + "</td>";
}

// The largest reduction with the share of frames the control worked in, such as "2.50 dB (...)".
std::string control(const float largestDb, const uint64_t workingFrames, const uint64_t frames)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f dB", static_cast<double>(largestDb));
    return std::string(text) + " (" + percentText(workingFrames, frames) + ")";
}

std::string outcomeName(const FileOutcome& outcome)
{
    switch (outcome.kind)
    {
    case FileOutcome::Kind::Rendered:
        return outcome.written ? "rendered" : "dry run";
    case FileOutcome::Kind::Failed:
        return "FAILED";
    case FileOutcome::Kind::Skipped:
        break;
    }
    return "skipped";
}

// index counts from 1 over all records, not just the rendered ones, and must match the section id
// in reportPage(): with a skipped file second, the third record still links to #file-3.
std::string row(const FileRecord& record, const size_t index)
{
    const FileOutcome& outcome = record.outcome;
    const std::string name = escapedHtml(nameOf(record.job));
    const std::string paths = escapedHtml((record.job.inputPath.empty() ? std::string("demo beat") : record.job.inputPath) +
                                          " -> " + record.job.outputPath);
    const bool rendered = outcome.kind == FileOutcome::Kind::Rendered;
    std::string text = std::string("<tr class=\"") +
                       (rendered ? "rendered" : outcome.kind == FileOutcome::Kind::Failed ? "failed" : "skipped") +
                       "\"><td class=\"name\" title=\"" + paths + "\">" +
                       (rendered ? "<a href=\"#file-" + std::to_string(index) + "\">" + name + "</a>" : name) + "</td>" +
                       cell(outcomeName(outcome), "outcome");
    // A row has ten columns; name and outcome are written by now, so the reason spans the other
    // eight. Returning here also keeps a failed file, whose sample rate may still be 0, away from
    // the duration's division.
    if (!rendered)
        return text + "<td class=\"reason\" colspan=\"8\">" + escapedHtml(outcome.error) + "</td></tr>\n";

    const RenderReport& report = outcome.report;
    const LoudnessFigures& in = report.inputLoudness;
    const LoudnessFigures& out = report.outputLoudness;
    char duration[32];
    std::snprintf(duration, sizeof(duration), "%.2f s", static_cast<double>(report.frames) / outcome.sampleRate);
    // Silence has no finite loudness, and a difference with it would be infinite or not a number.
    // The cell is then left empty but still written, or the later columns would shift.
    const bool bothMeasured = std::isfinite(in.integratedLufs) && std::isfinite(out.integratedLufs);
    const bool dry = report.frames > 0 && report.outputIsDry;
    text += cell(duration) + cell(tenthsText(in.integratedLufs) + kArrow + tenthsText(out.integratedLufs)) +
            cell(bothMeasured ? changeText(out.integratedLufs - in.integratedLufs) : std::string()) +
            cell(tenthsText(in.rangeLu) + kArrow + tenthsText(out.rangeLu)) +
            cell(tenthsText(in.truePeakDbtp) + kArrow + tenthsText(out.truePeakDbtp)) +
            cell(decibelsText(peakDb(report.inputPeak)) + kArrow + decibelsText(peakDb(report.outputPeak)));
    // Two columns wide, in place of both control cells: reductions that never reached the output
    // would mislead.
    if (dry)
        return text + "<td colspan=\"2\">none: the output is the dry input</td></tr>\n";
    return text + cell(control(report.peakReductionDb, report.peakWorkingFrames, report.frames)) +
           cell(control(report.lowReductionDb, report.lowWorkingFrames, report.frames)) + "</tr>\n";
}

// Reuses the text summary so the page and the batch give the same counts, without the program name
// in front and the line end behind. If the prefix there changes, change it here too, or it will
// show on the page.
std::string summary(const BatchTally& tally)
{
    std::string line = batchSummary(tally);
    const std::string prefix = "hestran-render: ";
    if (line.compare(0, prefix.size(), prefix) == 0)
        line.erase(0, prefix.size());
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

} // namespace

std::string reportPage(const std::vector<FileRecord>& records, const BatchTally& tally, const PageHeading& heading)
{
    // The version is joined to the literals around it at compile time, so the macro must expand to
    // a string literal.
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"generator\" content=\"hestran-render " HESTRAN_VERSION_TEXT "\">"
                       "<title>hestran-render report</title><style>";
    // The class names in this style are the ones row(), plot() and curve() write; rename them
    // together.
    page += kStyle;
    page += "</style></head><body>\n<h1>hestran-render report</h1>\n<p class=\"settings\">" +
            escapedHtml(heading.settings) + "</p>\n<p class=\"summary\">" + escapedHtml(summary(tally)) +
            (heading.dryRun ? " (dry run: no file was written)" : "") + "</p>\n";
    page += "<table><thead><tr><th>File</th><th>Outcome</th><th>Duration</th><th>Loudness, LUFS</th>"
            "<th>Change, LU</th><th>Loudness range, LU</th><th>True peak, dBTP</th><th>Sample peak, dBFS</th>"
            "<th>Peak control</th><th>Low-end control</th></tr></thead><tbody>\n";
    // Every record gets a row, but only rendered ones get charts further down, so row() leaves the
    // others without a link.
    for (size_t i = 0; i < records.size(); ++i)
        page += row(records[i], i + 1);
    page += "</tbody></table>\n<p>Loudness (integrated), loudness range and true peak to EBU R 128; each figure is "
            "input" + std::string(kArrow) + "output. The controls give their largest reduction and the share of the "
            "time they were working.</p>\n";
    // Unrendered records are passed over without renumbering the rest, which keeps i + 1 equal to
    // the index row() was given.
    for (size_t i = 0; i < records.size(); ++i)
    {
        const FileRecord& record = records[i];
        if (record.outcome.kind != FileOutcome::Kind::Rendered)
            continue;
        page += "<section id=\"file-" + std::to_string(i + 1) + "\"><h2>" + escapedHtml(nameOf(record.job)) + "</h2>" +
                fileCharts(record.outcome.report.series) + "</section>\n";
    }
    return page + "</body></html>\n";
}

} // namespace quorvel::render
