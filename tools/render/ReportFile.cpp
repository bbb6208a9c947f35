/*
 * Picks a report's kind from its name and puts its text on disk through a PartialFile.
 * writeReportFile() runs strictly in order: create, write, make durable, read back, commit. A
 * failure at any step returns before the commit, which is what gives the report its name.
 */
#include "tools/render/ReportFile.hpp"

#include "tools/render/PartialFile.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quorvel::render {

namespace {

// Only text is lowered, so end must be given in lower case. The cast is needed because tolower is
// undefined for negative char values.
bool endsWith(const std::string& text, const std::string& end)
{
    if (text.size() < end.size())
        return false;
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
            return false;
    return true;
}

// A write may take only part of the text, so it goes on from done; one interrupted by a signal is
// tried again. On failure the reason is left in errno for the caller.
bool writeAll(const int descriptor, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of nothing sets no errno, so one is supplied for the message.
        if (wrote == 0)
            errno = ENOSPC;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// The bytes on the disk, from the start: what a reader of the report will find.
bool readsBack(const int descriptor, const std::string& text)
{
    // One byte more than expected, so a file longer than the text is noticed too. pread takes its
    // own offset, as the descriptor stands at the end after writing.
    std::string found(text.size() + 1, '\0');
    size_t done = 0;
    while (done < found.size())
    {
        const ssize_t got = ::pread(descriptor, &found[done], found.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done == text.size() && found.compare(0, done, text) == 0;
}

} // namespace

std::optional<ReportKind> reportKindOf(const std::string& path)
{
    if (endsWith(path, ".json"))
        return ReportKind::Json;
    if (endsWith(path, ".html") || endsWith(path, ".htm"))
        return ReportKind::Page;
    return std::nullopt;
}

std::string checkReportName(const std::string& path)
{
    if (path.empty())
        return "--report needs a file name";
    if (!reportKindOf(path))
        return "--report " + path +
               ": the report is written as JSON (give it a .json name) or as a page (give it an .html name)";
    return {};
}

bool writeReportFile(const std::string& path, const std::string& text, std::string& error)
{
    PartialFile partial(path);
    if (!partial.create(error))
        return false;
    if (!writeAll(partial.descriptor(), text))
    {
        error = "cannot write the report " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!partial.makeDurable(error))
        return false;
    if (!readsBack(partial.descriptor(), text))
    {
        error = "the report " + path + " did not read back as written";
        return false;
    }
    return partial.commit(error);
}

} // namespace quorvel::render
