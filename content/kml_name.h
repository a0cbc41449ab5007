#pragma once
// A track's display name put into the KML file that GPSBabel wrote for it: the
// document's name and the name of each placemark directly in it or in its
// folders (GPSBabel names the track's line "Path"). The file is only changed
// where its elements are known for sure, and the name goes in escaped, so any
// user name leaves a well-formed file.
#include <optional>
#include <string>

namespace zr45 {

class Session;

// The text as XML character data: & < > " ' as entities; bytes that are not
// UTF-8 and control characters that XML does not allow become U+FFFD.
std::string xml_text(const std::string& text);

// The KML with its Document's name and every Placemark's name set to `name`
// (added as the first child where there is none). Nothing when the text is no
// well-formed XML with a Document in it: then it is better left alone.
std::optional<std::string> with_kml_names(const std::string& kml, const std::string& name);

// Puts `name` into the KML file at `path`, which is replaced only once the new
// text is written whole. False, with the line "<path> not renamed: <why>",
// when the file cannot be read, is no KML or cannot be written.
bool write_kml_name(Session& s, const std::string& path, const std::string& name);

}  // namespace zr45
