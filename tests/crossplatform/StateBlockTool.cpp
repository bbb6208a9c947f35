// Writes the saved state block for given settings to a file, or reads a block from a file and
// prints what a reader holds afterwards. Built for Linux and for Windows, it lets a test check
// that both systems write the same bytes and each reads the other's.
//
//   hestran-state-block-tool [--german] write FILE PROGRAM V0 .. V9
//   hestran-state-block-tool [--german] read FILE
//
// --german runs the whole program in a German locale (comma as decimal separator) when the
// system has one; the block must not change with it.
#include "state/StateBlock.hpp"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

// A file as the host's stream.
class FileStream : public StateStream
{
public:
    explicit FileStream(std::FILE* file) : fFile(file) {}

    int32_t read(void* buffer, int32_t size, int32_t* done) override
    {
        *done = static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), fFile));
        return std::ferror(fFile) ? 1 : 0;
    }

    int32_t write(const void* buffer, int32_t size, int32_t* done) override
    {
        *done = static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), fFile));
        return *done == size ? 0 : 1;
    }

private:
    std::FILE* fFile;
};

// Holds the values as the processor would: limited to each control's range.
class Settings : public StateReceiver
{
public:
    Settings()
    {
        for (uint32_t i = 0; i < kControlCount; ++i)
            fValues[i] = kParamSpecs[i].defaultValue;
    }

    void loadProgram(uint32_t program) override
    {
        if (program < kProgramCount)
        {
            const float* const values = kFactoryPrograms[program];
            std::copy(values, values + kControlCount, fValues);
        }
    }

    void setParameterValue(uint32_t index, float value) override
    {
        if (index < kControlCount && std::isfinite(value))
            fValues[index] = std::clamp(value, kParamSpecs[index].minimum, kParamSpecs[index].maximum);
    }

    float getParameterValue(uint32_t index) const override { return index < kControlCount ? fValues[index] : 0.0f; }

private:
    float fValues[kControlCount];
};

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--german] write FILE PROGRAM V0 .. V%u\n"
                 "       %s [--german] read FILE\n",
                 program, kControlCount - 1, program);
    return 2;
}

// The German locale under its Linux and its Windows names.
void enterGermanLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "de-DE"})
        if (std::setlocale(LC_ALL, name) != nullptr)
        {
            std::fprintf(stderr, "locale: %s\n", name);
            return;
        }
    std::fprintf(stderr, "locale: C (no German locale on this system)\n");
}

// Numbers on the command line are read in the "C" locale whatever the process's locale.
bool parseNumber(const char* text, double& value)
{
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    const bool ok = end != text && *end == '\0' && errno == 0;
    std::setlocale(LC_NUMERIC, saved.c_str());
    return ok;
}

int writeBlock(const char* path, char** arguments)
{
    double program = 0.0;
    if (!parseNumber(arguments[0], program) || program < 0.0 || program != std::floor(program))
    {
        std::fprintf(stderr, "not a program number: %s\n", arguments[0]);
        return 2;
    }
    Settings settings;
    for (uint32_t i = 0; i < kControlCount; ++i)
    {
        double value = 0.0;
        if (!parseNumber(arguments[1 + i], value))
        {
            std::fprintf(stderr, "not a number for %s: %s\n", kParamSpecs[i].symbol, arguments[1 + i]);
            return 2;
        }
        settings.setParameterValue(i, static_cast<float>(value));
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    FileStream stream(file);
    const StateResult result = writeStateBlock(stream, static_cast<uint32_t>(program), settings);
    const bool closed = std::fclose(file) == 0;
    if (!result.ok() || !closed)
    {
        std::fprintf(stderr, "writing %s failed\n", path);
        return 1;
    }
    return 0;
}

int readBlock(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot open %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    FileStream stream(file);
    Settings settings;
    uint32_t program = 0;
    StateReadReport report;
    const StateResult result = readStateBlock(stream, settings, program, &report);
    std::fclose(file);
    if (!result.ok())
    {
        std::fprintf(stderr, "reading %s failed\n", path);
        return 1;
    }
    // Nine significant digits tell any two floats apart. Numbers printed in "C" whatever the
    // locale, so that the printouts of both systems and both locales compare as text.
    std::setlocale(LC_NUMERIC, "C");
    std::printf("program %u\n", program);
    for (uint32_t i = 0; i < kControlCount; ++i)
        std::printf("%s %s %.9g\n", kParamSpecs[i].symbol, report.valueSeen[i] ? "read" : "kept",
                    static_cast<double>(settings.getParameterValue(i)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--german") == 0)
    {
        enterGermanLocale();
        first = 2;
    }
    const int left = argc - first;
    if (left == 2 && std::strcmp(argv[first], "read") == 0)
        return readBlock(argv[first + 1]);
    if (left == 3 + static_cast<int>(kControlCount) && std::strcmp(argv[first], "write") == 0)
        return writeBlock(argv[first + 1], argv + first + 2);
    return usage(argv[0]);
}
