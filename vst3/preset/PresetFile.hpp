// VST3 preset files (.vstpreset): the writer that makes our factory presets and the reader
// that takes the component state out of any preset saved with this plug-in. No kit or VST3
// header: the layout is plain bytes.
//
// Layout, all numbers little-endian:
//   header  'VST3', version (int32, 1), class id (32 ASCII hex characters),
//           offset of the chunk list (int64)
//   data    the chunks' bytes, one after another
//   list    'List', entry count (int32), then per chunk: id (4 bytes), offset (int64),
//           size (int64)
// Chunks: 'Comp' the audio component's state block, 'Cont' the controller's own state,
// 'Info' the meta XML.
#pragma once

#include "vst3/ClassIds.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quorvel::vst3::preset {

using Bytes = std::vector<uint8_t>;

// How the SDK prints a 16-byte class id as text. On Windows it reads the first eight bytes
// as a GUID's 32-bit and two 16-bit fields in the machine's (little-endian) order, which
// changes the printed order of those bytes; elsewhere it prints the bytes as they are.
enum class ClassIdTextOrder { kBytes, kWindowsGuid };

// 32 upper-case hex characters.
std::string classIdText(const ClassId& id, ClassIdTextOrder order);

// Our audio module's class id as presets written on Linux and on Windows carry it.
std::string audioModuleTextLinux();
std::string audioModuleTextWindows();

struct Chunk
{
    char id[4];
    Bytes data;
};

// The whole file: header, the chunks in the given order, then the list.
Bytes buildPresetFile(const std::string& classIdText, const std::vector<Chunk>& chunks);

// The meta XML of the 'Info' chunk, in the form Steinberg's hosts write it: media type
// "VstPreset", plug-in name and category (write-protected), and the preset's name.
std::string metaInfoXml(const char* pluginName, const char* category, const std::string& presetName);

// What a preset file holds after its layout was checked.
struct ChunkEntry
{
    char id[4];
    uint64_t offset;
    uint64_t size;
};

struct ParsedPreset
{
    int32_t version = 0;
    std::string classIdText;
    uint64_t listOffset = 0;
    std::vector<ChunkEntry> entries;  // in the list's order; each lies inside the file
};

enum class PresetError
{
    kNone,
    kCannotRead,        // the file cannot be opened or read
    kNotAPreset,        // no 'VST3' header
    kDamaged,           // truncated, or the list or a chunk lies outside the file
    kOtherPlugin,       // the class id is neither our Linux nor our Windows text
    kNoComponentState,  // no 'Comp' chunk
};

struct PresetReadResult
{
    PresetError error = PresetError::kNone;
    std::string message;  // for a person, naming the file; empty when error is kNone
    Bytes componentState; // the 'Comp' chunk's bytes

    bool ok() const noexcept { return error == PresetError::kNone; }
};

// Checks the layout of the bytes of a whole file. Fills parsed and returns kNone, or the
// problem with message (which names the file by the given name). The class id is not
// checked here.
PresetError parsePresetFile(const Bytes& file, const std::string& name, ParsedPreset& parsed,
                            std::string& message);

// Reads the preset at path and gives back its 'Comp' chunk: the state block to hand to the
// audio component's setState. Accepts presets of this plug-in written on Linux or on
// Windows. Never changes the file.
PresetReadResult readComponentState(const std::string& path);

// The same from a stream already open for reading (which stays open); path only for the
// messages. For a caller that must check what the file is before reading it.
PresetReadResult readComponentState(std::FILE* file, const std::string& path);

// The same for bytes already in memory (name only for the messages).
PresetReadResult componentStateOf(const Bytes& file, const std::string& name);

} // namespace quorvel::vst3::preset
