// Which factory program a --program word means: the number its name shows, or a part of its
// name, typed in any letter case, with or without accents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::render {

struct ProgramChoice
{
    std::optional<uint32_t> program;  // index into the program table, 0 .. 4
    std::string error;                // without a program: why, with the list of programs
};

// A whole number that is a program's number picks that program ("2", "02"). Any other word,
// numbers included ("808"), is looked for in the names: a beginning of a name or of the name
// after its number ("graves") first, then any part of it ("pegada"); the word must fit
// exactly one program. Letter case and accents do not count ("BATERÍA" finds "Bateria").
ProgramChoice chooseProgram(std::string_view text);

} // namespace quorvel::render
