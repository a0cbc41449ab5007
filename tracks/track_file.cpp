#include "tracks/track_file.h"

#include "analysis/speed_track.h"
#include "tracks/fit_reader.h"
#include "tracks/gpx_reader.h"
#include "tracks/nmea_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zr45 {

void note_what_points_hold(TrackFile& file)
{
    for (const TrackPoint& p : file.points) {
        file.has_speed = file.has_speed || !std::isnan(p.speed);
        file.has_hdop = file.has_hdop || !std::isnan(p.hdop);
        file.has_satellites = file.has_satellites || p.satellites >= 0;
    }
}

const std::vector<std::unique_ptr<TrackReader>>& track_readers()
{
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
    for (const std::unique_ptr<TrackReader>& reader : track_readers())
        if (reader->recognises(head))
            return reader.get();
    return nullptr;
}

TrackRead read_logger_track(const std::string& path)
{
    TrackRead result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = path + ": it cannot be opened (" + std::strerror(errno) + ")";
        return result;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        result.error = path + ": it cannot be read (" + std::strerror(errno) + ")";
        return result;
    }
    const std::string all = std::move(bytes).str();
    const TrackReader* reader = reader_for(std::string_view(all).substr(0, 4096));
    if (!reader) {
        result.error = path + ": not a track file this program reads (GPX, NMEA, FIT)";
        return result;
    }
    return reader->read(path, all);
}

namespace {

bool digits(std::string_view text, size_t at, size_t n, int& value)
{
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
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':' || !digits(text, 0, 4, year) || !digits(text, 5, 2, month) ||
        !digits(text, 8, 2, day) || !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) ||
        !digits(text, 17, 2, second))
        return false;
    size_t at = 19;
    int fraction_ms = 0;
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
        if (text[at] == 'Z' && at + 1 == text.size()) {
            ++at;
        } else if (text[at] == '+' || text[at] == '-') {
            int oh, om;
            const bool colon = at + 3 < text.size() && text[at + 3] == ':';
            if (!digits(text, at + 1, 2, oh) || !digits(text, at + (colon ? 4 : 3), 2, om) ||
                at + (colon ? 6 : 5) != text.size())
                return false;
            offset_minutes = (text[at] == '-' ? -1 : 1) * (oh * 60 + om);
            at = text.size();
        }
    }
    if (at != text.size() || year < 2000 || year > 2255 || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour > 23 || minute > 59 || second > 60)
        return false;
    SbpTime t;
    t.year = static_cast<uint8_t>(year - 2000);
    t.month = static_cast<uint8_t>(month);
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(hour);
    t.minute = static_cast<uint8_t>(minute);
    t.second = static_cast<uint8_t>(std::min(second, 59));
    ms = milliseconds_since_2000(t, 0) + (second == 60 ? 1000 : 0) + fraction_ms - int64_t(offset_minutes) * 60000;
    return true;
}

}  // namespace zr45
