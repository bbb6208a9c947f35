// The editor shows a host-chosen program from its own table, so its copies must equal the
// processor's tables value for value.
#include "plugin/ParamSpecs.hpp"
#include "ui/EditorTables.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each row is checked through the processor's symbol as trace, so a mismatch names the parameter
// and not just its index.
TEST(EditorTables, ParameterRowsEqualTheProcessors)
{
    // Both counts are asserted before the loop, which indexes the two tables with the processor's
    // count: a shorter editor table would otherwise be read past its end.
    ASSERT_EQ(quorvel::ui::kParamCount, quorvel::kParamCount);
    ASSERT_EQ(quorvel::ui::kControlCount, quorvel::kControlCount);
    for (uint32_t i = 0; i < quorvel::kParamCount; ++i)
    {
        const auto& editor = quorvel::ui::kParamSpecs[i];
        const auto& processor = quorvel::kParamSpecs[i];
        SCOPED_TRACE(processor.symbol);
        EXPECT_STREQ(editor.name, processor.name);
        EXPECT_STREQ(editor.symbol, processor.symbol);
        EXPECT_STREQ(editor.unit, processor.unit);
        // Compared exactly, without a tolerance: the rows are copies, so even a last-digit
        // difference is a mismatch.
        EXPECT_EQ(editor.minimum, processor.minimum);
        EXPECT_EQ(editor.maximum, processor.maximum);
        EXPECT_EQ(editor.defaultValue, processor.defaultValue);
    }
}

TEST(EditorTables, ProgramsEqualTheProcessors)
{
    ASSERT_EQ(quorvel::ui::kProgramCount, quorvel::kProgramCount);
    for (uint32_t program = 0; program < quorvel::kProgramCount; ++program)
    {
        EXPECT_STREQ(quorvel::ui::kProgramNames[program], quorvel::kProgramNames[program]);
        // Programs are compared over the controls, so this loop stops at kControlCount and not at
        // kParamCount.
        for (uint32_t p = 0; p < quorvel::kControlCount; ++p)
            EXPECT_EQ(quorvel::ui::kFactoryPrograms[program][p], quorvel::kFactoryPrograms[program][p])
                << "program " << program << ", parameter " << p;
    }
}

} // namespace
