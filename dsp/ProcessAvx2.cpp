// The chain for processors with AVX2, built with -mavx2 and no FMA (see dsp/CMakeLists.txt):
// the same operations in the same order as the baseline, in three-operand VEX encoding, so
// the same bytes. Renamed as ProcessBaseline.cpp explains, to quorvel::avx2; nothing of it is
// called before the dispatcher has checked the processor.
#include "dsp/Engine.hpp"

#define quorvel quorvel::avx2
#include "dsp/Process.cpp"
#undef quorvel
