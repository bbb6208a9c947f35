#include "StateBlock.hpp"

#include "NumberText.hpp"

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
// Longest key or value text accepted, NUL excluded. The longest this format writes is the
// parameters marker (24 bytes); a longer text is a damaged block, not a reason to grow memory.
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
    char number[kValueTextCapacity];
    size_t length = formatProgramText(program, number, sizeof(number));
    bool fits = length != 0 && block.addString(kProgramKey) && block.addString(number, length)
                && block.addString(kParametersBegin);
    for (uint32_t index = 0; fits && index < kControlCount; ++index)
    {
        length = formatValueText(values.getParameterValue(index), number, sizeof(number));
        fits = length != 0 && block.addString(kParamSpecs[index].symbol)
               && block.addString(number, length);
    }
    return fits && block.addString(kParametersEnd) && block.addByte(kTerminator) && block.addByte(0);
}

enum class Section { kInitial, kNeutral, kStateKeys, kParameters, kAfterParameters };

// Splits the bytes into strings and applies each pair as soon as its value is complete.
// Pieces may end anywhere, inside a string or between key and value.
class BlockParser
{
public:
    enum class Step { kMore, kDone, kFailed };

    BlockParser(StateReceiver& receiver, uint32_t& currentProgram, StateReadReport& report)
        : fReceiver(receiver), fCurrentProgram(currentProgram), fReport(report)
    {
    }

    Step feed(const unsigned char* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const unsigned char byte = bytes[i];
            if (fLength == 0 && byte == kTerminator)
                return Step::kDone;
            if (byte != 0)
            {
                if (fLength == kMaxTextLength)
                    return Step::kFailed;
                fText[fLength++] = static_cast<char>(byte);
                continue;
            }
            fText[fLength] = '\0';
            const bool handled = fHaveKey ? handlePair() : handleKey();
            fLength = 0;
            if (!handled)
                return Step::kFailed;
        }
        return Step::kMore;
    }

private:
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
        std::memcpy(fKey, fText, fLength + 1);
        fHaveKey = true;
        return true;
    }

    bool enter(Section section, bool allowed)
    {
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
        if (fSection != Section::kParameters)
            return true;   // state keys, and pairs outside any section, mean nothing to this plug-in
        for (uint32_t index = 0; index < kControlCount; ++index)
        {
            if (std::strcmp(fKey, kParamSpecs[index].symbol) != 0)
                continue;
            const ParsedValue parsed = parseValueText(fText);
            fReport.valueSeen[index] = true;
            fReport.valueRead[index] = parsed.value;
            // The receiver ignores values that are not finite too; keeping them from it here
            // means a value beyond the float range never turns into an infinity on the way.
            if (parsed.finite)
                fReceiver.setParameterValue(index, parsed.value);
            return true;
        }
        return true;       // meters and unknown symbols are ignored
    }

    bool handleProgram()
    {
        if (fSection != Section::kInitial)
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
            return true;
        }
        fCurrentProgram = parsed.value;
        fReport.programSeen = true;
        fReport.program = parsed.value;
        if (parsed.value < kProgramCount)
        {
            fReceiver.loadProgram(parsed.value);
            fReport.programLoaded = true;
        }
        else
        {
            reportStateProblem("no factory program has the number", fText);
        }
        return true;
    }

    StateReceiver& fReceiver;
    uint32_t& fCurrentProgram;
    StateReadReport& fReport;
    Section fSection = Section::kInitial;
    char fText[kMaxTextLength + 1];
    size_t fLength = 0;
    char fKey[kMaxTextLength + 1];
    bool fHaveKey = false;
};

StateResult readBlock(StateStream& stream, BlockParser& parser)
{
    unsigned char piece[kReadPieceSize];
    for (;;)
    {
        int32_t done = 0;
        const int32_t code = stream.read(piece, kReadPieceSize, &done);
        if (code != 0)
            return streamError(code);
        // No bytes before the terminator is a cut-off block; a count outside what was asked
        // for is a broken stream, and trusting it would read past the piece.
        if (done <= 0 || done > kReadPieceSize)
            return internalError();
        switch (parser.feed(piece, static_cast<size_t>(done)))
        {
        case BlockParser::Step::kDone:
            return StateResult();
        case BlockParser::Step::kFailed:
            return internalError();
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
                           StateReadReport* report)
{
    StateReadReport localReport;
    StateReadReport& found = report != nullptr ? *report : localReport;
    found = StateReadReport();

    BlockParser parser(receiver, currentProgram, found);
    const StateResult result = readBlock(stream, parser);

    for (uint32_t index = 0; index < kControlCount; ++index)
        found.valueHeld[index] = receiver.getParameterValue(index);
    return result;
}

} // namespace quorvel
