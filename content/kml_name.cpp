/*
 * Sets the name of every Document and Placemark in a KML file to one given text. write_kml_name
 * reads the file and with_kml_names runs a KmlWalk over it to collect edits, then splices them in.
 * The result replaces the file through ReplacingFile. The walk keeps a stack of open elements. A
 * feature's name child has its content replaced, a self-closing name tag becomes a full element,
 * and a feature with no name child gets one inserted just after its start tag. xml_text escapes
 * the name first and replaces bytes that are not valid XML characters.
 */
#include "content/kml_name.h"

#include "core/session.h"
#include "host/file.h"
#include "host/path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zr45 {

namespace {

// GPSBabel's KML of a 1000-point track is well under a megabyte; a file far
// larger than that is not one of ours and is not read into memory.
constexpr long kKmlSizeLimit = 16L * 1024 * 1024;

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at p (n bytes left) when it is a valid
// encoding of a character XML allows; 0 otherwise.
size_t xml_char_length(const unsigned char* p, size_t n)
{
    // For single bytes, control characters other than tab, LF and CR are not XML characters, so
    // 0x01 gives 0.
    const unsigned c = p[0];
    if (c < 0x80)
        return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    size_t len = 0;
    uint32_t code = 0;
    // The lead byte sets the length and the payload bits: 110xxxxx two bytes, 1110xxxx three,
    // 11110xxx four; a stray continuation byte or a higher lead byte gives 0.
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (len > n)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    // Each length has a smallest code it may encode, so overlong forms fail (C0 80 decodes to 0,
    // below 0x80); C3 A9 decodes to 0xE9 and is accepted with length 2.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return len;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string local_name(const std::string& qname)
{
    const size_t colon = qname.find(':');
    return colon == std::string::npos ? qname : qname.substr(colon + 1);
}

// The colon is kept, so "kml:name" gives "kml:" and can be put straight before "name"; an
// unprefixed name gives "".
std::string prefix_of(const std::string& qname)
{
    const size_t colon = qname.find(':');
    return colon == std::string::npos ? std::string() : qname.substr(0, colon + 1);
}

// Only the local name counts, so a prefixed kml:Placemark is a feature too.
bool is_feature(const std::string& qname)
{
    const std::string local = local_name(qname);
    return local == "Document" || local == "Placemark";
}

// A replacement of text[from, to).
struct Edit {
    size_t from;
    size_t to;
    std::string text;
};

struct OpenElement {
    std::string qname;
    size_t content_start = 0;  // just after its start tag
    bool has_name = false;     // a feature that has its name child
    bool replace_content = false;  // the name of a feature
};

// Walks the markup of an XML text: start and end tags (attribute values may
// hold '>'), comments, CDATA sections, processing instructions. Reports the
// edits that set the feature names; false when the text is not well-formed
// as far as this walk can tell.
class KmlWalk {
public:
    KmlWalk(const std::string& text, std::string name_markup) : t_(text), name_(std::move(name_markup)) {}

    bool run()
    {
        size_t i = 0;
        bool root_seen = false;
        while (i < t_.size()) {
            if (t_[i] != '<') {
                // Only white space may stand outside the root element.
                if (stack_.empty() && !is_space(t_[i]))
                    return false;  // text outside the root element
                ++i;
                continue;
            }
            if (starts(i, "<!--")) {
                if (!skip_past(i, "-->"))
                    return false;
            } else if (starts(i, "<![CDATA[")) {
                // A CDATA section is refused outside the root element and when it never ends.
                if (stack_.empty() || !skip_past(i, "]]>"))
                    return false;
            } else if (starts(i, "<?")) {
                if (!skip_past(i, "?>"))
                    return false;
            } else if (starts(i, "<!")) {
                return false;  // a document type declaration: not what GPSBabel writes
            } else if (starts(i, "</")) {
                if (!end_tag(i))
                    return false;
            } else {
                if (stack_.empty() && root_seen)
                    return false;  // a second root element
                root_seen = true;
                if (!start_tag(i))
                    return false;
            }
        }
        // Besides one closed root, the text needs a Document element somewhere; a file holding
        // only Placemarks is refused.
        return root_seen && stack_.empty() && document_seen_;
    }

    std::vector<Edit> edits;

private:
    bool starts(size_t i, const char* s) const { return t_.compare(i, std::strlen(s), s) == 0; }

    // Moves i just past the end marker; an unterminated comment, CDATA or instruction makes the
    // walk fail.
    bool skip_past(size_t& i, const char* end)
    {
        const size_t at = t_.find(end, i);
        if (at == std::string::npos)
            return false;
        i = at + std::strlen(end);
        return true;
    }

    std::string read_name(size_t& i) const
    {
        const size_t from = i;
        // Stops at white space, '/', '>', '=' or '<'; an empty result is taken as malformed markup
        // by the callers.
        while (i < t_.size() && !is_space(t_[i]) && t_[i] != '/' && t_[i] != '>' && t_[i] != '=' && t_[i] != '<')
            ++i;
        return t_.substr(from, i - from);
    }

    void skip_spaces(size_t& i) const
    {
        while (i < t_.size() && is_space(t_[i]))
            ++i;
    }

    std::string name_element(const std::string& prefix) const
    {
        return "<" + prefix + "name>" + name_ + "</" + prefix + "name>";
    }

    bool start_tag(size_t& i)
    {
        const size_t tag_start = i;
        ++i;
        const std::string qname = read_name(i);
        if (qname.empty())
            return false;
        bool self_closing = false;
        for (;;) {
            skip_spaces(i);
            if (i >= t_.size())
                return false;
            if (t_[i] == '>') {
                ++i;
                break;
            }
            if (starts(i, "/>")) {
                i += 2;
                self_closing = true;
                break;
            }
            if (read_name(i).empty())
                return false;
            skip_spaces(i);
            if (i >= t_.size() || t_[i] != '=')
                return false;
            ++i;
            skip_spaces(i);
            if (i >= t_.size() || (t_[i] != '"' && t_[i] != '\''))
                return false;
            // A value runs to the next matching quote; a '<' before it refuses the tag, while '>'
            // inside it is allowed.
            const size_t close = t_.find(t_[i], i + 1);
            if (close == std::string::npos || t_.find('<', i + 1) < close)
                return false;
            i = close + 1;
        }
        if (local_name(qname) == "Document")
            document_seen_ = true;
        OpenElement* parent = stack_.empty() ? nullptr : &stack_.back();
        // Only a name that is a direct child of a feature counts; name elements deeper inside are
        // left alone.
        const bool feature_name = parent && is_feature(parent->qname) && local_name(qname) == "name";
        if (feature_name)
            parent->has_name = true;
        // A self-closing name tag, such as <name/>, is replaced whole by a full name element; a
        // self-closing element is never pushed, so it never reaches end_tag.
        if (self_closing) {
            if (feature_name)
                edits.push_back({tag_start, i, name_element(prefix_of(qname))});
            return true;
        }
        stack_.push_back({qname, i, false, feature_name});
        return true;
    }

    bool end_tag(size_t& i)
    {
        const size_t tag_start = i;
        i += 2;
        const std::string qname = read_name(i);
        skip_spaces(i);
        // The end tag must match the innermost open element's qname exactly, prefix included.
        if (i >= t_.size() || t_[i] != '>' || stack_.empty() || stack_.back().qname != qname)
            return false;
        ++i;
        const OpenElement e = stack_.back();
        stack_.pop_back();
        // Edits are pushed as elements close, so a Document's inserted name is recorded after the
        // Placemark edits inside it even though it comes earlier in the text.
        if (e.replace_content)
            edits.push_back({e.content_start, tag_start, name_});
        else if (is_feature(e.qname) && !e.has_name)
            edits.push_back({e.content_start, e.content_start, name_element(prefix_of(e.qname))});
        return true;
    }

    const std::string& t_;
    const std::string name_;  // the name as XML text
    std::vector<OpenElement> stack_;
    bool document_seen_ = false;
};

}  // namespace

// "A&B" becomes "A&amp;B"; each byte that does not start a valid XML character becomes one
// replacement character, so two bad bytes give two.
std::string xml_text(const std::string& text)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        switch (p[i]) {
        case '&': out += "&amp;"; ++i; continue;
        case '<': out += "&lt;"; ++i; continue;
        case '>': out += "&gt;"; ++i; continue;
        case '"': out += "&quot;"; ++i; continue;
        case '\'': out += "&apos;"; ++i; continue;
        default: break;
        }
        const size_t len = xml_char_length(p + i, n - i);
        if (len == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text, i, len);
            i += len;
        }
    }
    return out;
}

std::optional<std::string> with_kml_names(const std::string& kml, const std::string& name)
{
    KmlWalk walk(kml, xml_text(name));
    if (!walk.run())
        return std::nullopt;
    // Sorting by start restores text order; the loop copies the original up to each edit's from,
    // writes its text, and resumes at its to.
    std::stable_sort(walk.edits.begin(), walk.edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
    std::string out;
    // Only a capacity guess of 64 bytes per edit; the string grows as needed beyond it.
    out.reserve(kml.size() + walk.edits.size() * 64);
    size_t at = 0;
    for (const Edit& e : walk.edits) {
        out.append(kml, at, e.from - at);
        out += e.text;
        at = e.to;
    }
    out.append(kml, at, std::string::npos);
    return out;
}

bool write_kml_name(Session& s, const std::string& path, const std::string& name)
{
    auto fail = [&](const std::string& why) {
        s.log_line(path + " not renamed: " + why);
        return false;
    };
    std::string text;
    {
        std::FILE* f = open_file(path, "rb");
        if (!f)
            return fail(std::string("it cannot be read (") + std::strerror(errno) + ")");
        char buffer[65536];
        size_t n = 0;
        // Reading stops once the text has passed the limit, so at most one buffer beyond it is
        // read before the size check refuses the file.
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && static_cast<long>(text.size()) <= kKmlSizeLimit)
            text.append(buffer, n);
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed)
            return fail("it cannot be read");
        if (static_cast<long>(text.size()) > kKmlSizeLimit)
            return fail("it is larger than a track's KML can be");
    }
    const std::optional<std::string> named = with_kml_names(text, name);
    if (!named)
        return fail("it is not a well-formed KML document");
    // A failed write leaves the old file whole.
    ReplacingFile out(path);
    // Either the write or the commit failing reports the error that out recorded.
    if (!out.write(named->data(), named->size()) || !out.commit())
        return fail(std::string("it could not be written (") + std::strerror(out.error()) + ")");
    return true;
}

}  // namespace zr45
