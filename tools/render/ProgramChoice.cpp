#include "tools/render/ProgramChoice.hpp"

#include "plugin/ParamSpecs.hpp"
#include "tools/render/NumberParsing.hpp"

#include <vector>

namespace quorvel::render {

namespace {

// The plain lower-case letter of a Latin-1 letter U+00C0 .. U+00FF ("í" is "i", "Æ" counts
// as "a"), or 0 for the few that are no letter with a plain one (×, ÷, Þ, ß).
char plainLetter(const unsigned codePoint)
{
    static constexpr char kPlain[] = "aaaaaaaceeeeiiiidnooooo\0ouuuuy\0\0"  // U+00C0 .. U+00DF
                                     "aaaaaaaceeeeiiiidnooooo\0ouuuuy\0y";  // U+00E0 .. U+00FF
    return codePoint >= 0xC0 && codePoint <= 0xFF ? kPlain[codePoint - 0xC0] : '\0';
}

// Lower case without accents, for matching only. UTF-8 is read for the Latin-1 letters
// (precomposed, "í") and for combining accents after a plain letter ("i" + U+0301), which
// are left out; every other byte stays as it is.
std::string foldForMatching(const std::string_view text)
{
    std::string folded;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const bool continuation = next >= 0x80 && next <= 0xBF;
        if (byte == 0xC3 && continuation)
        {
            const char plain = plainLetter(0xC0u + (next - 0x80u));
            if (plain != '\0')
            {
                folded += plain;
                ++i;
                continue;
            }
        }
        // U+0300 .. U+036F, the combining diacritical marks: CC 80 .. CD AF.
        if ((byte == 0xCC && continuation) || (byte == 0xCD && next >= 0x80 && next <= 0xAF))
        {
            ++i;
            continue;
        }
        folded += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte);
    }
    return folded;
}

// A program's name without its number: "Graves y 808" of "02 - Graves y 808".
std::string_view bareName(const std::string_view name)
{
    const size_t dash = name.find(" - ");
    return dash == std::string_view::npos ? name : name.substr(dash + 3);
}

// The programs whose name the word begins (with or without the number), or else the
// programs whose name holds it anywhere.
std::vector<uint32_t> programsNamed(const std::string& word)
{
    std::vector<uint32_t> beginning;
    std::vector<uint32_t> anywhere;
    for (uint32_t i = 0; i < kProgramCount && !word.empty(); ++i)
    {
        const std::string full = foldForMatching(kProgramNames[i]);
        const std::string bare = foldForMatching(bareName(kProgramNames[i]));
        if (full.compare(0, word.size(), word) == 0 || bare.compare(0, word.size(), word) == 0)
            beginning.push_back(i);
        if (full.find(word) != std::string::npos)
            anywhere.push_back(i);
    }
    return beginning.empty() ? anywhere : beginning;
}

std::string quotedNames(const std::vector<uint32_t>& programs)
{
    std::string names;
    for (const uint32_t program : programs)
        names += std::string(names.empty() ? "" : " and ") + "\"" + kProgramNames[program] + "\"";
    return names;
}

// "1 \"01 - Instrumental equilibrada\", 2 \"02 - Graves y 808\", ...".
std::string programList()
{
    std::string list;
    for (uint32_t i = 0; i < kProgramCount; ++i)
        list += std::string(i > 0 ? ", " : "") + std::to_string(i + 1) + " \"" + kProgramNames[i] + "\"";
    return list;
}

} // namespace

ProgramChoice chooseProgram(const std::string_view text)
{
    ProgramChoice choice;
    const std::optional<long long> number = parseWholeNumber(text);
    if (number && *number >= 1 && *number <= static_cast<long long>(kProgramCount))
    {
        choice.program = static_cast<uint32_t>(*number - 1);
        return choice;
    }

    const std::vector<uint32_t> named = programsNamed(foldForMatching(text));
    if (named.size() == 1)
    {
        choice.program = named.front();
        return choice;
    }
    const std::string wrong = "--program " + std::string(text) + ": ";
    // A number is first a program's number: "0" is no program, whatever names hold a 0.
    if (number)
        choice.error = wrong + "there is no program " + std::string(text);
    else if (named.size() > 1)
        choice.error = wrong + "more than one program has that in its name (" + quotedNames(named) + ")";
    else
        choice.error = wrong + "no program has that name";
    choice.error += "; the programs are " + programList();
    return choice;
}

} // namespace quorvel::render
