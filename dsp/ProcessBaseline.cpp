// The chain for every x86-64 processor (SSE2), and the only one elsewhere.
//
// Process.cpp is compiled here with its namespace, and that of every engine header it
// includes, renamed to quorvel::baseline (ProcessAvx2.cpp does the same for AVX2). Each copy
// of the chain then has inline functions of its own names: with shared names the linker
// would keep one copy of, say, the tanh lanes for both chains, and a processor without AVX2
// could end up running AVX2 instructions. Only the engine's record (Engine.hpp), which both
// copies share, is included first under its own name; it declares and holds no code.
#include "dsp/Engine.hpp"

#define quorvel quorvel::baseline
#include "dsp/Process.cpp"
#undef quorvel
