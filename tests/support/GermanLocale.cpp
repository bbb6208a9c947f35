// Linked only into the second run of a test program (state, value texts): the whole process
// runs in a German locale, whose decimal separator is a comma, as a host on a German desktop
// does.
#include <gtest/gtest.h>

#include <clocale>

namespace {

// Its name on Linux, and on Windows.
#ifdef _WIN32
constexpr const char* kGermanLocale = "German_Germany.1252";
#else
constexpr const char* kGermanLocale = "de_DE.UTF-8";
#endif

class GermanLocale : public testing::Environment
{
public:
    void SetUp() override
    {
        if (std::setlocale(LC_ALL, kGermanLocale) == nullptr)
            GTEST_SKIP() << "locale " << kGermanLocale << " is not installed";
    }

    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new GermanLocale);

// Without this the German run could pass while the process was still in "C".
TEST(GermanLocale, ProcessFormatsWithAComma)
{
    ASSERT_NE(kEnvironment, nullptr);
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f", 0.5);
    EXPECT_STREQ(text, "0,5");
}

} // namespace
