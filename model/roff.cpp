/*
 * Escapes text for roff character by character, tracking whether the next character starts a line.
 */
#include "model/roff.h"

namespace zr45 {

std::string roff_text(const std::string& text)
{
    std::string out;
    bool line_start = true;
    for (char c : text) {
        // "\&" keeps roff from reading a leading period or apostrophe as a request.
        if (line_start && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        line_start = c == '\n';
    }
    return out;
}

}  // namespace zr45
