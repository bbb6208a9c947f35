// The saved state through the host's CLAP streams: the same block, byte for byte, as the
// VST3 binding writes and reads, so a project moves between the two formats. The block's
// writer and reader handle short writes and reads; the streams here only pass counts on.
#include "clap/HestranClap.hpp"

#include "state/StateBlock.hpp"

namespace quorvel::clap {

namespace {

// CLAP streams answer with the byte count, or -1 on an error; the state block expects 0 or
// an error code, and the count apart.
constexpr int32_t kStreamFailed = -1;

class HostOutput final : public StateStream
{
public:
    explicit HostOutput(const clap_ostream_t* stream) noexcept : fStream(stream) {}

    int32_t read(void*, int32_t, int32_t* done) override
    {
        *done = 0;
        return kStreamFailed;
    }
    int32_t write(const void* buffer, int32_t size, int32_t* done) override
    {
        const int64_t written = fStream->write(fStream, buffer, static_cast<uint64_t>(size));
        if (written < 0 || written > size)
        {
            *done = 0;
            return kStreamFailed;
        }
        *done = static_cast<int32_t>(written);
        return 0;
    }

private:
    const clap_ostream_t* fStream;
};

class HostInput final : public StateStream
{
public:
    explicit HostInput(const clap_istream_t* stream) noexcept : fStream(stream) {}

    int32_t read(void* buffer, int32_t size, int32_t* done) override
    {
        const int64_t count = fStream->read(fStream, buffer, static_cast<uint64_t>(size));
        if (count < 0 || count > size)
        {
            *done = 0;
            return kStreamFailed;
        }
        // 0 is the end of the stream; the reader then fails unless it saw the terminator.
        *done = static_cast<int32_t>(count);
        return 0;
    }
    int32_t write(const void*, int32_t, int32_t* done) override
    {
        *done = 0;
        return kStreamFailed;
    }

private:
    const clap_istream_t* fStream;
};

} // namespace

bool HestranClap::saveState(const clap_ostream_t* stream) noexcept
{
    if (stream == nullptr || !onMainThread())
        return false;
    HostOutput output(stream);
    return writeStateBlock(output, fCurrentProgram.load(), *fProcessor).ok();
}

bool HestranClap::loadState(const clap_istream_t* stream) noexcept
{
    if (stream == nullptr || !onMainThread())
        return false;
    // CLAP hosts (and clap-validator) expect a plug-in to refuse bytes that are not its own
    // state; the block is taken only whole and well formed, and a refused one changes nothing.
    HostInput input(stream);
    uint32_t program = fCurrentProgram.load();
    StateReadReport report;
    const StateResult result = readStateBlock(input, *fProcessor, program, &report, StateReading::kWellFormedOnly);
    if (!result.ok())
        return false;
    fCurrentProgram.store(program);

    // The host and an open editor hear of the values read.
    if (report.programSeen)
        fEditorLink.noteProgram();
    fEditorLink.noteAllControls();
    if (fHostParams != nullptr)
        fHostParams->rescan(fHost, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

} // namespace quorvel::clap
