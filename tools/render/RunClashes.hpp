// The outputs of one run against everything else the run reads or writes. An output that
// lands (through a link, or as a hard link) on an input, on the preset or on another output
// would destroy a file the run still needs or lose a render, so the whole run is refused
// before its first write.
#pragma once

#include "tools/render/RenderFile.hpp"

#include <string>
#include <vector>

namespace quorvel::render {

// Empty when every output lands on a file of its own; else a usage error that names both
// files and why ("xo/a.wav is a link to xa/b.wav, which is an input of this run").
// presetPath is empty without --preset.
std::string findClash(const std::vector<FileJob>& jobs, const std::string& presetPath);

// The same for the --report file, which is written last: empty when it lands on a file of
// its own; else a usage error. Outputs count only when they are written (not in a dry run).
std::string findReportClash(const std::vector<FileJob>& jobs, const std::string& presetPath,
                            const std::string& reportPath, bool outputsWritten);

} // namespace quorvel::render
