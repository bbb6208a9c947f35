// What both binding benchmarks measure against: the demo beat in two planar channels, the
// automation of improve every block carries, the engine alone over the same audio with the
// same automation (so the difference is the binding's), and the rate counters.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace quorvel::bench {

constexpr double kRate = 48000.0;

struct Planar
{
    std::vector<float> left, right;
};

const Planar& demoBeat();

// Improve in percent at a block: a slow automation, one value per block, as hosts send it.
double improveAt(uint32_t block);

// Items per second and how many times faster than real time.
void reportRate(benchmark::State& state, uint32_t frames);

// The engine alone at state.range(0) frames a block; each program registers it.
void EngineAlone(benchmark::State& state);

} // namespace quorvel::bench
