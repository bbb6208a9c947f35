/*
 * Reads a preset's bytes twice with the same parser. loadPreset takes the component state out of
 * the file and passes it through readStateBlock with a receiver that ignores every value, so
 * damage shows before any host is touched. applyPreset later parses the stored bytes again, this
 * time into the host's own receiver. ByteStream presents the byte vector as a stream in both
 * passes.
 */
#include "tools/render/PresetSettings.hpp"

#include "state/StateBlock.hpp"
#include "tools/render/RegularFile.hpp"
#include "vst3/preset/PresetFile.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace quorvel::render {

namespace {

class ByteStream final : public StateStream
{
public:
    explicit ByteStream(const std::vector<uint8_t>& bytes) : fBytes(bytes) {}

    int32_t read(void* const buffer, const int32_t size, int32_t* const done) override
    {
        // A negative size counts as 0, and a request past the end is cut: with 10 bytes held and 8
        // already read, asking for 4 gives 2. The result stays 0 even then, so only done tells of
        // a short read.
        const size_t count = std::min(static_cast<size_t>(size > 0 ? size : 0), fBytes.size() - fPosition);
        std::memcpy(buffer, fBytes.data() + fPosition, count);
        fPosition += count;
        *done = static_cast<int32_t>(count);
        return 0;
    }

    int32_t write(const void*, int32_t, int32_t* const done) override
    {
        *done = 0;
        return 1;
    }

private:
    // A reference, not a copy: the vector must outlive the stream and stay unchanged while it is
    // read.
    const std::vector<uint8_t>& fBytes;
    size_t fPosition = 0;
};

// Takes a block without applying it: a damaged block is found before any file is touched.
class CheckingReceiver final : public StateReceiver
{
public:
    void loadProgram(uint32_t) override {}
    void setParameterValue(uint32_t, float) override {}
    float getParameterValue(uint32_t) const override { return 0.0f; }
};

} // namespace

bool loadPreset(const std::string& path, PresetSettings& preset, std::string& error)
{
    // A FIFO given as the preset would block its open until a writer came.
    const int descriptor = openRegularFile(path, error);
    if (descriptor < 0)
        return false;
    std::FILE* const file = ::fdopen(descriptor, "rb");
    if (file == nullptr)
    {
        // The message is built before close, which may change errno. Once fdopen succeeds, the
        // stream owns the descriptor and fclose closes both.
        error = "cannot read " + path + ": " + std::strerror(errno);
        ::close(descriptor);
        return false;
    }
    vst3::preset::PresetReadResult result = vst3::preset::readComponentState(file, path);
    std::fclose(file);
    if (!result.ok())
    {
        error = result.message;
        return false;
    }
    ByteStream stream(result.componentState);
    CheckingReceiver checking;
    uint32_t program = 0;
    if (!readStateBlock(stream, checking, program, &preset.found).ok())
    {
        error = path + " is damaged: the plug-in state inside it cannot be read";
        return false;
    }
    // Moved only after the parse, since stream still refers to this vector until then.
    preset.componentState = std::move(result.componentState);
    return true;
}

bool applyPreset(OfflineHost& host, const PresetSettings& preset, const std::string& path,
                 std::string& error)
{
    ByteStream stream(preset.componentState);
    uint32_t program = 0;
    if (!readStateBlock(stream, host.stateReceiver(), program).ok())
    {
        error = path + " is damaged: the plug-in state inside it cannot be read";
        return false;
    }
    return true;
}

} // namespace quorvel::render
