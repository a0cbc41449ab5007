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

// Sets a point's field from its element's text; false when the text is no value.
bool fill(GpsPoint& p, Field field, std::string_view text)
{
    double v = 0;
    switch (field) {
    case Field::None: return true;
    case Field::Time: return (p.valid_time = parse_iso_time(text, p.ms));
    case Field::Elevation: return number(text, v) && (p.elevation = float(v), true);
    case Field::Speed: return number(text, v) && v >= 0 && (p.speed = float(v), true);
    case Field::Course: return number(text, v) && (p.course = float(std::fmod(std::fmod(v, 360) + 360, 360)), true);
    case Field::Hdop: return number(text, v) && v >= 0 && (p.hdop = float(v), true);
    case Field::Satellites:
        return number(text, v) && v >= 0 && v <= 127 && v == std::floor(v) && (p.satellites = int8_t(v), true);
    }
    return false;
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

TrackRead GpxReader::read(const std::string& path, const std::string& bytes) const
{
    TrackRead result;
    GpsTrack& file = result.file;
    auto fail = [&](const std::string& why) {
        result.ok = false;
        result.error = path + ": " + why;
        return result;
    };
    if (bytes.size() > size_t(INT_MAX))
        return fail("too large for a GPX file");
    // No network, no entities from outside, no substitution: the file is data.
    xmlSetGenericErrorFunc(nullptr, ignore_errors);
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader)
        return fail("not a GPX file: it cannot be read as XML");
    xmlTextReaderPtr r = reader.get();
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
                if (!fill(point, field, text))
                    ++file.skipped;
                field = Field::None;
            } else if (in_point && name == "trkpt") {
                in_point = false;
                file.points.push_back(point);
            } else if (name == "trk") {
                in_track = false;
            }
        }
    }
    if (status != 0)
        return fail(root_seen ? "not a whole GPX file: its XML breaks off or is malformed at line " +
                                    std::to_string(xmlTextReaderGetParserLineNumber(r))
                              : "not a GPX file: it cannot be read as XML");
    if (file.points.empty())
        return fail("a GPX file without track points");
    note_what_points_hold(file);
    result.ok = true;
    return result;
}

}  // namespace zr45
