#pragma once
// Track files, recognised by their content: the device's own log, and the
// files of other loggers: GPX 1.0 and 1.1, NMEA 0183 text, FIT activity
// files. Each format has a reader of its own; each gives the same plain
// points. Where a file holds no recorded speed (or course), it is worked out
// from the positions, and the file says so.
#include "model/browser.h"
#include "model/gps_point.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zr45 {

struct GpsTrack {
    std::string format;  // "ZR45 log", "GPX 1.1", "NMEA 0183", "FIT"
    std::string device;  // the logger the file names (GPX creator, FIT manufacturer and product); may be empty
    std::vector<GpsPoint> points;
    // Whether any point holds a recorded speed, an HDOP, a satellite count.
    bool has_speed = false;
    bool has_hdop = false;
    bool has_satellites = false;
    // The speeds (courses) come from the positions: the file records none.
    bool speed_from_positions = false;
    bool course_from_positions = false;
};

// The fields a file's points hold, as read: a speed or course filled in from
// the positions counts as that, not as recorded.
PointFields point_fields(const GpsTrack& file);

// Whether a number a file gives for an elevation, a speed, a course or an
// HDOP can be one: within a million of zero. A larger one is damage (and
// would not fit the point's float).
inline bool plausible(double v) { return std::isfinite(v) && std::abs(v) <= 1e6; }

// "1 point", "3 points": a count and its noun.
std::string counted(size_t n, const char* noun);

// Sets has_speed, has_hdop and has_satellites from the points.
void note_what_points_hold(GpsTrack& file);

// The outcome of a read: the file, or the reason it cannot be read.
struct TrackRead {
    bool ok = false;
    GpsTrack file;
    std::string error;  // "<path>: <why>" when not ok
    std::string note;   // "<path>: <what>" when it was read only in part
};

class TrackReader {
public:
    virtual ~TrackReader() = default;
    // Whether the file's first bytes are this format's.
    virtual bool recognises(std::string_view head) const = 0;
    // Reads the whole file's bytes (read from path, which names it in errors).
    virtual TrackRead read(const std::string& path, const std::string& bytes) const = 0;
};

// The readers of every format, GPX, NMEA, FIT.
const std::vector<std::unique_ptr<TrackReader>>& track_readers();
// The reader that recognises these first bytes; nullptr for none.
const TrackReader* reader_for(std::string_view head);
// The format read_track gives the device's own log.
constexpr const char* kDeviceLogFormat = "ZR45 log";
// Whether a reader of another logger's format recognises the file's first
// bytes (false too when it cannot be opened).
bool from_other_logger(const std::string& path);
// Reads a track file of any kind: another logger's file when a reader
// recognises its first bytes, else the device's log file; then, with fill,
// fills in the speeds and courses a file does not record.
TrackRead read_track(const std::string& path, bool fill = true);
// Speeds and courses, where no point holds them, from the positions of the
// usable points (a valid time and a fix), not across a pause of more than
// gap_s seconds: a point's speed is the way to it from the point before over
// the time between (the first one's, the way on; marked speed_from_positions),
// its course the bearing from the point before to the one after. Says which
// it filled.
struct FilledFrom {
    bool speed = false;
    bool course = false;
};
FilledFrom fill_from_positions(std::vector<GpsPoint>& points, double gap_s);
// The same for a file's points, not across a pause (kPauseSeconds), noting
// in the file what it filled (speed_from_positions, course_from_positions).
void fill_from_positions(GpsTrack& file);

// Milliseconds after 2000-01-01 00:00:00 UTC of an ISO 8601 date-time
// ("2024-06-15T10:00:00Z", with a fraction, or an offset "+02:00");
// false when the text is not one.
bool parse_iso_time(std::string_view text, int64_t& ms);

}  // namespace zr45
