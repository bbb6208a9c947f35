/*
 * Builds .vstpreset files in memory and reads the component's state back out of them. A file is a
 * fixed header, the chunks' bytes one after another, then a list with the id, offset and size of
 * each chunk. Reading goes from readComponentState, which loads a limited number of bytes, through
 * parsePresetFile, which checks the list and its entries against the file's size, to
 * componentStateOf, which compares the class id and copies the chunk out. That copy relies on
 * parsePresetFile having returned kNone first. Failures come back as an error code with a message
 * that names the file.
 */
#include "vst3/preset/PresetFile.hpp"

#include "vst3/ModuleIdentity.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace quorvel::vst3::preset {

namespace {

constexpr char kHeaderId[4] = {'V', 'S', 'T', '3'};
constexpr char kListId[4] = {'L', 'i', 's', 't'};
constexpr char kComponentId[4] = {'C', 'o', 'm', 'p'};
constexpr int32_t kFormatVersion = 1;
constexpr size_t kClassIdTextSize = 32;
// Header id, version, class id text, list offset.
constexpr size_t kHeaderSize = 4 + 4 + kClassIdTextSize + 8;
// List id and entry count, then per entry id, offset and size.
constexpr size_t kListHeadSize = 4 + 4;
constexpr size_t kEntrySize = 4 + 8 + 8;
// A preset of this plug-in holds a state block of well under a kilobyte and a short XML;
// a host may add chunks of its own, but nothing near this. Larger files are not read into
// memory.
constexpr uint64_t kMaxFileSize = 16u << 20;

// Least significant byte first, whatever the machine's own byte order. The value goes through an
// unsigned type so that the shifts act on plain bits: 1 becomes 01 00 00 00.
void putInt32(Bytes& out, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

void putInt64(Bytes& out, uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void putId(Bytes& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

// Starts at the highest byte and shifts down to the lowest, undoing putInt32. The caller must have
// checked that four bytes exist from that position; nothing is checked here.
uint32_t getUint32(const Bytes& in, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | in[at + static_cast<size_t>(i)];
    return value;
}

uint64_t getUint64(const Bytes& in, size_t at)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | in[at + static_cast<size_t>(i)];
    return value;
}

// Compares exactly four bytes, since ids carry no terminating zero. The first argument must point
// to at least four readable bytes, the second is held to four by its type.
bool sameId(const char* a, const char (&b)[4])
{
    return std::memcmp(a, b, 4) == 0;
}

// A chunk id or class id text as a person can read it in a message.
std::string printable(const char* text, size_t length)
{
    std::string shown;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return shown;
}

// Changes only a to f, the letters a hexadecimal class id can hold; other characters stay as they
// are and so still fail the comparison.
std::string upperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Works on one input character at a time, so the ampersand of an inserted entity is not escaped
// again: "A & B" becomes "A &amp; B". An apostrophe can stay because the values stand in double
// quotes.
void appendEscaped(std::string& xml, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&': xml += "&amp;"; break;
        case '<': xml += "&lt;"; break;
        case '>': xml += "&gt;"; break;
        case '"': xml += "&quot;"; break;
        default: xml += c; break;
        }
    }
}

void appendAttribute(std::string& xml, const char* id, const std::string& value, bool writeProtected)
{
    xml += "\t<Attribute id=\"";
    xml += id;
    xml += "\" value=\"";
    appendEscaped(xml, value);
    xml += writeProtected ? "\" type=\"string\" flags=\"writeProtected\"/>\r\n" : "\" type=\"string\"/>\r\n";
}

// Sets the message and gives the matching code in one call, so that parsePresetFile can return its
// result directly.
PresetError damaged(const std::string& name, const char* what, std::string& message)
{
    message = name + " is a damaged VST3 preset: " + what;
    return PresetError::kDamaged;
}

PresetReadResult failure(PresetError error, std::string message)
{
    PresetReadResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

} // namespace

std::string classIdText(const ClassId& id, ClassIdTextOrder order)
{
    // Windows: a 32-bit field of bytes 0..3 and two 16-bit fields of bytes 4..5 and 6..7,
    // each printed most significant byte first; the rest byte by byte everywhere.
    static constexpr size_t kBytesOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // For an id with the bytes 00, 01, 02 up to 0F the text begins 0302010005040706 in this order
    // and 0001020304050607 in the other; both end in 08090A0B0C0D0E0F.
    static constexpr size_t kGuidOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    const size_t* sequence = order == ClassIdTextOrder::kWindowsGuid ? kGuidOrder : kBytesOrder;
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < 16; ++i)
    {
        const uint8_t byte = id[sequence[i]];
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::string audioModuleTextLinux()
{
    return classIdText(kAudioModuleClassId, ClassIdTextOrder::kBytes);
}

std::string audioModuleTextWindows()
{
    return classIdText(kAudioModuleClassId, ClassIdTextOrder::kWindowsGuid);
}

Bytes buildPresetFile(const std::string& classIdText, const std::vector<Chunk>& chunks)
{
    // The list follows the last chunk, so its offset must be known before the header is written.
    // With chunks of 100, 0 and 20 bytes it is 48 + 120 = 168, and the whole file takes 168 + 8 +
    // 3 * 20 = 236 bytes.
    uint64_t listOffset = kHeaderSize;
    for (const Chunk& chunk : chunks)
        listOffset += chunk.data.size();

    Bytes file;
    file.reserve(static_cast<size_t>(listOffset) + kListHeadSize + chunks.size() * kEntrySize);
    putId(file, kHeaderId);
    putInt32(file, kFormatVersion);
    std::string idText = classIdText;
    // The field has a fixed width, and the offsets depend on it: a shorter text is filled up with
    // zeros, a longer one is cut.
    idText.resize(kClassIdTextSize, '0');
    for (char c : idText)
        file.push_back(static_cast<uint8_t>(c));
    putInt64(file, listOffset);

    for (const Chunk& chunk : chunks)
        file.insert(file.end(), chunk.data.begin(), chunk.data.end());

    putId(file, kListId);
    putInt32(file, static_cast<int32_t>(chunks.size()));
    // Walks the chunks in the order in which their bytes were appended, so the running sum gives
    // each one's position. An empty chunk gets the same offset as the chunk after it.
    uint64_t offset = kHeaderSize;
    for (const Chunk& chunk : chunks)
    {
        putId(file, chunk.id);
        putInt64(file, offset);
        putInt64(file, chunk.data.size());
        offset += chunk.data.size();
    }
    return file;
}

std::string metaInfoXml(const char* pluginName, const char* category, const std::string& presetName)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MetaInfo>\r\n";
    appendAttribute(xml, "MediaType", "VstPreset", true);
    appendAttribute(xml, "PlugInCategory", category, true);
    appendAttribute(xml, "PlugInName", pluginName, true);
    appendAttribute(xml, "Name", presetName, false);
    xml += "</MetaInfo>\r\n";
    return xml;
}

// Starts from an empty result, but a failure further on leaves what was read until then in it, so
// the entries count only when kNone is returned.
PresetError parsePresetFile(const Bytes& file, const std::string& name, ParsedPreset& parsed,
                            std::string& message)
{
    parsed = ParsedPreset();
    if (file.size() < 4 || !sameId(reinterpret_cast<const char*>(file.data()), kHeaderId))
    {
        message = name + " is not a VST3 preset (it does not begin with \"VST3\")";
        return PresetError::kNotAPreset;
    }
    if (file.size() < kHeaderSize)
        return damaged(name, "it ends inside its header", message);

    parsed.version = static_cast<int32_t>(getUint32(file, 4));
    parsed.classIdText.assign(reinterpret_cast<const char*>(file.data()) + 8, kClassIdTextSize);
    parsed.listOffset = getUint64(file, 8 + kClassIdTextSize);

    // Compared without sums that could wrap: every size here is below kMaxFileSize, an
    // offset read from the file may be anything.
    const uint64_t size = file.size();
    // The order of the tests matters: the subtraction comes last, when the offset is known not to
    // exceed the size, and so cannot wrap.
    if (parsed.listOffset < kHeaderSize || parsed.listOffset > size || size - parsed.listOffset < kListHeadSize)
        return damaged(name, "its chunk list lies outside the file", message);
    const size_t list = static_cast<size_t>(parsed.listOffset);
    if (!sameId(reinterpret_cast<const char*>(file.data()) + list, kListId))
        return damaged(name, "no chunk list (\"List\") where the header says it is", message);
    const int32_t count = static_cast<int32_t>(getUint32(file, list + 4));
    // Divides the room left instead of multiplying the count. In a file of 236 bytes with its list
    // at 168, 60 bytes remain, so three entries pass and four do not. Bytes after the last entry
    // are allowed.
    if (count < 0 || static_cast<uint64_t>(count) > (size - list - kListHeadSize) / kEntrySize)
        return damaged(name, "its chunk list is cut off", message);

    for (int32_t i = 0; i < count; ++i)
    {
        const size_t at = list + kListHeadSize + static_cast<size_t>(i) * kEntrySize;
        ChunkEntry entry;
        std::memcpy(entry.id, file.data() + at, 4);
        entry.offset = getUint64(file, at + 4);
        entry.size = getUint64(file, at + 12);
        // An empty chunk may begin exactly at the end of the file; a larger one must fit into what
        // follows its offset.
        if (entry.offset < kHeaderSize || entry.offset > size || entry.size > size - entry.offset)
        {
            message = name + " is a damaged VST3 preset: its \"" + printable(entry.id, 4)
                      + "\" chunk lies outside the file";
            return PresetError::kDamaged;
        }
        parsed.entries.push_back(entry);
    }
    return PresetError::kNone;
}

PresetReadResult componentStateOf(const Bytes& file, const std::string& name)
{
    ParsedPreset parsed;
    std::string message;
    const PresetError error = parsePresetFile(file, name, parsed, message);
    if (error != PresetError::kNone)
        return failure(error, message);

    const std::string idText = upperCase(parsed.classIdText);
    // Either text is accepted on every system, so a preset saved on Windows also loads on Linux
    // and the other way round.
    if (idText != audioModuleTextLinux() && idText != audioModuleTextWindows())
        return failure(PresetError::kOtherPlugin,
                       name + " is a preset of another plug-in (class id "
                           + printable(parsed.classIdText.data(), parsed.classIdText.size())
                           + "), not of " + kPluginName);

    for (const ChunkEntry& entry : parsed.entries)
    {
        // The first "Comp" entry wins and later ones are not looked at. Other chunks are passed
        // over, and an empty "Comp" chunk still counts as found.
        if (!sameId(entry.id, kComponentId))
            continue;
        PresetReadResult result;
        const auto begin = file.begin() + static_cast<std::ptrdiff_t>(entry.offset);
        result.componentState.assign(begin, begin + static_cast<std::ptrdiff_t>(entry.size));
        return result;
    }
    return failure(PresetError::kNoComponentState,
                   name + " holds no plug-in settings (it has no \"Comp\" chunk)");
}

PresetReadResult readComponentState(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return failure(PresetError::kCannotRead, "cannot open " + path + ": " + std::strerror(errno));
    // The result holds its own copy of the bytes, so the file can be closed before it is returned.
    // The overload called here leaves closing to its caller.
    PresetReadResult result = readComponentState(file, path);
    std::fclose(file);
    return result;
}

PresetReadResult readComponentState(std::FILE* const file, const std::string& path)
{
    Bytes bytes;
    uint8_t piece[4096];
    bool tooLarge = false;
    for (;;)
    {
        const size_t got = std::fread(piece, 1, sizeof(piece), file);
        bytes.insert(bytes.end(), piece, piece + got);
        // Checked after each piece, so at most one piece beyond the limit is held in memory. A
        // file of exactly 16 MiB still passes; one more byte stops the loop.
        if (bytes.size() > kMaxFileSize)
        {
            tooLarge = true;
            break;
        }
        // A short read means the end of the file or an error; ferror tells them apart after the
        // loop.
        if (got < sizeof(piece))
            break;
    }
    if (std::ferror(file) != 0)
        return failure(PresetError::kCannotRead, "cannot read " + path + ": " + std::strerror(errno));
    if (tooLarge)
    {
        // Still "not a preset" when it does not even begin like one.
        if (bytes.size() >= 4 && sameId(reinterpret_cast<const char*>(bytes.data()), kHeaderId))
            return failure(PresetError::kDamaged,
                           path + " is too large for a preset of " + kPluginName
                               + " (more than 16 MiB)");
        return failure(PresetError::kNotAPreset,
                       path + " is not a VST3 preset (it does not begin with \"VST3\")");
    }
    return componentStateOf(bytes, path);
}

} // namespace quorvel::vst3::preset
