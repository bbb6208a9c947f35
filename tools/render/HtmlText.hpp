// Text put into the report page: file names and messages may hold any character
// ("<b>&\"'.wav" is a valid file name), so each is escaped before it goes into the page.
#pragma once

#include <string>

namespace quorvel::render {

// The text with & < > " ' written as character references: safe in an element's content
// and in a quoted attribute value alike.
std::string escapedHtml(const std::string& text);

} // namespace quorvel::render
