#include "tools/render/HtmlText.hpp"

namespace quorvel::render {

std::string escapedHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;  // other bytes pass as they are: the page says it is UTF-8, as names here are
        }
    }
    return out;
}

} // namespace quorvel::render
