// The sound file the renderer writes: libsndfile over our own descriptor through its
// virtual I/O, so that every failed system write is seen with its reason (libsndfile's
// FLAC encoder drops the failure of its last writes), and the descriptor stays open for
// the read-back after closing.
#pragma once

#include "tools/render/BlockRender.hpp"

#include <sndfile.h>

#include <string>

namespace quorvel::render {

class OutputSoundFile final : public FrameSink
{
public:
    OutputSoundFile(int descriptor, std::string shownPath);
    ~OutputSoundFile() override;

    OutputSoundFile(const OutputSoundFile&) = delete;
    OutputSoundFile& operator=(const OutputSoundFile&) = delete;

    // format is a full libsndfile format (sizedFormat's choice for the length).
    bool open(int format, int sampleRate, int channels, std::string& error);

    // Text metadata (title, artist ...) from the input, where the container holds it.
    void copyStrings(SNDFILE* input);

    bool write(const float* interleaved, int64_t frames) override;

    // Finishes the file; false with error (the file's name and the reason) when any part
    // of it did not reach the descriptor.
    bool close(std::string& error);

    // Why the last write failed, for the render loop's message.
    std::string failure() const;

    // Used by libsndfile's virtual I/O.
    int descriptor() const noexcept { return fDescriptor; }
    void noteSystemError(int cause) noexcept;

private:
    int fDescriptor;
    std::string fShownPath;
    SNDFILE* fFile = nullptr;
    int fSystemError = 0;  // the first errno of a failed write or seek
};

} // namespace quorvel::render
