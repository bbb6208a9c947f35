// A source of bytes that never ends, for the tests of every reader of host streams: after
// an optional opening it repeats a pattern, filling every read to the byte asked for. So that
// a reader that never stops still ends its test, it gives up after far more bytes than any
// reader may take. Each test host wraps it in its format's stream.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::test {

class EndlessBytes
{
public:
    static constexpr uint64_t kGivesUpAfter = uint64_t{64} << 20;

    explicit EndlessBytes(std::string pattern, std::string opening = {})
        : fOpening(std::move(opening)), fPattern(std::move(pattern))
    {
    }

    // Fills size bytes; false, with nothing filled, once it has given up.
    bool fill(char* bytes, uint64_t size)
    {
        if (fDelivered >= kGivesUpAfter)
            return false;
        for (uint64_t i = 0; i < size; ++i, ++fDelivered)
            bytes[i] = fDelivered < fOpening.size() ? fOpening[fDelivered]
                                                    : fPattern[(fDelivered - fOpening.size()) % fPattern.size()];
        return true;
    }

    uint64_t delivered() const noexcept { return fDelivered; }

private:
    std::string fOpening;
    std::string fPattern;
    uint64_t fDelivered = 0;
};

// The endless streams a damaged or hostile project can hand a reader.
struct EndlessKind
{
    const char* name;
    std::string opening;
    std::string pattern;
};

inline std::vector<EndlessKind> endlessKinds()
{
    const std::string pair("k\0v\0", 4);
    // The NUL-separated texts of a block's beginning, without its terminator.
    const auto texts = [](std::initializer_list<const char*> words) {
        std::string joined;
        for (const char* word : words)
            joined.append(word).push_back('\0');
        return joined;
    };
    return {
        {"Zeros", "", std::string(1, '\0')},
        {"Letters", "", "a"},
        {"PairsOutsideAnySection", "", pair},
        // A good beginning, then pairs of an unknown control, or one state value, without end:
        // what the beginning named is not applied either.
        {"PairsAfterAGoodBeginning", texts({"__dpf_program__", "1", "__dpf_parameters_begin__", "input", "5"}), pair},
        {"StateValueWithoutEnd", texts({"__dpf_program__", "1", "__dpf_state_begin__", "key"}), "v"},
    };
}

} // namespace quorvel::test
