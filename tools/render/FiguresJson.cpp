/*
 * Builds the JSON report by joining strings, from the header through one record per file to the
 * run's tally. Each record starts with the paths and the outcome, and only a rendered file goes on
 * to loudness, control figures and curves. Floating-point figures pass through number or curve,
 * which write null where there is nothing to show, and paths and reasons pass through quoted, so
 * odd values cannot break the syntax.
 */
#include "tools/render/FiguresJson.hpp"

#include "plugin/Identity.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace quorvel::render {

namespace {

// The shortest text that reads back as the same double, so a script sees exactly the
// figure the renderer rounded for its lines; null where there is no figure.
std::string number(const double value)
{
    // JSON has no spelling for infinity or NaN; to_chars would write "inf" or "nan", which a
    // parser rejects.
    if (!std::isfinite(value))
        return "null";
    char text[32];
    // to_chars ignores the locale, so the decimal separator stays a point. It writes no
    // terminating zero, which is why the string is built up to result.ptr. The shortest form of a
    // double takes at most 24 characters, so 32 are enough.
    const auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        // Where plain char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a
        // control character in the comparison with 0x20.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        }
        else
            out += c;  // file names pass through as their bytes (UTF-8 on this system)
    }
    return out + "\"";
}

const char* outcomeName(const FileOutcome::Kind kind)
{
    // Without a default case, a compiler that warns about unhandled enumerators points here when a
    // kind is added.
    switch (kind)
    {
    case FileOutcome::Kind::Rendered:
        return "rendered";
    case FileOutcome::Kind::Failed:
        return "failed";
    case FileOutcome::Kind::Skipped:
        break;
    }
    return "skipped";
}

std::string sideFigures(const LoudnessFigures& loudness, const float samplePeak)
{
    // The sample peak is converted by peakDb to match its dBFS key; the other three figures go in
    // as they are.
    return "{\"integrated_lufs\": " + number(loudness.integratedLufs) +
           ", \"loudness_range_lu\": " + number(loudness.rangeLu) +
           ", \"true_peak_dbtp\": " + number(loudness.truePeakDbtp) +
           ", \"sample_peak_dbfs\": " + number(peakDb(samplePeak)) + "}";
}

std::string controlFigures(const float largestDb, const uint64_t workingFrames, const uint64_t frames)
{
    return "{\"largest_reduction_db\": " + number(static_cast<double>(largestDb)) +
           ", \"working_share\": " + number(workingShare(workingFrames, frames)) + "}";
}

// A curve to a tenth of a dB, as the page draws it: "-14.3", "-14", null where silent.
std::string curve(const std::vector<float>& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text += ',';
        const std::optional<int> tenths = seriesTenths(values[i]);
        if (!tenths)
        {
            text += "null";
            continue;
        }
        // Sign and digits are written apart because integer division drops the sign of small
        // values: -3 / 10 is 0, yet the text must be "-0.3". In the same way -143 gives "-14.3",
        // and -140 gives "-14" without a decimal.
        const int magnitude = *tenths < 0 ? -*tenths : *tenths;
        text += (*tenths < 0 ? "-" : "") + std::to_string(magnitude / 10);
        if (magnitude % 10 != 0)
            text += "." + std::to_string(magnitude % 10);
    }
    return text + "]";
}

std::string seriesFigures(const TimeSeries& series)
{
    return "{\"step_s\": " + number(series.stepSeconds) +
           ",\n      \"input_short_term_lufs\": " + curve(series.inputShortTermLufs) +
           ",\n      \"output_short_term_lufs\": " + curve(series.outputShortTermLufs) +
           ",\n      \"peak_reduction_db\": " + curve(series.peakReductionDb) +
           ",\n      \"low_end_reduction_db\": " + curve(series.lowReductionDb) + "}";
}

std::string fileRecord(const FileRecord& record)
{
    const FileJob& job = record.job;
    const FileOutcome& outcome = record.outcome;
    // An empty input path, as the demo has, becomes null instead of an empty string.
    std::string text = "    {\"input\": " + (job.inputPath.empty() ? std::string("null") : quoted(job.inputPath)) +
                       ", \"output\": " + quoted(job.outputPath) +
                       ", \"outcome\": \"" + outcomeName(outcome.kind) + "\"";
    // A failed or skipped file's record ends with its reason and has none of the keys below, so a
    // reader has to look at the outcome before asking for figures.
    if (outcome.kind != FileOutcome::Kind::Rendered)
        return text + ", \"reason\": " + quoted(outcome.error) + "}";

    const RenderReport& report = outcome.report;
    // With no frames the output is reported as not dry, whatever the flag holds.
    const bool dry = report.frames > 0 && report.outputIsDry;
    // If one side is silent (minus infinity) the difference is infinite, and if both are it is
    // NaN; number turns either into null.
    const double change = report.outputLoudness.integratedLufs - report.inputLoudness.integratedLufs;
    // The duration is divided as double, so 72000 frames at 48000 Hz give 1.5 and not 1.
    text += ", \"written\": " + std::string(outcome.written ? "true" : "false") +
            ",\n     \"sample_rate_hz\": " + std::to_string(outcome.sampleRate) +
            ", \"channels\": " + std::to_string(outcome.channels) +
            ", \"frames\": " + std::to_string(report.frames) +
            ", \"duration_s\": " + number(static_cast<double>(report.frames) / outcome.sampleRate) +
            ",\n     \"input_figures\": " + sideFigures(report.inputLoudness, report.inputPeak) +
            ",\n     \"output_figures\": " + sideFigures(report.outputLoudness, report.outputPeak) +
            ",\n     \"loudness_change_lu\": " + number(change) +
            ", \"non_finite_samples\": " + std::to_string(report.nonFiniteSamples) +
            ", \"overloaded_samples\": " + std::to_string(report.overloadedSamples) +
            ", \"output_is_dry\": " + (dry ? "true" : "false") +
            ",\n     \"peak_control\": " +
            controlFigures(report.peakReductionDb, report.peakWorkingFrames, report.frames) +
            ",\n     \"low_end_control\": " +
            controlFigures(report.lowReductionDb, report.lowWorkingFrames, report.frames) +
            ",\n     \"series\": " + seriesFigures(report.series) + "}";
    return text;
}

} // namespace

std::string figuresJson(const std::vector<FileRecord>& records, const BatchTally& tally, const bool dryRun)
{
    // The version text goes in without quoted, so it must hold no quote or backslash.
    std::string text = "{\"report\": \"hestran-render\", \"report_version\": 2, \"renderer_version\": \"" +
                       std::string(HESTRAN_VERSION_TEXT) + "\", \"dry_run\": " + (dryRun ? "true" : "false") +
                       ",\n  \"files\": [\n";
    // JSON allows no comma after the last element, so the last record gets only the newline.
    for (size_t i = 0; i < records.size(); ++i)
        text += fileRecord(records[i]) + (i + 1 < records.size() ? ",\n" : "\n");
    // The tally is written as passed in; it is not counted again from the records.
    text += "  ],\n  \"summary\": {\"rendered\": " + std::to_string(tally.rendered) +
            ", \"failed\": " + std::to_string(tally.failed) + ", \"skipped\": " + std::to_string(tally.skipped) +
            ", \"audio_s\": " + number(tally.audioSeconds) + ", \"wall_s\": " + number(tally.wallSeconds) + "}\n}\n";
    return text;
}

} // namespace quorvel::render
