// The report file of --report: written like every output of the renderer, beside its
// target, read back whole and only then given its name, so a reader never meets half a
// report and a failed write leaves any earlier report as it was.
#pragma once

#include <optional>
#include <string>

namespace quorvel::render {

// What the report's name asks for: the figures as JSON, or the page.
enum class ReportKind { Json, Page };

// The kind a name ends in (.json; .html or .htm), in any letter case; nothing for others.
std::optional<ReportKind> reportKindOf(const std::string& path);

// Empty when the name is one the report can be written under; else a usage error.
std::string checkReportName(const std::string& path);

// False with error (naming the file and the system's reason) when it cannot be written.
bool writeReportFile(const std::string& path, const std::string& text, std::string& error);

} // namespace quorvel::render
