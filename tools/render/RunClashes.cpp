/*
 * Works out where each output path really lands, then compares that landing with the paths the run
 * reads and with the other outputs. findClash resolves every output once before comparing and
 * stops at the first conflict, which the two helpers put into words; findReportClash makes the
 * same comparisons for the single report path. An empty string means no conflict was found, and
 * nothing here writes to a file.
 */
#include "tools/render/RunClashes.hpp"

#include "tools/render/OutputLanding.hpp"

namespace quorvel::render {

namespace {

constexpr const char* kRefusing = "; refusing to overwrite it";

// The output of job `own` against something the run reads: its own input, another
// job's input, or the preset.
std::string inputClash(const FileJob& job, const OutputLanding& landing, const std::string& readPath,
                       const char* const role)
{
    const std::string how = landing.isLink ? " is a link to " : " is the same file as ";
    if (readPath == job.inputPath)
    {
        // With no link and identical text, naming the path once is enough. An output ./a.wav
        // clashing with the input a.wav differs as text, so it takes the longer message that shows
        // both spellings.
        if (!landing.isLink && job.outputPath == job.inputPath)
            return "the output " + job.outputPath + " is the input file" + kRefusing;
        return "the output " + job.outputPath + how + readPath + ", which is the input file" + kRefusing;
    }
    // The only use of role, which is why findClash can pass an empty one for a job's own input.
    return job.outputPath + how + readPath + ", which is " + role + " of this run" + kRefusing;
}

std::string outputClash(const FileJob& earlier, const OutputLanding& earlierLanding, const FileJob& later,
                        const OutputLanding& laterLanding)
{
    // When just one of the two is a link, the message names the link first and the plain path as
    // its target, so the user sees which name to change. The mirrored case follows.
    if (earlierLanding.isLink && !laterLanding.isLink)
        return earlier.outputPath + " is a link to " + later.outputPath + ", which is also the output of " +
               later.inputPath + ": one render would be lost";
    if (laterLanding.isLink && !earlierLanding.isLink)
        return later.outputPath + " is a link to " + earlier.outputPath + ", which is also the output of " +
               earlier.inputPath + ": one render would be lost";
    // Here both are links or neither is, so testing the earlier one settles the wording for the
    // pair.
    const std::string how = earlierLanding.isLink ? " both lead to " + earlierLanding.path : " are the same file";
    return "the outputs " + earlier.outputPath + " and " + later.outputPath + how + ": the renders of " +
           earlier.inputPath + " and " + later.inputPath + " would land on one file";
}

} // namespace

std::string findClash(const std::vector<FileJob>& jobs, const std::string& presetPath)
{
    // Both vectors share the index of jobs; landings[j] may be read only where found[j] is true.
    std::vector<OutputLanding> landings(jobs.size());
    std::vector<bool> found(jobs.size(), false);
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        // An output whose links cannot be followed is reported by its own render.
        std::string ignored;
        found[j] = findLanding(jobs[j].outputPath, landings[j], ignored);
    }

    for (size_t j = 0; j < jobs.size(); ++j)
    {
        if (!found[j])
            continue;
        const FileJob& job = jobs[j];
        // Its own input first, so a single render says "the input file".
        if (!job.inputPath.empty() && landsOn(landings[j], job.inputPath))
            return inputClash(job, landings[j], job.inputPath, "");
        // This loop meets the job itself again, harmlessly, since its own input was ruled out just
        // above. An empty input path, as main gives for the demo, names no file and is passed
        // over.
        for (const FileJob& other : jobs)
        {
            if (!other.inputPath.empty() && landsOn(landings[j], other.inputPath))
                return inputClash(job, landings[j], other.inputPath, "an input");
        }
        if (!presetPath.empty() && landsOn(landings[j], presetPath))
            return inputClash(job, landings[j], presetPath, "the preset");
        // Looking only at earlier jobs compares each pair once and keeps the message in job order:
        // with three jobs the pairs are 0-1, 0-2 and 1-2.
        for (size_t k = 0; k < j; ++k)
        {
            if (found[k] && sameLanding(landings[k], landings[j]))
                return outputClash(jobs[k], landings[k], jobs[j], landings[j]);
        }
    }
    return {};
}

std::string findReportClash(const std::vector<FileJob>& jobs, const std::string& presetPath,
                            const std::string& reportPath, const bool outputsWritten)
{
    OutputLanding report;
    std::string ignored;
    // A report whose links cannot be followed fails when it is written, saying why.
    if (!findLanding(reportPath, report, ignored))
        return {};
    const std::string how = report.isLink ? " is a link to " : " is the same file as ";
    const std::string refused = "the report " + reportPath;
    for (const FileJob& job : jobs)
    {
        if (!job.inputPath.empty() && landsOn(report, job.inputPath))
            return refused + how + job.inputPath + ", which is an input of this run" + kRefusing;
        OutputLanding output;
        // outputsWritten is tested first, so a dry run does not resolve the outputs at all. An
        // output that cannot be resolved is not compared.
        if (outputsWritten && findLanding(job.outputPath, output, ignored) && sameLanding(report, output))
            return refused + how + job.outputPath + ", which is an output of this run" + kRefusing;
    }
    if (!presetPath.empty() && landsOn(report, presetPath))
        return refused + how + presetPath + ", which is the preset of this run" + kRefusing;
    return {};
}

} // namespace quorvel::render
