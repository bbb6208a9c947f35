#include "state/StateBlock.hpp"

#include "state/NumberText.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quorvel {

namespace {

constexpr char kProgramKey[] = "__dpf_program__";
constexpr char kStateBegin[] = "__dpf_state_begin__";
constexpr char kStateEnd[] = "__dpf_state_end__";
constexpr char kParametersBegin[] = "__dpf_parameters_begin__";
constexpr char kParametersEnd[] = "__dpf_parameters_end__";
constexpr unsigned char kTerminator = 0xFE;

// Hosts read in pieces of this size at most; blocks written by other builds of the kit rely
// on nothing larger.
constexpr int32_t kReadPieceSize = 511;
// Longest text the reader keeps, NUL excluded: a key, and a value it reads (a program number
// or a control's value). The longest this format writes is the parameters marker (24 bytes);
// a kept text beyond this is a damaged block, not a reason to grow memory. Texts the reader
// ignores (a key this long, which can be no marker and no symbol, state-key values, values of
// unknown keys) are passed over at any length without being stored.
constexpr size_t kMaxTextLength = 255;
// A written block is 164 bytes with the defaults; every value text at its longest and the
// largest program number stay far below this.
constexpr size_t kBlockCapacity = 1024;

StateResult internalError()
{
    StateResult result;
    result.kind = StateResult::kInternalError;
    return result;
}

StateResult streamError(int32_t code)
{
    StateResult result;
    result.kind = StateResult::kStreamError;
    result.streamCode = code;
    return result;
}

// The one place where reading reports a problem, as the kit's error log would: a short line
// on the standard error stream. Nothing here runs on the audio thread.
void reportStateProblem(const char* what, const char* text)
{
    std::fprintf(stderr, "Quorvel Hestran: saved state: %s \"%.40s\"\n", what, text);
}

// The block under construction, in a fixed buffer.
class BlockBuilder
{
public:
    bool addString(const char* text, size_t length)
    {
        if (length + 1 > kBlockCapacity - fLength)
            return false;
        std::memcpy(fBytes + fLength, text, length + 1);   // with its NUL
        fLength += length + 1;
        return true;
    }

    bool addString(const char* text) { return addString(text, std::strlen(text)); }

    bool addByte(unsigned char byte)
    {
        if (fLength == kBlockCapacity)
            return false;
        fBytes[fLength++] = static_cast<char>(byte);
        return true;
    }

    const char* bytes() const { return fBytes; }
    size_t length() const { return fLength; }

private:
    char fBytes[kBlockCapacity];
    size_t fLength = 0;
};

bool buildBlock(BlockBuilder& block, uint32_t program, const StateReceiver& values)
{
    char number[kStateValueTextCapacity];
    size_t length = formatProgramText(program, number, sizeof(number));
    bool fits = length != 0 && block.addString(kProgramKey) && block.addString(number, length)
                && block.addString(kParametersBegin);
    for (uint32_t index = 0; fits && index < kControlCount; ++index)
    {
        length = formatStateValueText(values.getParameterValue(index), number, sizeof(number));
        fits = length != 0 && block.addString(kParamSpecs[index].symbol)
               && block.addString(number, length);
    }
    return fits && block.addString(kParametersEnd) && block.addByte(kTerminator) && block.addByte(0);
}

enum class Section { kInitial, kNeutral, kStateKeys, kParameters, kAfterParameters };

// A control value as this plug-in writes it (printf's "%.12g"): an optional minus, digits
// with an optional point, an optional exponent, and nothing else.
bool isPlainNumberText(const char* text)
{
    const char* p = text;
    if (*p == '-')
        ++p;
    size_t digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++digits;
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p)
            ++digits;
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!(*p >= '0' && *p <= '9'))
            return false;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    return *p == '\0';
}

// A program number as this plug-in writes it ("%u"): digits only.
bool isPlainProgramText(const char* text)
{
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (!(*text >= '0' && *text <= '9'))
            return false;
    return true;
}

// Splits the bytes into strings and notes what each pair means, as soon as its value is
// complete; pieces may end anywhere, inside a string or between key and value. Nothing
// reaches the receiver until the reading is over (applyTo), so that a reading that must
// change nothing never has to undo anything.
class BlockParser
{
public:
    enum class Step { kMore, kDone, kFailed };

    BlockParser(StateReading reading, StateReadReport& report)
        : fWellFormedOnly(reading == StateReading::kWellFormedOnly), fReport(report)
    {
    }

    Step feed(const unsigned char* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const unsigned char byte = bytes[i];
            if (fStringBytes == 0 && byte == kTerminator)
                return terminatorAllowed() ? Step::kDone : Step::kFailed;
            if (byte != 0)
            {
                ++fStringBytes;
                if (fPassingOver || (fHaveKey && !fKeepValue))
                    continue;
                if (fLength == kMaxTextLength)
                {
                    if (fHaveKey)
                        return Step::kFailed;   // a value the reader needs, cut off
                    fPassingOver = true;        // a key no marker or symbol is this long
                    continue;
                }
                fText[fLength++] = static_cast<char>(byte);
                continue;
            }
            fText[fLength] = '\0';
            const bool handled = fHaveKey ? handlePair() : fPassingOver ? ignoreKey() : handleKey();
            fLength = 0;
            fStringBytes = 0;
            fPassingOver = false;
            if (!handled)
                return Step::kFailed;
        }
        return Step::kMore;
    }

    // The program first (its load sets every control), then each control's last finite
    // value: the same end state as applying the pairs in the order of the text.
    void applyTo(StateReceiver& receiver, uint32_t& currentProgram) const
    {
        if (fReport.programSeen)
            currentProgram = fReport.program;
        if (fReport.programLoaded)
            receiver.loadProgram(fReport.program);
        for (uint32_t index = 0; index < kControlCount; ++index)
            if (fValueFound[index])
                receiver.setParameterValue(index, fValue[index]);
    }

private:
    // A well-formed block ends after its parameters section; a lenient reading takes the
    // terminator in any section, so a missing section end is accepted.
    bool terminatorAllowed() const
    {
        return !fWellFormedOnly || (fSection == Section::kAfterParameters && !fHaveKey);
    }

    // Where a well-formed block may hold a pair other than the program's: in a state-key
    // section and in the parameters section.
    bool pairAllowedHere() const
    {
        return !fWellFormedOnly || fSection == Section::kStateKeys || fSection == Section::kParameters;
    }

    // A string where a key is expected: a section marker, or the key of the next pair.
    bool handleKey()
    {
        if (std::strcmp(fText, kStateBegin) == 0)
            return enter(Section::kStateKeys, fSection == Section::kInitial || fSection == Section::kNeutral);
        if (std::strcmp(fText, kStateEnd) == 0)
            return enter(Section::kNeutral, fSection == Section::kStateKeys);
        if (std::strcmp(fText, kParametersBegin) == 0)
            return enter(Section::kParameters, fSection == Section::kInitial || fSection == Section::kNeutral);
        if (std::strcmp(fText, kParametersEnd) == 0)
            return enter(Section::kAfterParameters, fSection == Section::kParameters);
        const bool programKey = std::strcmp(fText, kProgramKey) == 0;
        if (!programKey && !pairAllowedHere())
            return false;
        std::memcpy(fKey, fText, fLength + 1);
        fHaveKey = true;
        fKeepValue = valueIsRead();
        return true;
    }

    // A key too long to be anything this reader knows: its pair is ignored.
    bool ignoreKey()
    {
        if (!pairAllowedHere())
            return false;
        fKey[0] = '\0';
        fHaveKey = true;
        fKeepValue = false;
        return true;
    }

    // Whether the value after fKey is read, and so kept: the program pair's (wherever it
    // stands: out of place it fails the reading) and a control's in the parameters section.
    bool valueIsRead() const
    {
        if (std::strcmp(fKey, kProgramKey) == 0)
            return true;
        return fSection == Section::kParameters && controlIndexOf(fKey) < kControlCount;
    }

    static uint32_t controlIndexOf(const char* symbol)
    {
        uint32_t index = 0;
        while (index < kControlCount && std::strcmp(symbol, kParamSpecs[index].symbol) != 0)
            ++index;
        return index;
    }

    bool enter(Section section, bool allowed)
    {
        // A well-formed block names its program before any section.
        if (fWellFormedOnly && fSection == Section::kInitial)
            allowed = false;
        if (allowed)
            fSection = section;
        return allowed;
    }

    // fKey holds the key, fText its value.
    bool handlePair()
    {
        fHaveKey = false;
        if (std::strcmp(fKey, kProgramKey) == 0)
            return handleProgram();
        // State keys, pairs outside any section, meters and unknown symbols mean nothing to
        // this plug-in: their values were passed over.
        if (!fKeepValue)
            return true;
        const uint32_t index = controlIndexOf(fKey);
        const ParsedValue parsed = parseStateValueText(fText);
        if (fWellFormedOnly && (!parsed.finite || !isPlainNumberText(fText)))
            return false;
        fReport.valueSeen[index] = true;
        fReport.valueRead[index] = parsed.value;
        // The receiver ignores values that are not finite too; keeping them from it here
        // means a value beyond the float range never turns into an infinity on the way, and
        // an earlier finite value of the same control still stands.
        if (parsed.finite)
        {
            fValueFound[index] = true;
            fValue[index] = parsed.value;
        }
        return true;
    }

    bool handleProgram()
    {
        if (fSection != Section::kInitial)
            return false;
        if (fWellFormedOnly && !isPlainProgramText(fText))
            return false;
        fSection = Section::kNeutral;
        const ParsedProgram parsed = parseProgramText(fText);
        if (parsed.kind == ParsedProgram::kNegative)
        {
            reportStateProblem("negative program number skipped:", fText);
            return true;
        }
        if (parsed.kind == ParsedProgram::kOutOfRange)
        {
            reportStateProblem("program number beyond 32 bits skipped:", fText);
            return !fWellFormedOnly;
        }
        fReport.programSeen = true;
        fReport.program = parsed.value;
        if (parsed.value < kProgramCount)
            fReport.programLoaded = true;
        else
            reportStateProblem("no factory program has the number", fText);
        return true;
    }

    const bool fWellFormedOnly;
    StateReadReport& fReport;
    Section fSection = Section::kInitial;
    char fText[kMaxTextLength + 1];
    size_t fLength = 0;
    char fKey[kMaxTextLength + 1];
    bool fHaveKey = false;
    bool fKeepValue = false;     // the value after fKey is read (else passed over)
    bool fPassingOver = false;   // the string under way is not stored
    size_t fStringBytes = 0;     // bytes of the string under way, stored or not
    bool fValueFound[kControlCount] = {};   // a finite value was read for the control
    float fValue[kControlCount] = {};       // the last such value
};

enum class ReadEnd { kTerminator, kFailed, kTooLong };

struct ReadOutcome
{
    StateResult result;
    ReadEnd end = ReadEnd::kTerminator;
};

ReadOutcome failedRead(StateResult result, ReadEnd end = ReadEnd::kFailed)
{
    return {result, end};
}

ReadOutcome readBlock(StateStream& stream, BlockParser& parser)
{
    unsigned char piece[kReadPieceSize];
    uint32_t total = 0;
    for (;;)
    {
        if (total == kLongestStateBlock)
        {
            std::fprintf(stderr, "Quorvel Hestran: saved state: no end within %u bytes; nothing applied\n",
                         kLongestStateBlock);
            return failedRead(internalError(), ReadEnd::kTooLong);
        }
        const int32_t asked = static_cast<int32_t>(std::min<uint32_t>(kReadPieceSize, kLongestStateBlock - total));
        int32_t done = 0;
        const int32_t code = stream.read(piece, asked, &done);
        if (code != 0)
            return failedRead(streamError(code));
        // No bytes before the terminator is a cut-off block; a count outside what was asked
        // for is a broken stream, and trusting it would read past the piece.
        if (done <= 0 || done > asked)
            return failedRead(internalError());
        total += static_cast<uint32_t>(done);
        switch (parser.feed(piece, static_cast<size_t>(done)))
        {
        case BlockParser::Step::kDone:
            return {StateResult(), ReadEnd::kTerminator};
        case BlockParser::Step::kFailed:
            return failedRead(internalError());
        case BlockParser::Step::kMore:
            break;
        }
    }
}

} // namespace

StateResult writeStateBlock(StateStream& stream, uint32_t program, const StateReceiver& values)
{
    BlockBuilder block;
    if (!buildBlock(block, program, values))
        return internalError();

    const char* next = block.bytes();
    size_t remaining = block.length();
    while (remaining > 0)
    {
        int32_t done = 0;
        const int32_t code = stream.write(next, static_cast<int32_t>(remaining), &done);
        if (code != 0)
            return streamError(code);
        if (done <= 0 || static_cast<size_t>(done) > remaining)
            return internalError();
        next += done;
        remaining -= static_cast<size_t>(done);
    }
    return StateResult();
}

StateResult readStateBlock(StateStream& stream, StateReceiver& receiver, uint32_t& currentProgram,
                           StateReadReport* report, StateReading reading)
{
    StateReadReport localReport;
    StateReadReport& found = report != nullptr ? *report : localReport;
    found = StateReadReport();

    BlockParser parser(reading, found);
    const ReadOutcome outcome = readBlock(stream, parser);
    // A stream that never ends is refused whatever the reading; a well-formed-only reading
    // applies a whole block or nothing.
    const bool applies = outcome.end == ReadEnd::kTerminator
                         || (outcome.end == ReadEnd::kFailed && reading == StateReading::kLenient);
    if (applies)
        parser.applyTo(receiver, currentProgram);
    else
        found = StateReadReport();

    for (uint32_t index = 0; index < kControlCount; ++index)
        found.valueHeld[index] = receiver.getParameterValue(index);
    return outcome.result;
}

} // namespace quorvel
