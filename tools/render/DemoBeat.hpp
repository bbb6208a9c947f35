// A synthetic beat made in code, so the renderer can be tried without any sound file:
// 808-style kick, snare, hats and a chord pad, 90 BPM, three bars (8 s) at 48000 Hz stereo.
// It comes out the same on every run: the noise is our own generator with a fixed seed.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel::render {

constexpr int kDemoSampleRate = 48000;
constexpr int kDemoChannels = 2;
constexpr uint32_t kDemoFrames = 8 * kDemoSampleRate;

// The loudest sample of the mix before processing: -1 dBFS, a loud but unclipped mixdown.
constexpr float kDemoPeak = 0.891251f;

// Interleaved left/right samples, kDemoFrames frames.
std::vector<float> makeDemoBeat();

} // namespace quorvel::render
