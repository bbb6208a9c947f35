/*
 * Turns the program's arguments into a CommandLine: an action, a RenderRequest, and notices or an
 * error. The arguments are read once from left to right, each option storing its value in the
 * request and the remaining words being collected as file names. Only after that loop are rules
 * between options checked, so the order in which options are given does not matter to them.
 * Several request fields use an empty string or 0 to mean "not given", which is why the parsers
 * refuse those values. The help text is assembled from three fixed pieces, with lists from the
 * parameter and program tables between them.
 */
#include "tools/render/CommandLine.hpp"

#include "plugin/ParamSpecs.hpp"
#include "tools/render/NumberParsing.hpp"
#include "tools/render/ProgramChoice.hpp"
#include "tools/render/ReportFile.hpp"
#include "tools/render/SettingsText.hpp"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace quorvel::render {

namespace {

// Ends in the middle of the --program entry, because makeUsage() adds the program rows right after
// it. The range "1 to 5" is typed in here and has to follow a change in the number of programs.
constexpr const char* kUsageStart =
    "Usage: hestran-render IN OUT [options]\n"
    "       hestran-render IN... --out-dir DIR [--jobs N] [options]\n"
    "       hestran-render --demo OUT [options]\n"
    "\n"
    "Processes a sound file offline with Quorvel Hestran and writes the result.\n"
    "IN and OUT are WAV, FLAC or AIFF files (.wav, .flac, .aif, .aiff, .aifc), mono or\n"
    "stereo, at any rate from 8000 to 384000 Hz. OUT takes its container from its extension\n"
    "and keeps the input's sample format where the container allows it (otherwise 24-bit\n"
    "for FLAC, 32-bit float for WAV and AIFF). A WAV above 4 GiB is written as RF64; an\n"
    "AIFF that could not hold the result is refused before rendering. The input's text\n"
    "metadata (title, artist, album, comment, date...) goes into OUT where it has room.\n"
    "\n"
    "Options:\n"
    "  --demo OUT             render a built-in synthetic beat (48000 Hz stereo, 8 s)\n"
    "                         instead of reading a file\n"
    "  --program N|NAME       start from a factory program: its number 1 to 5, or any\n"
    "                         part of its name that fits one program (any letter case,\n"
    "                         accents optional; \"808\" and \"bateria\" are names):\n";

// Ends with the --set line so that the control rows follow directly.
constexpr const char* kUsageSettings =
    "  --preset FILE          start from the settings in a .vstpreset file saved by a\n"
    "                         host with this plug-in (not together with --program)\n"
    "  --set SYMBOL=VALUE     set one control; may be repeated:\n";

// Starts by finishing the --set entry, below the control rows. The limits and defaults for --jobs
// and --block, and the 0.1 dB working threshold, are written out by hand here, so a change to
// kMostJobs, kMaxBlockFrames or kWorkingReductionDb needs the same change in this text.
constexpr const char* kUsageEnd =
    "                         Values are plain numbers with a dot as decimal mark;\n"
    "                         values out of range are clamped to the range, and a\n"
    "                         note says so.\n"
    "  --out-dir DIR          render every IN into DIR under its own name, each file\n"
    "                         with its own plug-in instance; a file that fails is\n"
    "                         reported and the others go on. DIR is made when its\n"
    "                         parent folder exists\n"
    "  --jobs N               files rendered at a time with --out-dir, 1 to 64\n"
    "                         (default: one per processor core this process may use,\n"
    "                         within its CPU affinity and its container's CPU limit)\n"
    "  --no-overwrite         leave an output that exists already alone and report it\n"
    "                         as skipped, so a batch run again renders only what is\n"
    "                         missing (without it, a line says what was replaced)\n"
    "  --dry-run              render and report as usual, but write no output file (a\n"
    "                         quick look at a folder before the real run); the checks\n"
    "                         that only matter for writing OUT are left out\n"
    "  --report FILE.json     also write the report's figures as JSON (fields and units:\n"
    "                         README, \"The JSON report\"), written like every output;\n"
    "                         a report that cannot be written makes the exit status 1\n"
    "                         but leaves the rendered files in place\n"
    "  --report FILE.html     the same as one self-contained page: a table of every\n"
    "                         file and charts of each one's loudness and reductions\n"
    "  --block FRAMES         frames per processing block, 1 to 65536 (default 512)\n"
    "  --float                write 32-bit float WAV (OUT must end in .wav)\n"
    "  --glide                apply the program and settings after processing has\n"
    "                         started, as a live host does: the file then glides from\n"
    "                         the defaults to them over the first 25 ms or so\n"
    "  -h, --help             show this text\n"
    "  --version              show the version\n"
    "\n"
    "The program or preset is applied first, then the settings in order, all before\n"
    "processing starts (unless --glide), so the file begins with them in force; a line\n"
    "before the render names the program or preset and the values --set changed. The\n"
    "output is written beside OUT (beside the file it points to, when OUT is a symbolic\n"
    "link), read back, and given its name only when complete; where the file system\n"
    "allows it (ext4, xfs, btrfs, tmpfs) it has no name at all until then, so even a\n"
    "killed render leaves nothing behind. No output may be, or link to, an input, the\n"
    "preset or another output of the run. Only a regular file the user may write is\n"
    "replaced, and only regular files are read: a FIFO, device, socket or folder is\n"
    "refused. At the end a report gives the input's and the output's integrated loudness\n"
    "(LUFS), loudness range (LU) and true peak (dBTP), measured to EBU R 128 by\n"
    "libebur128, their sample peak (dBFS), how many input samples were not finite\n"
    "(processed as silence), and the largest peak-control and low-end reduction (dB) with\n"
    "the share of the time each control was working (a reduction of 0.1 dB or more); a\n"
    "bypassed render (program 5, bypass=1 or mix=0) is reported as the dry input. A\n"
    "batch reports each file as it ends, a failed one marked FAILED, and ends with a line\n"
    "counting the files rendered, failed and skipped, with their audio time and the time\n"
    "taken.\n"
    "\n"
    "Exit status: 0 success (of every file, in a batch), 1 a file could not be read,\n"
    "written or processed, 2 the command line is wrong.\n";

// The program and control lists come from the tables, so the help never disagrees
// with what --program and --set accept.
std::string makeUsage()
{
    std::string usage = kUsageStart;
    // snprintf cuts a row that does not fit, and the cut would take the row's line break with it,
    // so longer names or units may need a larger buffer.
    char line[160];
    for (uint32_t i = 0; i < kProgramCount; ++i)
    {
        // The empty string padded to 27 columns indents the row two places deeper than the option
        // descriptions. Programs are numbered from 1 for the user but from 0 in the tables, so row
        // 0 prints as 1.
        std::snprintf(line, sizeof(line), "%27s%u  %s%s\n", "", i + 1, kProgramNames[i],
                      kFactoryPrograms[i][kParamBypass] > 0.5f ? " (bypassed)" : "");
        usage += line;
    }
    usage += kUsageSettings;
    // Stops at kControlCount because the entries from there on are meters, which --set refuses.
    for (uint32_t i = 0; i < kControlCount; ++i)
    {
        const ParamSpec& spec = kParamSpecs[i];
        // A parameter without a unit gets neither the unit nor the space before it. %g drops
        // trailing zeros, so 100 prints as 100 and 0.5 as 0.5.
        std::snprintf(line, sizeof(line), "%27s%-12s %g to %g%s%s\n", "", spec.symbol,
                      static_cast<double>(spec.minimum), static_cast<double>(spec.maximum),
                      spec.unit[0] != '\0' ? " " : "", spec.unit);
        usage += line;
    }
    return usage + kUsageEnd;
}

// "--name value" or "--name=value"; advances i past what it used.
bool takeValue(const int argc, const char* const* argv, int& i, const char* const name,
               std::string& value, std::string& error)
{
    const std::string_view arg = argv[i];
    const size_t nameLength = std::strlen(name);
    // "--jobs=4" gives "4". "--jobs=" succeeds with an empty value, so callers for which an empty
    // value has a meaning of its own must test for it. The size test comes first so that
    // arg[nameLength] is inside the text.
    if (arg.size() > nameLength && arg.compare(0, nameLength, name) == 0 && arg[nameLength] == '=')
    {
        value = std::string(arg.substr(nameLength + 1));
        return true;
    }
    // The option was the last argument, so nothing is left to take.
    if (i + 1 >= argc)
    {
        error = std::string(name) + " needs a value";
        return false;
    }
    // The next argument is taken whatever it looks like, so a value may begin with a dash. Moving
    // i here keeps the main loop from reading the value again as a file name or option.
    value = argv[++i];
    return true;
}

// Accepts the bare name or the name followed by '=': "--jobs" and "--jobs=4" match "--jobs", while
// "--jobsize" does not. These are the same two forms takeValue() reads, so a change to one needs a
// change to the other.
bool matchesOption(const std::string_view arg, const char* const name)
{
    const size_t nameLength = std::strlen(name);
    return arg == name ||
           (arg.size() > nameLength && arg.compare(0, nameLength, name) == 0 && arg[nameLength] == '=');
}

// A repeated --program is not refused: the last one replaces those before it, though an earlier
// one that does not parse still fails.
bool parseProgram(const std::string& text, RenderRequest& request, std::string& error)
{
    const ProgramChoice choice = chooseProgram(text);
    if (!choice.program)
    {
        error = choice.error;
        return false;
    }
    request.program = choice.program;
    return true;
}

bool parseBlock(const std::string& text, RenderRequest& request, std::string& error)
{
    // The range is tested on the wide number before it is narrowed. Narrowed first, 4294967297
    // would wrap to 1 and be accepted.
    const std::optional<long long> number = parseWholeNumber(text);
    if (!number || *number < 1 || *number > static_cast<long long>(kMaxBlockFrames))
    {
        error = "--block " + text + ": the block size must be a whole number from 1 to " +
                std::to_string(kMaxBlockFrames);
        return false;
    }
    request.blockFrames = static_cast<uint32_t>(*number);
    return true;
}

bool parseJobs(const std::string& text, RenderRequest& request, std::string& error)
{
    const std::optional<long long> number = parseWholeNumber(text);
    // 0 has to be refused, because a jobs field of 0 stands for "not given": the batch then takes
    // its worker count from the usable cores, and the check for --jobs without --out-dir relies on
    // it too.
    if (!number || *number < 1 || *number > static_cast<long long>(kMostJobs))
    {
        error = "--jobs " + text + ": the number of jobs must be a whole number from 1 to " +
                std::to_string(kMostJobs);
        return false;
    }
    request.jobs = static_cast<uint32_t>(*number);
    return true;
}

// Lists the controls without the meters, for the message about an unknown symbol, so it offers
// only names that --set takes.
std::string settableSymbols()
{
    std::string list;
    for (uint32_t i = 0; i < kControlCount; ++i)
    {
        if (i > 0)
            list += ", ";
        list += kParamSpecs[i].symbol;
    }
    return list;
}

bool parseSetting(const std::string& text, RenderRequest& request, std::vector<std::string>& notices,
                  std::string& error)
{
    // Splits at the first '=', so "low=60" becomes "low" and "60", and a further '=' stays in the
    // value.
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
    {
        error = "--set " + text + ": expected SYMBOL=VALUE, for example --set low=60";
        return false;
    }
    const std::string symbol = text.substr(0, equals);
    const std::string valueText = text.substr(equals + 1);

    // Searches the meters as well as the controls, so that a meter's symbol gets a message of its
    // own instead of being called unknown.
    for (uint32_t i = 0; i < kParamCount; ++i)
    {
        if (symbol != kParamSpecs[i].symbol)
            continue;
        // Controls come first in the table and meters after them, so the index alone tells them
        // apart. A new control must be placed before the first meter.
        if (i >= kControlCount)
        {
            error = "--set " + text + ": '" + symbol + "' is a meter and cannot be set";
            return false;
        }
        const std::optional<float> value = parseFiniteNumber(valueText);
        if (!value)
        {
            error = "--set " + text + ": '" + valueText + "' is not a number";
            return false;
        }
        // The value is stored as typed, even when out of range; the notice below only tells the
        // user about the clamping. Entries keep the order of the command line, and a symbol set
        // twice leaves two entries, so applying them in order lets the later one win.
        request.settings.push_back({i, *value});
        const std::string clamped = clampNotice(i, *value);
        if (!clamped.empty())
            notices.push_back(clamped);
        return true;
    }
    error = "--set " + text + ": unknown symbol '" + symbol + "' (known: " + settableSymbols() + ")";
    return false;
}

// Starts from a fresh result, so the request and notices gathered so far are dropped and the
// caller gets only the action and the message.
CommandLine failure(std::string message)
{
    CommandLine result;
    result.action = CommandLine::Action::Fail;
    result.error = std::move(message);
    return result;
}

} // namespace

CommandLine parseCommandLine(const int argc, const char* const* argv)
{
    CommandLine result;
    RenderRequest& request = result.request;
    std::vector<std::string> positional;
    std::string value;
    std::string error;
    bool optionsEnded = false;

    // Begins at 1 because argv[0] is the program's own name. An option that takes its value from
    // the next argument moves i forward inside takeValue().
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        // Decides what is a file name: everything after "--", an empty argument, a lone "-" and
        // anything that does not start with a dash. The empty test must come before arg[0] is
        // read. After "--", a file called "-beat.wav" can be given as it is.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-")
        {
            positional.emplace_back(arg);
            continue;
        }
        if (arg == "--")
            optionsEnded = true;
        else if (arg == "-h" || arg == "--help")
        {
            // Returns at once, so later arguments are not looked at: "--help --jobs 0" shows the
            // help, while "--jobs 0 --help" fails on the jobs value.
            result.action = CommandLine::Action::ShowHelp;
            return result;
        }
        else if (arg == "--version")
        {
            result.action = CommandLine::Action::ShowVersion;
            return result;
        }
        else if (arg == "--float")
            request.floatOutput = true;
        else if (arg == "--glide")
            request.glide = true;
        else if (arg == "--no-overwrite")
            request.noOverwrite = true;
        else if (arg == "--dry-run")
            request.dryRun = true;
        else if (matchesOption(arg, "--report"))
        {
            if (!takeValue(argc, argv, i, "--report", value, error))
                return failure(error);
            if (!request.reportPath.empty())
                return failure("--report given twice");
            // The report's name is checked during parsing, so one that is refused stops the run
            // before any rendering.
            const std::string problem = checkReportName(value);
            if (!problem.empty())
                return failure(problem);
            request.reportPath = value;
        }
        else if (matchesOption(arg, "--demo"))
        {
            if (!takeValue(argc, argv, i, "--demo", value, error))
                return failure(error);
            // Tested through the flag and not the output name, because "--demo=" leaves that name
            // empty. The empty name itself is caught after the loop.
            if (request.demo)
                return failure("--demo given twice");
            request.demo = true;
            request.outputPath = value;
        }
        else if (matchesOption(arg, "--program"))
        {
            if (!takeValue(argc, argv, i, "--program", value, error) ||
                !parseProgram(value, request, error))
                return failure(error);
        }
        else if (matchesOption(arg, "--preset"))
        {
            if (!takeValue(argc, argv, i, "--preset", value, error))
                return failure(error);
            if (!request.presetPath.empty())
                return failure("--preset given twice");
            // An empty path would look the same as no preset at all, so the option would be
            // silently ignored and the checks for a repeat or a clash with --program would miss
            // it.
            if (value.empty())
                return failure("--preset needs a file name");
            request.presetPath = value;
        }
        else if (matchesOption(arg, "--set"))
        {
            // Notices go straight into the result and reach the caller only if the rest of the
            // command line is accepted.
            if (!takeValue(argc, argv, i, "--set", value, error) ||
                !parseSetting(value, request, result.notices, error))
                return failure(error);
        }
        else if (matchesOption(arg, "--out-dir"))
        {
            if (!takeValue(argc, argv, i, "--out-dir", value, error))
                return failure(error);
            if (!request.outDir.empty())
                return failure("--out-dir given twice");
            // An empty folder name stands for "not a batch" in the checks below, and renderBatch()
            // reads the last character of outDir, which needs at least one.
            if (value.empty())
                return failure("--out-dir needs a folder");
            request.outDir = value;
        }
        else if (matchesOption(arg, "--jobs"))
        {
            if (!takeValue(argc, argv, i, "--jobs", value, error) || !parseJobs(value, request, error))
                return failure(error);
        }
        else if (matchesOption(arg, "--block"))
        {
            if (!takeValue(argc, argv, i, "--block", value, error) ||
                !parseBlock(value, request, error))
                return failure(error);
        }
        else
            return failure("unknown option " + std::string(arg));
    }

    // Checked after the loop, so the two options clash whichever comes first.
    if (request.program && !request.presetPath.empty())
        return failure("--program and --preset both choose the starting settings: give one of them");
    if (request.jobs != 0 && request.outDir.empty())
        return failure("--jobs is for a batch: give --out-dir DIR");
    // In a batch every file name is an input: "a.wav b.wav --out-dir out" renders both, where
    // without the option b.wav would be the output. Returning from here skips the single-file
    // checks below, since inputPath and outputPath are not filled in for a batch.
    if (!request.outDir.empty())
    {
        if (request.demo)
            return failure("--demo renders one file: give it OUT, not --out-dir");
        if (positional.empty())
            return failure("--out-dir needs at least one input file");
        request.batchInputs = positional;
        result.action = CommandLine::Action::Render;
        return result;
    }
    // The output name was already stored with --demo, so any loose file name is one too many.
    if (request.demo)
    {
        if (!positional.empty())
            return failure("--demo renders the built-in beat and takes no input file");
    }
    else
    {
        // Exactly two names are needed, input first. One name gives the "expected" message and
        // three give "too many files".
        if (positional.size() != 2)
            return failure(positional.size() < 2 ? "expected an input file and an output file"
                                                 : "too many files: expected IN and OUT");
        request.inputPath = positional[0];
        request.outputPath = positional[1];
    }
    // Catches "--demo=" as well as an empty second file name, both of which get through the checks
    // above.
    if (request.outputPath.empty())
        return failure("the output file name is empty");

    result.action = CommandLine::Action::Render;
    return result;
}

const std::string& usageText()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing more.
    static const std::string usage = makeUsage();
    return usage;
}

} // namespace quorvel::render
