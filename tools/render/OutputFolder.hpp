// The folder a batch writes into: used as it is, made when only its last part is missing,
// or refused with the part of its path that is wrong.
#pragma once

#include <string>

namespace quorvel::render {

// Empty when the folder can be used; mustCreate is then whether it is still to be made
// (its parent exists). Else a usage error: "the output folder a/b/c cannot be used: a/b
// does not exist", "... a is not a folder".
std::string checkOutputFolder(const std::string& folder, bool& mustCreate);

// Makes the folder (as mkdir does, with the user's umask); false with the system's reason.
bool createOutputFolder(const std::string& folder, std::string& error);

} // namespace quorvel::render
