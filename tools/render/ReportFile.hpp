// The report file of --report: written like every output of the renderer, beside its
// target, read back whole and only then given its name, so a reader never meets half a
// report and a failed write leaves any earlier report as it was.
#pragma once

#include <string>

namespace quorvel::render {

// Empty when the name is one the report can be written under (.json); else a usage error.
std::string checkReportName(const std::string& path);

// False with error (naming the file and the system's reason) when it cannot be written.
bool writeReportFile(const std::string& path, const std::string& text, std::string& error);

} // namespace quorvel::render
