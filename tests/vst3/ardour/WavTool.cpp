// Sound files for the Ardour host test.
//
//   hestran-wavtool place LEFT.wav RIGHT.wav STEREO.wav
//       overwrites the two mono takes Ardour recorded with a test signal, keeping their
//       length and format, and writes the same signal as one 32-bit float stereo file
//   hestran-wavtool compare A.wav B.wav TOLERANCE
//       prints the largest sample difference of two stereo files over their common
//       length; exit status 0 when it is at most TOLERANCE and the lengths agree
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A beat-like test signal: a low sine with a gliding pitch and short bright bursts, with
// half a second of silence at either end, so that the region's fades in the host touch
// nothing and the processor starts from rest on both sides of the comparison.
float testSample(int channel, sf_count_t frame, sf_count_t frames, double rate)
{
    const auto quiet = static_cast<sf_count_t>(rate / 2);
    if (frame < quiet || frame >= frames - quiet)
        return 0.0f;
    const double t = static_cast<double>(frame - quiet) / rate;
    const double beat = std::fmod(t, 0.5);
    const double kick = 0.6 * std::exp(-beat * 18.0) * std::sin(2.0 * M_PI * (50.0 + 60.0 * std::exp(-beat * 30.0)) * beat);
    const double hat = (std::fmod(t + 0.25, 0.5) < 0.02) ? 0.2 * std::sin(2.0 * M_PI * 7000.0 * t + channel) : 0.0;
    const double pad = 0.15 * std::sin(2.0 * M_PI * (220.0 + 3.0 * channel) * t);
    return static_cast<float>(kick + hat + pad);
}

bool readAll(const char* path, SF_INFO& info, std::vector<float>& samples)
{
    info = {};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot read %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    samples.resize(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    samples.resize(static_cast<size_t>(got * info.channels));
    return true;
}

int place(const char* leftPath, const char* rightPath, const char* stereoPath)
{
    const char* paths[2] = {leftPath, rightPath};
    SF_INFO infos[2];
    std::vector<float> unused;
    for (int c = 0; c < 2; ++c)
        if (!readAll(paths[c], infos[c], unused) || infos[c].channels != 1)
        {
            std::fprintf(stderr, "%s is no mono take\n", paths[c]);
            return 1;
        }
    const sf_count_t frames = std::min(infos[0].frames, infos[1].frames);
    const double rate = infos[0].samplerate;

    for (int c = 0; c < 2; ++c)
    {
        SF_INFO info = infos[c];
        SNDFILE* file = sf_open(paths[c], SFM_WRITE, &info);
        if (file == nullptr)
        {
            std::fprintf(stderr, "cannot write %s: %s\n", paths[c], sf_strerror(nullptr));
            return 1;
        }
        std::vector<float> channel(static_cast<size_t>(infos[c].frames));
        for (sf_count_t i = 0; i < frames; ++i)
            channel[static_cast<size_t>(i)] = testSample(c, i, frames, rate);
        sf_writef_float(file, channel.data(), infos[c].frames);
        sf_close(file);
    }

    SF_INFO stereo{};
    stereo.samplerate = infos[0].samplerate;
    stereo.channels = 2;
    stereo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(stereoPath, SFM_WRITE, &stereo);
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot write %s: %s\n", stereoPath, sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> interleaved(static_cast<size_t>(frames * 2));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[static_cast<size_t>(i * 2 + c)] = testSample(c, i, frames, rate);
    sf_writef_float(file, interleaved.data(), frames);
    sf_close(file);
    std::printf("placed %lld frames at %d Hz\n", static_cast<long long>(frames), infos[0].samplerate);
    return 0;
}

int compare(const char* aPath, const char* bPath, double tolerance)
{
    SF_INFO a, b;
    std::vector<float> as, bs;
    if (!readAll(aPath, a, as) || !readAll(bPath, b, bs))
        return 1;
    if (a.channels != 2 || b.channels != 2)
    {
        std::fprintf(stderr, "both files must be stereo\n");
        return 1;
    }
    const size_t frames = std::min(as.size(), bs.size()) / 2;
    double largest = 0.0;
    size_t where = 0;
    double peak = 0.0;
    for (size_t i = 0; i < frames * 2; ++i)
    {
        const double difference = std::fabs(static_cast<double>(as[i]) - bs[i]);
        peak = std::max(peak, std::fabs(static_cast<double>(bs[i])));
        if (difference > largest)
        {
            largest = difference;
            where = i / 2;
        }
    }
    std::printf("frames %zu and %zu, peak %.6f, largest difference %.3g at frame %zu\n", as.size() / 2,
                bs.size() / 2, peak, largest, where);
    return largest <= tolerance && as.size() == bs.size() && peak > 0.01 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "place" && argc == 5)
        return place(argv[2], argv[3], argv[4]);
    if (command == "compare" && argc == 5)
        return compare(argv[2], argv[3], std::atof(argv[4]));
    std::fprintf(stderr, "usage: %s place LEFT.wav RIGHT.wav STEREO.wav\n"
                         "       %s compare A.wav B.wav TOLERANCE\n", argv[0], argv[0]);
    return 2;
}
