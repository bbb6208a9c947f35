// Drives QuorvelPlugin the way the kit's format wrappers do: through PluginExporter.
#pragma once

// GoogleTest before the kit: on Windows its headers bring in <io.h>, whose inline functions
// call strncpy, which the kit's own DISTRHO::strncpy (visible through its using-directive)
// would make ambiguous.
#include <gtest/gtest.h>

#include "DistrhoPluginInternal.hpp"
#include "kit/ProcessorHost.hpp"
#include "plugin/QuorvelPlugin.hpp"

#include <memory>
#include <vector>

namespace quorvel::test {

using DISTRHO::PluginExporter;
using DISTRHO::QuorvelPlugin;

inline std::unique_ptr<PluginExporter> makeExporter(double sampleRate = 48000.0, uint32_t bufferSize = 512)
{
    kit::ProcessorSettings settings;
    settings.bufferSize = bufferSize;
    settings.sampleRate = sampleRate;
    return kit::createProcessor(settings);
}

inline QuorvelPlugin& pluginOf(PluginExporter& exporter)
{
    return *static_cast<QuorvelPlugin*>(exporter.getInstancePointer());
}

// Runs one block of the given constant level on both channels; returns the outputs.
inline std::vector<float> runBlock(PluginExporter& exporter, uint32_t frames, float level = 0.0f,
                                   float peakSample = 0.0f)
{
    std::vector<float> left(frames, level), right(frames, level), outL(frames + 1, 0.0f), outR(frames + 1, 0.0f);
    if (frames > 0 && peakSample != 0.0f)
        left[frames / 2] = peakSample;
    const float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {outL.data(), outR.data()};
    exporter.run(ins, outs, frames);
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

} // namespace quorvel::test
