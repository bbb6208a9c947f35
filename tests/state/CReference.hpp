// The C library's own conversions in the "C" locale, as references for the locale-free
// ones. Switches only this thread's locale (POSIX uselocale; on Windows the C runtime's
// per-thread locale), so it works whatever the process locale of the test run is.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace quorvel::test {

#ifdef _WIN32
class ThreadInCLocale
{
public:
    ThreadInCLocale() : fPreviousMode(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)), fPrevious(std::setlocale(LC_ALL, nullptr))
    {
        std::setlocale(LC_ALL, "C");
    }
    ~ThreadInCLocale()
    {
        std::setlocale(LC_ALL, fPrevious.c_str());
        _configthreadlocale(fPreviousMode);
    }
    ThreadInCLocale(const ThreadInCLocale&) = delete;
    ThreadInCLocale& operator=(const ThreadInCLocale&) = delete;

private:
    int fPreviousMode;
    std::string fPrevious;
};
#else
class ThreadInCLocale
{
public:
    ThreadInCLocale() : fC(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))), fPrevious(uselocale(fC)) {}
    ~ThreadInCLocale()
    {
        uselocale(fPrevious);
        freelocale(fC);
    }
    ThreadInCLocale(const ThreadInCLocale&) = delete;
    ThreadInCLocale& operator=(const ThreadInCLocale&) = delete;

private:
    locale_t fC;
    locale_t fPrevious;
};
#endif

inline std::string printfInC(double value)
{
    ThreadInCLocale inC;
    char text[64];
    std::snprintf(text, sizeof(text), "%.12g", value);
    return text;
}

inline double strtodInC(const char* text)
{
    ThreadInCLocale inC;
    return std::strtod(text, nullptr);
}

} // namespace quorvel::test
