// The saved state block: the program number and the ten control values as NUL-separated
// text, byte for byte what projects saved with this plug-in hold. Host-independent: the
// binding adapts the host's stream to StateStream and the processor to StateReceiver.
#pragma once

#include <cstdint>

#include "plugin/ParamSpecs.hpp"

namespace quorvel {

// A host byte stream. Both calls return 0 on success or the stream's own error code, and
// report through done how many bytes moved.
class StateStream
{
public:
    virtual ~StateStream() = default;
    virtual int32_t read(void* buffer, int32_t size, int32_t* done) = 0;
    virtual int32_t write(const void* buffer, int32_t size, int32_t* done) = 0;
};

// The side that a block being read drives (the processor instance of the reading side).
class StateReceiver
{
public:
    virtual ~StateReceiver() = default;
    virtual void loadProgram(uint32_t program) = 0;
    // index is a control index 0 .. 9; the receiver clamps and ignores non-finite values.
    virtual void setParameterValue(uint32_t index, float value) = 0;
    virtual float getParameterValue(uint32_t index) const = 0;
};

struct StateResult
{
    enum Kind { kOk, kStreamError, kInternalError };
    Kind kind = kOk;
    int32_t streamCode = 0;  // the stream's own code when kind is kStreamError

    bool ok() const noexcept { return kind == kOk; }
};

// Writes the block for the given program number and the receiver's current control values.
// A stream that accepts fewer bytes than offered gets the remainder in further calls.
StateResult writeStateBlock(StateStream& stream, uint32_t program, const StateReceiver& values);

// What reading a block found, for the binding to pass on (to the host, to an open editor).
// Filled as far as the reading got, also when it failed: what was applied stays applied.
struct StateReadReport
{
    bool programSeen = false;              // a usable program pair was read
    uint32_t program = 0;                  // its number (may be 5 or more: then nothing was loaded)
    bool programLoaded = false;            // program was a factory program and was loaded
    bool valueSeen[kControlCount] = {};    // which controls the block named
    // The values as the text gave them, unlimited and possibly not finite: for diagnostics
    // only, never for a host or an editor.
    float valueRead[kControlCount] = {};
    // What the receiver holds for every control after the reading (its getParameterValue):
    // the values to report to the host and the editor. A stored "25" for input is held as 18;
    // "nan" or "1e39" leaves the value that was held before.
    float valueHeld[kControlCount] = {};
};

// Reads a block from the stream and applies it to the receiver pair by pair. currentProgram
// is the reading instance's program number, updated when the block names a usable one.
StateResult readStateBlock(StateStream& stream, StateReceiver& receiver, uint32_t& currentProgram,
                           StateReadReport* report = nullptr);

} // namespace quorvel
