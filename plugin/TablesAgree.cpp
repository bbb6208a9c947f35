// The editor keeps its own copy of the parameter and program tables (it never sees the
// processor); here the compiler checks the copy row for row, so a change made on one side
// only does not build.
#include "plugin/ParamSpecs.hpp"

#include "ui/EditorTables.hpp"

namespace quorvel::table_checks {

// Usable in a constant expression, which std::strcmp is not. Both pointers must point to
// NUL-terminated text.
constexpr bool sameText(const char* a, const char* b) noexcept
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at the end of a, so this holds only when both
    // texts end together: "dB" against "d" compares 'B' with NUL and gives false.
    return *a == *b;
}

// The two enums are separate types, so kinds are matched by enumerator and their numeric values
// may differ.
constexpr bool sameKind(ParamKind processor, ui::ParamKind editor) noexcept
{
    switch (processor)
    {
    case ParamKind::Control: return editor == ui::ParamKind::Control;
    case ParamKind::Bypass: return editor == ui::ParamKind::Bypass;
    case ParamKind::Meter: return editor == ui::ParamKind::Meter;
    }
    // A processor kind without a case above ends here, and its row then fails the assertion.
    return false;
}

constexpr bool editorRowsEqualTheProcessors() noexcept
{
    for (uint32_t i = 0; i < kParamCount; ++i)
    {
        const ParamSpec& processor = kParamSpecs[i];
        const ui::ParamSpec& editor = ui::kParamSpecs[i];
        // Numbers are compared exactly, without tolerance, so even a last-digit difference in a
        // default counts.
        if (static_cast<uint32_t>(processor.index) != static_cast<uint32_t>(editor.index)
            || !sameKind(processor.kind, editor.kind) || processor.hostId != editor.hostId
            || !sameText(processor.name, editor.name) || !sameText(processor.symbol, editor.symbol)
            || !sameText(processor.unit, editor.unit) || processor.minimum != editor.minimum
            || processor.maximum != editor.maximum || processor.defaultValue != editor.defaultValue)
            return false;
    }
    return true;
}

constexpr bool editorProgramsEqualTheProcessors() noexcept
{
    for (uint32_t program = 0; program < kProgramCount; ++program)
    {
        if (!sameText(kProgramNames[program], ui::kProgramNames[program]))
            return false;
        // Covers the values loadProgram applies; meters come after the controls and are not
        // compared.
        for (uint32_t i = 0; i < kControlCount; ++i)
            if (kFactoryPrograms[program].values[i] != ui::kFactoryPrograms[program].values[i])
                return false;
    }
    return true;
}

// The loops above run to the processor's counts, so only this assertion catches an extra row or
// program at the editor's end.
static_assert(static_cast<uint32_t>(ui::kParamCount) == static_cast<uint32_t>(kParamCount)
                  && ui::kControlCount == kControlCount
                  && ui::kProgramCount == kProgramCount,
              "the editor's tables have the processor's row and program counts");
static_assert(editorRowsEqualTheProcessors(), "the editor's parameter rows equal the processor's");
static_assert(editorProgramsEqualTheProcessors(), "the editor's factory programs equal the processor's");

} // namespace quorvel::table_checks
