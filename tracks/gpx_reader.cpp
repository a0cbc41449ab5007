#include "tracks/gpx_reader.h"

#include <libxml/xmlreader.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace zr45 {

namespace {

// A number of a whole text, blanks around it allowed; false for anything else.
bool number(std::string_view text, double& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && plausible(value) && !text.empty();
}

std::string attribute(xmlTextReaderPtr reader, const char* name)
{
    xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The fields of a track point that a text inside it may fill.
enum class Field { None, Elevation, Time, Speed, Course, Satellites, Hdop };

Field field_of(std::string_view name)
{
    if (name == "ele")
        return Field::Elevation;
    if (name == "time")
        return Field::Time;
    if (name == "speed")
        return Field::Speed;
    if (name == "course")
        return Field::Course;
    if (name == "sat")
        return Field::Satellites;
    if (name == "hdop")
        return Field::Hdop;
    return Field::None;
}

// Sets a point's field from its element's text; a text that is no value
// leaves the field unknown.
void fill(GpsPoint& p, Field field, std::string_view text)
{
    double v = 0;
    switch (field) {
    case Field::None: break;
    case Field::Time: p.valid_time = parse_iso_time(text, p.ms); break;
    case Field::Elevation:
        if (number(text, v))
            p.elevation = float(v);
        break;
    case Field::Speed:
        if (number(text, v) && v >= 0)
            p.speed = float(v);
        break;
    case Field::Course:
        if (number(text, v))
            p.course = float(std::fmod(std::fmod(v, 360) + 360, 360));
        break;
    case Field::Hdop:
        if (number(text, v) && v >= 0)
            p.hdop = float(v);
        break;
    case Field::Satellites:
        if (number(text, v) && v >= 0 && v <= 127 && v == std::floor(v))
            p.satellites = int8_t(v);
        break;
    }
}

// A degree text in 1e-7 degree, within the limit.
bool degrees(const std::string& text, double limit, int32_t& out)
{
    double v = 0;
    if (!number(text, v) || std::abs(v) > limit)
        return false;
    out = static_cast<int32_t>(std::lround(v * 1e7));
    return true;
}

struct ReaderDeleter {
    void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

void ignore_errors(void*, const char*, ...) {}

// Where the parser met its first error: the line and column (from 1).
struct Break {
    int line = 0;
    int column = 0;
};

void note_break(void* where, xmlErrorPtr error)
{
    Break& first = *static_cast<Break*>(where);
    if (error && first.line == 0) {
        first.line = error->line;
        first.column = error->int2;
    }
}

// Where the document is cut to read it again without its fault: at the tag
// the parser met the fault in, the last "<" at or before the fault's line
// and column (from 1); the end when the fault lies there.
size_t cut_before(std::string_view text, const Break& at)
{
    size_t offset = 0;
    for (int line = 1; line < at.line && offset < text.size(); ++line) {
        const size_t end = text.find('\n', offset);
        offset = end == std::string_view::npos ? text.size() : end + 1;
    }
    offset += size_t(std::max(at.column - 1, 0));
    if (offset >= text.size())
        return text.size();
    const size_t tag = text.rfind('<', offset);
    return tag == std::string_view::npos ? 0 : tag;
}

}  // namespace

bool GpxReader::recognises(std::string_view head) const
{
    // The root element's start, after an XML declaration, comments and blanks.
    const size_t at = head.find("<gpx");
    if (at == std::string_view::npos)
        return false;
    const char after = at + 4 < head.size() ? head[at + 4] : ' ';
    return after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '>';
}

namespace {

// How a pass over a document ended.
enum class Pass { Whole, Broken, Refused };

// One pass of libxml2's reader over a document: its points and what else it
// holds; where it broke, when it did; read.error when it is no GPX.
Pass parse(const std::string& path, std::string_view document, GpxContents& contents, Break& broke)
{
    contents = GpxContents{};
    TrackRead& result = contents.read;
    GpsTrack& file = result.file;
    auto fail = [&](const std::string& why) {
        result.ok = false;
        result.error = path + ": " + why;
        return Pass::Refused;
    };
    // No network, no entities from outside, no substitution: the file is data.
    xmlSetGenericErrorFunc(nullptr, ignore_errors);
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(xmlReaderForMemory(
        document.data(), static_cast<int>(document.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader)
        return fail("not a GPX file: it cannot be read as XML");
    xmlTextReaderPtr r = reader.get();
    broke = Break{};
    xmlTextReaderSetStructuredErrorHandler(r, note_break, &broke);
    bool in_point = false, root_seen = false, in_track = false, source_seen = false;
    GpsPoint point;
    Field field = Field::None;
    int field_depth = -1;
    std::string text;
    int status;
    while ((status = xmlTextReaderRead(r)) == 1) {
        const int type = xmlTextReaderNodeType(r);
        const char* local = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r));
        const std::string_view name = local ? local : "";
        if (type == XML_READER_TYPE_ELEMENT) {
            if (!root_seen) {
                root_seen = true;
                if (name != "gpx")
                    return fail("not a GPX file: its root element is <" + std::string(name) + ">");
                const std::string version = attribute(r, "version");
                file.format = "GPX " + (version.empty() ? std::string("1.1") : version);
                file.device = attribute(r, "creator");
                continue;
            }
            // A track's source names the logger that recorded it, where the
            // creator names the program that wrote the file.
            if (name == "src" && !in_point && xmlTextReaderDepth(r) == 2 && in_track) {
                if (xmlChar* src = xmlTextReaderReadString(r)) {
                    if (*src && !source_seen)
                        file.device = reinterpret_cast<const char*>(src);
                    source_seen = source_seen || *src;
                    xmlFree(src);
                }
                continue;
            }
            in_track = in_track || name == "trk";
            if (name == "wpt")
                ++contents.waypoints;
            else if (name == "rtept")
                ++contents.route_points;
            if (name == "trkpt") {
                point = GpsPoint{};
                in_point = true;
                point.fix = degrees(attribute(r, "lat"), 90, point.lat) && degrees(attribute(r, "lon"), 180, point.lon);
                if (xmlTextReaderIsEmptyElement(r)) {
                    in_point = false;
                    file.points.push_back(point);
                }
                continue;
            }
            if (in_point && field == Field::None) {
                field = field_of(name);
                field_depth = xmlTextReaderDepth(r);
                text.clear();
                if (field != Field::None && xmlTextReaderIsEmptyElement(r))
                    field = Field::None;
            }
        } else if ((type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) && field != Field::None) {
            if (const xmlChar* value = xmlTextReaderConstValue(r))
                text += reinterpret_cast<const char*>(value);
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            if (field != Field::None && xmlTextReaderDepth(r) == field_depth) {
                fill(point, field, text);
                field = Field::None;
            } else if (in_point && name == "trkpt") {
                in_point = false;
                file.points.push_back(point);
            } else if (name == "trk") {
                in_track = false;
            }
        }
    }
    if (status != 0 && broke.line == 0)
        broke.line = xmlTextReaderGetParserLineNumber(r);
    if (!root_seen) {
        fail("not a GPX file: it cannot be read as XML");
        return status == 0 ? Pass::Refused : Pass::Broken;
    }
    result.ok = true;
    note_what_points_hold(file);
    return status == 0 ? Pass::Whole : Pass::Broken;
}

}  // namespace

GpxContents read_gpx(const std::string& path, const std::string& bytes)
{
    GpxContents contents;
    if (bytes.size() > size_t(INT_MAX)) {
        contents.read.error = path + ": too large for a GPX file";
        return contents;
    }
    Break broke;
    if (parse(path, bytes, contents, broke) != Pass::Broken)
        return contents;
    // The reader may give up on a fault before it hands out the whole points
    // parsed ahead of it: the file up to the fault, read again, breaks off
    // there and gives every point before it. Either pass gives only whole
    // points before the fault: the one with more is kept.
    const int line = broke.line;
    if (const size_t cut = cut_before(bytes, broke); cut < bytes.size()) {
        GpxContents again;
        if (parse(path, std::string_view(bytes).substr(0, cut), again, broke) != Pass::Refused &&
            again.read.file.points.size() > contents.read.file.points.size())
            contents = std::move(again);
    }
    TrackRead& result = contents.read;
    if (!result.ok && result.file.format.empty())
        return contents;  // broken before its root element: no GPX
    const std::string where = "its XML breaks off or is malformed at line " + std::to_string(line);
    if (result.file.points.empty()) {
        result.ok = false;
        result.error = path + ": not a whole GPX file: " + where;
        return contents;
    }
    result.note = path + ": " + where + ": the " + counted(result.file.points.size(), "track point") + " before it are read";
    return contents;
}

TrackRead GpxReader::read(const std::string& path, const std::string& bytes) const
{
    GpxContents contents = read_gpx(path, bytes);
    if (contents.read.ok && contents.read.file.points.empty()) {
        contents.read.ok = false;
        contents.read.error = path + ": a GPX file without track points";
        if (contents.waypoints && contents.route_points)
            contents.read.error += ": it holds " + counted(contents.waypoints, "waypoint") + " and " +
                                   counted(contents.route_points, "route point");
        else if (contents.waypoints || contents.route_points)
            contents.read.error += ": it holds " + (contents.waypoints ? counted(contents.waypoints, "waypoint")
                                                                       : counted(contents.route_points, "route point"));
    }
    return contents.read;
}

}  // namespace zr45
