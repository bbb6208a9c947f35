// The host's byte stream as the state block's StateStream. The stream's own counts are
// passed on unchanged: the state block checks them.
#pragma once

#include "state/StateBlock.hpp"

#include "travesty/bstream.h"

namespace quorvel::vst3 {

class HostStream final : public StateStream
{
public:
    explicit HostStream(v3_bstream** stream) noexcept : fStream(stream) {}

    int32_t read(void* buffer, int32_t size, int32_t* done) override
    {
        return v3_cpp_obj(fStream)->read(fStream, buffer, size, done);
    }
    int32_t write(const void* buffer, int32_t size, int32_t* done) override
    {
        return v3_cpp_obj(fStream)->write(fStream, const_cast<void*>(buffer), size, done);
    }

private:
    v3_bstream** fStream;
};

// The VST3 result for a state block's result.
inline v3_result toVst3Result(const StateResult& result) noexcept
{
    switch (result.kind)
    {
    case StateResult::kOk:
        return V3_OK;
    case StateResult::kStreamError:
        return result.streamCode;
    case StateResult::kInternalError:
        break;
    }
    return V3_INTERNAL_ERR;
}

} // namespace quorvel::vst3
