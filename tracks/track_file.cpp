/*
 * Reads track files of any kind, choosing the format from the file's first 4096 bytes. The GPX,
 * NMEA and FIT readers are tried in that order; when none recognises the bytes, the file is read
 * as the device's own log, record by record. Another logger's file is read whole and is refused
 * when none of its points has a time. After a successful read, a speed or course that no point
 * records can be worked out from neighbouring usable positions. The file also parses ISO 8601
 * date-times into milliseconds after 2000.
 */
#include "tracks/track_file.h"

#include "analysis/speed_track.h"
#include "host/path.h"
#include "model/sbp_file.h"
#include "tracks/fit_reader.h"
#include "tracks/gpx_reader.h"
#include "tracks/nmea_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zr45 {

// Only a count of exactly 1 takes the singular: 0 gives "0 points".
std::string counted(size_t n, const char* noun)
{
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The flags are only ever set, never cleared, so a flag already true stays true. A negative
// satellite count means the point holds none.
void note_what_points_hold(GpsTrack& file)
{
    for (const GpsPoint& p : file.points) {
        file.has_speed = file.has_speed || !std::isnan(p.speed);
        file.has_hdop = file.has_hdop || !std::isnan(p.hdop);
        file.has_satellites = file.has_satellites || p.satellites >= 0;
    }
}

// The file's flags replace what fields_held reports for speed, HDOP and satellites. A course
// counts only when recorded, so a course worked out from positions is reported through
// course_from_positions instead.
PointFields point_fields(const GpsTrack& file)
{
    PointFields f = fields_held(file.points);
    f.speed = file.has_speed;
    f.hdop = file.has_hdop;
    f.satellites = file.has_satellites;
    f.speed_from_positions = file.speed_from_positions;
    f.course_from_positions = file.course_from_positions;
    f.course = f.course && !file.course_from_positions;
    return f;
}

const std::vector<std::unique_ptr<TrackReader>>& track_readers()
{
    // The list is built once, on the first call. Its order decides which reader wins when more
    // than one recognises the same head.
    static const std::vector<std::unique_ptr<TrackReader>> readers = [] {
        std::vector<std::unique_ptr<TrackReader>> r;
        r.push_back(std::make_unique<GpxReader>());
        r.push_back(std::make_unique<NmeaReader>());
        r.push_back(std::make_unique<FitReader>());
        return r;
    }();
    return readers;
}

const TrackReader* reader_for(std::string_view head)
{
    // The first reader in the list that recognises the head is used.
    for (const std::unique_ptr<TrackReader>& reader : track_readers())
        if (reader->recognises(head))
            return reader.get();
    return nullptr;
}

namespace {

// The first bytes of a file, enough for the readers to know their format.
bool file_head(const std::string& path, std::string& head, std::string& error)
{
    std::ifstream in(native_path(path), std::ios::binary);
    if (!in) {
        error = path + ": it cannot be opened (" + std::strerror(errno) + ")";
        return false;
    }
    // A file shorter than 4096 bytes gives a shorter head, and an empty file gives an empty one;
    // both still count as opened.
    head.resize(4096);
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return true;
}

TrackRead read_other_logger(const std::string& path, const TrackReader& reader)
{
    TrackRead result;
    std::ifstream in(native_path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || in.bad()) {
        result.error = path + ": it cannot be read (" + std::strerror(errno) + ")";
        return result;
    }
    result = reader.read(path, std::move(bytes).str());
    // Without a time no point can be part of a result, nor of a session.
    const std::vector<GpsPoint>& points = result.file.points;
    // A read that already failed keeps its own error; only a successful read with no timed point
    // is turned into a failure.
    if (result.ok && std::none_of(points.begin(), points.end(), [](const GpsPoint& p) { return p.valid_time; })) {
        result.ok = false;
        result.error = path + ": " + counted(points.size(), "point") + ", none with a time";
    }
    return result;
}

TrackRead read_device_log(const std::string& path)
{
    TrackRead result;
    // A nonzero status is a failure. On success the message, if any, is kept as a note that the
    // file was read only in part.
    const LogFileData data = read_log_file(path);
    if (data.status != 0) {
        result.error = data.message;
        return result;
    }
    result.note = data.message;
    const RecordArea area = record_area(data.bytes.data(), data.bytes.size());
    GpsTrack& file = result.file;
    file.format = kDeviceLogFormat;
    file.points.resize(area.count);
    for (size_t i = 0; i < area.count; ++i)
        file.points[i] = gps_point_of(area.record(i));
    note_what_points_hold(file);
    result.ok = true;
    return result;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

bool from_other_logger(const std::string& path)
{
    std::string head, error;
    return file_head(path, head, error) && reader_for(head);
}

TrackRead read_track(const std::string& path, bool fill)
{
    std::string head;
    TrackRead result;
    if (!file_head(path, head, result.error))
        return result;
    const TrackReader* reader = reader_for(head);
    result = reader ? read_other_logger(path, *reader) : read_device_log(path);
    if (result.ok && fill)
        fill_from_positions(result.file);
    return result;
}

void fill_from_positions(GpsTrack& file)
{
    // The gap between neighbours is the analysis's pause length, so filling never bridges a pause.
    const FilledFrom filled = fill_from_positions(file.points, kPauseSeconds);
    file.speed_from_positions = filled.speed;
    file.course_from_positions = filled.course;
}

FilledFrom fill_from_positions(std::vector<GpsPoint>& p, double gap_s)
{
    // Both fields start as fillable, and any point that holds a value clears that field. Filling
    // is therefore all or nothing: one recorded speed anywhere means no speed is filled.
    FilledFrom filled{true, true};
    for (const GpsPoint& q : p) {
        filled.speed = filled.speed && std::isnan(q.speed);
        filled.course = filled.course && std::isnan(q.course);
    }
    if (!filled.speed && !filled.course)
        return filled;
    // Points without a valid time or a fix are left as they are and are never anyone's neighbour.
    std::vector<size_t> usable;
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i].valid_time && p[i].fix)
            usable.push_back(i);
    // The gap is converted to milliseconds, truncated: 5.5 s becomes 5500.
    const auto gap = static_cast<int64_t>(gap_s * 1000);
    // Whether the usable points m and m + 1 are neighbours: time goes
    // forward between them, by no more than the gap.
    auto joined = [&](size_t m) {
        const int64_t dt = p[usable[m + 1]].ms - p[usable[m]].ms;
        // A duplicate time or a time that goes backwards breaks the link, just as a pause does.
        return dt > 0 && dt <= gap;
    };
    for (size_t m = 0; m < usable.size(); ++m) {
        GpsPoint& here = p[usable[m]];
        const bool from_before = m > 0 && joined(m - 1), on_after = m + 1 < usable.size() && joined(m);
        // The neighbours on either side, this point standing in for a missing one.
        const GpsPoint& before = from_before ? p[usable[m - 1]] : here;
        const GpsPoint& after = on_after ? p[usable[m + 1]] : here;
        if (filled.speed) {
            // The way to this point over its time, as the analysis runs it;
            // the first point's, the way on.
            const GpsPoint &from = from_before ? before : here, &to = from_before ? here : after;
            const double seconds = double(to.ms - from.ms) / 1000.0;
            here.speed = seconds > 0 ? float(great_circle_metres(from.lat, from.lon, to.lat, to.lon) / seconds) : 0.0f;
            here.speed_from_positions = true;
        }
        // A point with no neighbour keeps a NaN course. At the ends, the point itself stands in
        // for the missing neighbour, so the first point takes the bearing from itself to the next.
        if (filled.course && (from_before || on_after)) {
            // The differences are taken in int64_t, so they cannot overflow. The east distance is
            // scaled at the earlier point's latitude.
            const double north = double(int64_t(after.lat) - before.lat) * kMetresPerLatUnit;
            const double east = double(int64_t(after.lon) - before.lon) * metres_per_lon_unit(before.lat);
            // atan2(east, north) gives a bearing clockwise from north: due east is 90, and due
            // west is -90, which becomes 270 below.
            const double degrees = std::atan2(east, north) * 180.0 / kPi;
            here.course = float(degrees < 0 ? degrees + 360.0 : degrees);
        }
    }
    return filled;
}

namespace {

bool digits(std::string_view text, size_t at, size_t n, int& value)
{
    // Running past the end of the text is a failure, not a read out of bounds.
    if (at + n > text.size())
        return false;
    value = 0;
    for (size_t k = at; k < at + n; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return false;
        value = value * 10 + (text[k] - '0');
    }
    return true;
}

}  // namespace

bool parse_iso_time(std::string_view text, int64_t& ms)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    int year, month, day, hour, minute, second;
    // Only the fixed layout YYYY-MM-DD, then T or a space, then HH:MM:SS, is accepted.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':' || !digits(text, 0, 4, year) || !digits(text, 5, 2, month) ||
        !digits(text, 8, 2, day) || !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) ||
        !digits(text, 17, 2, second))
        return false;
    size_t at = 19;
    int fraction_ms = 0;
    // Only the first three fraction digits count, because scale falls to 0: ".5" gives 500 and
    // ".123456" gives 123. A comma is accepted as the separator.
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        int scale = 100, n = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction_ms += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
            ++n;
        }
        if (n == 0)
            return false;
    }
    int offset_minutes = 0;
    if (at < text.size()) {
        // A Z is accepted only as the last character. Any other trailing text leaves at short of
        // the end, and the check below rejects it.
        if (text[at] == 'Z' && at + 1 == text.size()) {
            ++at;
        } else if (text[at] == '+' || text[at] == '-') {
            int oh, om;
            // The offset may be "+02:00" or "+0200", and it must end the text.
            const bool colon = at + 3 < text.size() && text[at + 3] == ':';
            if (!digits(text, at + 1, 2, oh) || !digits(text, at + (colon ? 4 : 3), 2, om) ||
                at + (colon ? 6 : 5) != text.size())
                return false;
            // The offset is subtracted below: 10:00+02:00 becomes 08:00 UTC.
            offset_minutes = (text[at] == '-' ? -1 : 1) * (oh * 60 + om);
            at = text.size();
        }
    }
    // The year must fall within 2000–2255, because it is stored as a uint8_t counted from 2000.
    if (at != text.size() || year < 2000 || year > 2255 || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour > 23 || minute > 59 || second > 60)
        return false;
    SbpTime t;
    t.year = static_cast<uint8_t>(year - 2000);
    t.month = static_cast<uint8_t>(month);
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(hour);
    t.minute = static_cast<uint8_t>(minute);
    // A leap second 60 is stored as 59 with 1000 ms added, so 23:59:60 falls on the next minute's
    // 00 second.
    t.second = static_cast<uint8_t>(std::min(second, 59));
    ms = milliseconds_since_2000(t, 0) + (second == 60 ? 1000 : 0) + fraction_ms - int64_t(offset_minutes) * 60000;
    return true;
}

}  // namespace zr45
