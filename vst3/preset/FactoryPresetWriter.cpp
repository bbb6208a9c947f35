// Writes the factory programs as .vstpreset files into a folder, one file per program,
// named after it: for hosts that offer preset files but not a plug-in's program list. Run at
// build time, from the one program table; the 'Comp' chunk is the state block the audio
// component writes once it has loaded that program, made by the same writer.
#include "state/StateBlock.hpp"
#include "vst3/ModuleIdentity.hpp"
#include "vst3/preset/PresetFile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace quorvel;
using namespace quorvel::vst3;

// The audio component's values after loadProgram: the program's row.
class ProgramValues final : public StateReceiver
{
public:
    void loadProgram(uint32_t program) override
    {
        for (uint32_t index = 0; index < kControlCount; ++index)
            fValues[index] = kFactoryPrograms[program][index];
    }
    void setParameterValue(uint32_t index, float value) override { fValues[index] = value; }
    float getParameterValue(uint32_t index) const override { return fValues[index]; }

private:
    float fValues[kControlCount] = {};
};

class ByteSink final : public StateStream
{
public:
    int32_t read(void*, int32_t, int32_t* done) override
    {
        *done = 0;
        return 1;
    }
    int32_t write(const void* buffer, int32_t size, int32_t* done) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        fBytes.insert(fBytes.end(), bytes, bytes + size);
        *done = size;
        return 0;
    }
    preset::Bytes fBytes;
};

// The text hosts on the system this program is built for read back as our class id.
std::string ourClassIdText()
{
#ifdef _WIN32
    return preset::audioModuleTextWindows();
#else
    return preset::audioModuleTextLinux();
#endif
}

bool writeFile(const std::string& path, const preset::Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "cannot finish %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (uint32_t program = 0; program < kProgramCount; ++program)
    {
        ProgramValues values;
        values.loadProgram(program);
        ByteSink state;
        if (!writeStateBlock(state, program, values).ok())
        {
            std::fprintf(stderr, "the state block of program %u does not fit\n", program + 1);
            return 1;
        }
        const std::string name = kProgramNames[program];
        const std::string xml = preset::metaInfoXml(kPluginName, kSubCategories, name);
        // The controller keeps no state of its own (it answers "not implemented"): its chunk
        // is empty, as the SDK's preset writer leaves it then.
        const preset::Bytes file = preset::buildPresetFile(
            ourClassIdText(), {{{'C', 'o', 'm', 'p'}, state.fBytes},
                               {{'C', 'o', 'n', 't'}, {}},
                               {{'I', 'n', 'f', 'o'}, preset::Bytes(xml.begin(), xml.end())}});
        if (!writeFile(std::string(argv[1]) + "/" + name + ".vstpreset", file))
            return 1;
    }
    return 0;
}
