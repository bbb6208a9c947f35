/*
 * Words the results of a run as text and returns it without printing. reportLines() gives one file
 * a block of lines, batchLine() puts the same figures on a single line, and batchSummary() closes
 * a batch with its counts and times. The two file reports share the helpers above them, so a
 * figure reads the same in both. For a dry output both stop before the output peak and the control
 * reductions, as those reductions did not reach the output.
 */
#include "tools/render/ReportText.hpp"

#include "tools/render/FigureText.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace quorvel::render {

namespace {

std::string samples(const uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " sample" : " samples");
}

// What a dry output is, with the control that made it so. Without one (a silent file) the
// processing ran and happened to give the input back.
std::string dryOutput(const RenderReport& report)
{
    // Bypass is tested first, so it is the reason named when the mix is at zero as well.
    if (report.bypassOn)
        return "the dry input (bypass on)";
    if (report.mixAtZero)
        return "the dry input (mix 0 %)";
    return "the same as the input, sample for sample";
}

// The frame count is checked too, so a file with no frames is not reported as dry.
bool isDry(const FileOutcome& outcome)
{
    return outcome.report.frames > 0 && outcome.report.outputIsDry;
}

// "-14.6 -> -19.8 LUFS (-5.2 LU)"; no change is given where either side is silent.
std::string loudnessChange(const RenderReport& report)
{
    const double before = report.inputLoudness.integratedLufs;
    const double after = report.outputLoudness.integratedLufs;
    std::string text = tenthsText(before) + " -> " + tenthsText(after) + " LUFS";
    if (std::isfinite(before) && std::isfinite(after))
        text += " (" + changeText(after - before) + " LU)";
    return text;
}

std::string rangeChange(const RenderReport& report)
{
    return tenthsText(report.inputLoudness.rangeLu) + " -> " + tenthsText(report.outputLoudness.rangeLu) + " LU";
}

std::string truePeakChange(const RenderReport& report)
{
    return tenthsText(report.inputLoudness.truePeakDbtp) + " -> " + tenthsText(report.outputLoudness.truePeakDbtp) + " dBTP";
}

// Taken from the constant, so the reports follow if the limit changes.
std::string limitText()
{
    return decibelsText(peakDb(kInputLimit)) + " dBFS";
}

} // namespace

// For rendered outcomes only: the kind is not checked, and a failed one would show its report's
// figures as if they were real.
std::string reportLines(const FileJob& job, const FileOutcome& outcome)
{
    const RenderReport& report = outcome.report;
    std::string lines = "hestran-render: " + describeRender(job, outcome) + "\n";
    char line[200];
    // The width of 7 lines these figures up with the %7.2f ones below.
    std::snprintf(line, sizeof(line), "  input peak       %7s dBFS\n", decibelsText(peakDb(report.inputPeak)).c_str());
    lines += line;
    // This line and the next appear only when such samples were found, so an ordinary file's
    // report stays short.
    if (report.nonFiniteSamples > 0)
        lines += "  not finite       " + samples(report.nonFiniteSamples) +
                 " of the input (NaN or infinity), processed as silence\n";
    if (report.overloadedSamples > 0)
        lines += "  beyond limit     " + samples(report.overloadedSamples) + " of the input above " + limitText() +
                 ", processed at " + limitText() + "\n";
    lines += "  loudness         " + loudnessChange(report) + "\n";
    lines += "  loudness range   " + rangeChange(report) + "\n";
    lines += "  true peak        " + truePeakChange(report) + "\n";
    if (isDry(outcome))
    {
        lines += "  output           " + dryOutput(report) + ": no reduction reached it\n";
        return lines;
    }
    // The fixed wording and the padded figures take about 156 of the 200 bytes. snprintf cuts what
    // does not fit, so longer wording needs a larger buffer.
    std::snprintf(line, sizeof(line),
                  "  output peak      %7s dBFS\n"
                  "  peak control     %7.2f dB reduction, working %s of the time\n"
                  "  low-end control  %7.2f dB reduction, working %s of the time\n",
                  decibelsText(peakDb(report.outputPeak)).c_str(), static_cast<double>(report.peakReductionDb),
                  percentText(report.peakWorkingFrames, report.frames).c_str(),
                  static_cast<double>(report.lowReductionDb), percentText(report.lowWorkingFrames, report.frames).c_str());
    return lines + line;
}

std::string batchLine(const FileJob& job, const FileOutcome& outcome)
{
    const std::string files = job.inputPath + " -> " + job.outputPath;
    // Failed and skipped files return before the report is read, since their outcome's error is
    // all there is to tell.
    if (outcome.kind == FileOutcome::Kind::Failed)
        return "hestran-render: " + files + " FAILED: " + outcome.error + "\n";
    if (outcome.kind == FileOutcome::Kind::Skipped)
        return "hestran-render: " + files + " skipped: " + outcome.error + "\n";

    const RenderReport& report = outcome.report;
    // Paths are joined as strings, and only the figures further down go through a fixed buffer, so
    // a long path is not cut.
    std::string line = "hestran-render: " + describeRender(job, outcome) + ": input peak " +
                       decibelsText(peakDb(report.inputPeak)) + " dBFS";
    if (report.nonFiniteSamples > 0)
        line += " (" + samples(report.nonFiniteSamples) + " not finite, processed as silence)";
    if (report.overloadedSamples > 0)
        line += " (" + samples(report.overloadedSamples) + " above " + limitText() + ", processed at it)";
    line += ", loudness " + loudnessChange(report) + ", loudness range " + rangeChange(report) + ", true peak " +
            truePeakChange(report);
    if (isDry(outcome))
        return line + ", output " + dryOutput(report) + "\n";
    char numbers[200];
    std::snprintf(numbers, sizeof(numbers),
                  ", output peak %s dBFS, peak control %.2f dB (%s of the time), low-end control %.2f dB (%s of the time)\n",
                  decibelsText(peakDb(report.outputPeak)).c_str(), static_cast<double>(report.peakReductionDb),
                  percentText(report.peakWorkingFrames, report.frames).c_str(), static_cast<double>(report.lowReductionDb),
                  percentText(report.lowWorkingFrames, report.frames).c_str());
    return line + numbers;
}

std::string batchSummary(const BatchTally& tally)
{
    const size_t files = tally.rendered + tally.failed + tally.skipped;
    // Counted in tenths first, so 59.96 s shows as "1 min 0.0 s", not "60.0 s".
    const long long tenths = std::llround(tally.audioSeconds * 10.0);
    char audio[48];
    // The tenths are whole by now, so the seconds part is at most 59.9: 125.34 s is 1253 tenths, 2
    // min and 53 tenths left, shown as "2 min 5.3 s".
    if (tenths >= 600)
        std::snprintf(audio, sizeof(audio), "%lld min %.1f s", tenths / 600, static_cast<double>(tenths % 600) / 10.0);
    else
        std::snprintf(audio, sizeof(audio), "%.1f s", static_cast<double>(tenths) / 10.0);
    char text[200];
    // The report page removes the "hestran-render: " in front and the line end, so keep its
    // summary() in step with this wording.
    std::snprintf(text, sizeof(text), "hestran-render: %zu of %zu %s rendered, %zu failed, %zu skipped; %s of audio in %.1f s\n",
                  tally.rendered, files, files == 1 ? "file" : "files", tally.failed, tally.skipped, audio,
                  tally.wallSeconds);
    return text;
}

} // namespace quorvel::render
