// Raw sample files of the cross-platform tools: 32-bit floats in the machine's
// (little-endian) order, read and written whole, with a message on failure.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorvel::crossplatform {

// Appends to samples without clearing it, and after a read error leaves there what was already
// read. An empty file succeeds with nothing added.
inline bool readFloats(const char* path, std::vector<float>& samples)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    float chunk[4096];
    size_t count = 0;
    // fread counts whole floats, so a 10-byte file yields two and the last 2 bytes are dropped.
    while ((count = std::fread(chunk, sizeof(float), 4096, file)) > 0)
        samples.insert(samples.end(), chunk, chunk + count);
    // A zero count means end of file or an error; only ferror tells them apart, and it must be
    // asked before fclose.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok)
        std::fprintf(stderr, "cannot read %s\n", path);
    return ok;
}

inline bool writeFloats(const char* path, const std::vector<float>& samples)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", path, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(samples.data(), sizeof(float), samples.size(), file) == samples.size();
    // Closing flushes buffered data, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        std::fprintf(stderr, "cannot write %s\n", path);
    return written && closed;
}

} // namespace quorvel::crossplatform
