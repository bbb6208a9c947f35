// A folder of beats on every core: each input rendered into the output folder under its
// own name, by its own processor instance, several at a time, with one progress bar for
// the whole batch, a line per file as it ends and a summary line at the end. A file that
// fails is reported on a line marked FAILED and the others go on.
#pragma once

#include "tools/render/CommandLine.hpp"
#include "tools/render/PresetSettings.hpp"

namespace quorvel::render {

// Checks the whole batch before anything is written (two inputs with the same name, an
// output that would be its input, names of no known container, a missing folder), then
// renders. Returns the exit status: 0 only when every file was rendered.
int renderBatch(const RenderRequest& request, const PresetSettings* preset);

} // namespace quorvel::render
