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

// How much of the block's format a reading insists on.
enum class StateReading
{
    // What VST3 projects have always been read with: what the reader does not know is passed
    // over, and a block that fails part-way keeps what was applied before the failure.
    kLenient,
    // Only a well-formed block of this plug-in (or of a later version) is applied, and then as
    // a whole; anything else changes nothing. For formats whose hosts expect a plug-in to
    // refuse bytes that are not its own.
    kWellFormedOnly,
};

// The longest block the reader takes. A block written now is under 1 KiB; one of a later
// version with state keys may be larger, but never near this. A stream that delivers this
// much without the terminator (a damaged or hostile project, a stream that never ends) fails
// the reading, and nothing is applied.
constexpr uint32_t kLongestStateBlock = 1u << 20;

// What reading a block found, for the binding to pass on (to the host, to an open editor).
// Filled as far as the reading got, also when a lenient reading failed part-way: what was
// applied stays applied. A reading that applied nothing reports nothing seen.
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

// Reads a block from the stream, then applies what it found to the receiver: the program
// first, then each control's last value. currentProgram is the reading instance's program
// number, updated when the block names a usable one. A well-formed-only reading applies
// nothing unless the whole block is well formed: the program pair first (a plain decimal
// number), then any state-key sections, then the parameters section with its end marker and
// the terminator; control values are plain finite numbers; unknown symbols and state keys
// are passed over, since a later version may write them.
StateResult readStateBlock(StateStream& stream, StateReceiver& receiver, uint32_t& currentProgram,
                           StateReadReport* report = nullptr, StateReading reading = StateReading::kLenient);

} // namespace quorvel
