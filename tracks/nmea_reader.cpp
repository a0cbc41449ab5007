/*
 * Reads NMEA 0183 logs line by line, splitting each line into sentences at every "$" or "!" and
 * checking each sentence's checksum. Valid RMC and GGA sentences are grouped into epochs by their
 * time field, and GSA adds to whichever epoch is open. An epoch becomes a point only if it held an
 * RMC sentence: RMC gives time, fix, position, speed and course, GGA gives satellites, HDOP and
 * elevation, and GSA gives HDOP. Skipped sentences are counted by flaw for the result's note, and
 * reading fails when no point comes out.
 */
#include "tracks/nmea_reader.h"

#include "analysis/speed_track.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace zr45 {

namespace {

// One knot is 1852 m an hour, about 0.5144 m/s.
constexpr double kKnot = 1852.0 / 3600.0;  // m/s

bool sentence_start(std::string_view line)
{
    // "$" or "!", a two-letter talker and a three-letter type, then a comma.
    if (line.size() < 7 || (line[0] != '$' && line[0] != '!') || line[6] != ',')
        return false;
    // Only upper-case letters are allowed in the talker and type, as in "$GPRMC,".
    for (size_t k = 1; k < 6; ++k)
        if (line[k] < 'A' || line[k] > 'Z')
            return false;
    return true;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Why a sentence is skipped.
enum class Flaw { None, Checksum, Cut };

// The fields of a sentence whose checksum holds, after the "$GPRMC" word;
// the flaw of one without a checksum or cut short (Cut), or with a wrong
// checksum (Checksum).
Flaw checked_fields(std::string_view line, std::vector<std::string_view>& fields)
{
    if (!sentence_start(line))
        return Flaw::Cut;
    const size_t star = line.rfind('*');
    // The "*" must be followed by exactly two characters; anything after them makes the sentence
    // count as cut short.
    if (star == std::string_view::npos || star + 3 != line.size())
        return Flaw::Cut;
    const int high = hex_digit(line[star + 1]), low = hex_digit(line[star + 2]);
    if (high < 0 || low < 0)
        return Flaw::Cut;
    unsigned sum = 0;
    // The checksum is the XOR of every byte between the leading sign and the "*"; "*4A" must equal
    // 74.
    for (size_t k = 1; k < star; ++k)
        sum ^= static_cast<unsigned char>(line[k]);
    if (sum != unsigned(high * 16 + low))
        return Flaw::Checksum;
    fields.clear();
    std::string_view body = line.substr(7, star - 7);
    // Splits on each comma, so "a,,b," gives "a", "", "b" and "", and v[0] is the first field
    // after the sentence word.
    for (;;) {
        const size_t comma = body.find(',');
        fields.push_back(body.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        body.remove_prefix(comma + 1);
    }
    return Flaw::None;
}

std::optional<double> number(std::string_view text)
{
    double v = 0;
    if (text.empty())
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts no leading "+"; trailing characters and values plausible() rejects give
    // none too.
    if (error != std::errc() || end != text.data() + text.size() || !plausible(v))
        return std::nullopt;
    return v;
}

// "ddmm.mmmm" and its hemisphere in 1e-7 degree.
std::optional<int32_t> angle(std::string_view value, std::string_view hemisphere, int degree_digits, double limit)
{
    const std::optional<double> v = number(value);
    // Latitude needs at least four characters and longitude five, so the degrees and whole minutes
    // are written.
    if (!v || *v < 0 || value.size() < size_t(degree_digits) + 2 || hemisphere.size() != 1)
        return std::nullopt;
    const double whole = std::floor(*v / 100);
    // "4807.038" gives 48 degrees and 7.038 minutes, 48.1173 degrees, and with "N" 481173000 in
    // 1e-7 degree; "W" and "S" make it negative.
    const double deg = whole + (*v - whole * 100) / 60;
    if (deg > limit || *v - whole * 100 >= 60)
        return std::nullopt;
    const char h = hemisphere[0];
    if (h != 'N' && h != 'S' && h != 'E' && h != 'W')
        return std::nullopt;
    return static_cast<int32_t>(std::lround(deg * 1e7)) * ((h == 'S' || h == 'W') ? -1 : 1);
}

// Milliseconds into the day of "hhmmss" with an optional fraction.
std::optional<int64_t> time_of_day(std::string_view text)
{
    const std::optional<double> v = number(text);
    // At least six characters, so hours, minutes and seconds are all written.
    if (!v || text.size() < 6 || *v < 0 || *v >= 240000)
        return std::nullopt;
    const int64_t whole = static_cast<int64_t>(*v);
    const int64_t h = whole / 10000, m = whole / 100 % 100, s = whole % 100;
    if (h > 23 || m > 59 || s > 60)
        return std::nullopt;
    // "123519.25" gives 12 h, 35 min and 19 s, 45319 s, plus 250 ms: 45319250. A second of 60 is
    // allowed.
    return (h * 3600 + m * 60 + s) * 1000 + std::llround((*v - double(whole)) * 1000);
}

// Milliseconds after 2000 of the day "ddmmyy" (years 2000 to 2099).
std::optional<int64_t> date(std::string_view text)
{
    if (text.size() != 6)
        return std::nullopt;
    int v[3];
    for (int k = 0; k < 3; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[2 * k])) || !std::isdigit(static_cast<unsigned char>(text[2 * k + 1])))
            return std::nullopt;
        v[k] = (text[2 * k] - '0') * 10 + (text[2 * k + 1] - '0');
    }
    // The day is only checked to lie in 1 to 31, whatever the month; "230394" is day 23 of March
    // 2094.
    if (v[0] < 1 || v[0] > 31 || v[1] < 1 || v[1] > 12)
        return std::nullopt;
    SbpTime t;
    t.year = static_cast<uint8_t>(v[2]);
    t.month = static_cast<uint8_t>(v[1]);
    t.day = static_cast<uint8_t>(v[0]);
    return milliseconds_since_2000(t, 0);
}

// What the sentences of one fix time say.
struct Epoch {
    // Compared as written, so "123519" and "123519.00" start different epochs.
    std::string time;  // the time field as written
    bool rmc = false;
    GpsPoint point;
};

}  // namespace

bool NmeaReader::recognises(std::string_view head) const
{
    // A sentence at the start of one of the first lines.
    for (size_t at = 0; at < head.size();) {
        const size_t end = std::min(head.find('\n', at), head.size());
        std::string_view line = head.substr(at, end - at);
        // Leading blanks and any of the UTF-8 byte-order mark's bytes are skipped, so a marked
        // first line is still recognised.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '\xEF' ||
                                 line.front() == '\xBB' || line.front() == '\xBF'))
            line.remove_prefix(1);
        if (sentence_start(line))
            return true;
        at = end + 1;
    }
    return false;
}

TrackRead NmeaReader::read(const std::string& path, const std::string& bytes) const
{
    TrackRead result;
    GpsTrack& file = result.file;
    file.format = "NMEA 0183";
    Epoch epoch;
    size_t sentences = 0;
    auto finish = [&] {
        if (epoch.rmc)
            file.points.push_back(epoch.point);
        epoch = Epoch{};
    };
    // The sentence of another time starts the next epoch.
    auto at_time = [&](std::string_view time) {
        if (epoch.time != time) {
            finish();
            epoch.time = std::string(time);
        }
    };
    size_t wrong_checksum = 0, cut_short = 0;
    std::vector<std::string_view> v;
    std::string_view all(bytes);
    for (size_t at = 0; at < all.size();) {
        const size_t end = std::min(all.find('\n', at), all.size());
        const std::string_view line = all.substr(at, end - at);
        // Moving past the newline ends the loop once the last line, with or without a newline, is
        // read.
        at = end + 1;
        // A sentence starts at each "$" or "!", which no sentence holds
        // otherwise: one cut short and the next run together are two.
        for (size_t start = line.find_first_of("$!"); start != std::string_view::npos;) {
            const size_t next = line.find_first_of("$!", start + 1);
            // With no further sign, the sentence runs to the line's end.
            std::string_view sentence = line.substr(start, next - start);
            start = next;
            // Trailing carriage returns and spaces are dropped so the checksum's two digits end
            // the sentence.
            while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == ' '))
                sentence.remove_suffix(1);
            const Flaw flaw = checked_fields(sentence, v);
            if (flaw != Flaw::None) {
                ++(flaw == Flaw::Checksum ? wrong_checksum : cut_short);
                continue;
            }
            ++sentences;
            // The type is the three letters after the talker: "RMC" in "$GPRMC".
            const std::string_view type = sentence.substr(3, 3);
            // Nine fields are needed so that v[8], the date, exists.
            if (type == "RMC" && v.size() >= 9) {
                at_time(v[0]);
                GpsPoint& p = epoch.point;
                const std::optional<int64_t> of_day = time_of_day(v[0]);
                const std::optional<int64_t> day = date(v[8]);
                p.valid_time = of_day && day;
                // A point without both a time and a date keeps ms 0 and valid_time false, but is
                // still kept.
                p.ms = p.valid_time ? *day + *of_day : 0;
                const std::optional<int32_t> lat = angle(v[2], v[3], 2, 90), lon = angle(v[4], v[5], 3, 180);
                // A point has a fix only with status "A" and both angles readable; otherwise the
                // position is 0.
                p.fix = v[1] == "A" && lat && lon;
                p.lat = lat.value_or(0);
                p.lon = lon.value_or(0);
                // 10 knots become about 5.144 m/s.
                if (const std::optional<double> sog = number(v[6]); sog && *sog >= 0)
                    p.speed = float(*sog * kKnot);
                if (const std::optional<double> cog = number(v[7]))
                    p.course = float(std::fmod(std::fmod(*cog, 360) + 360, 360));
                epoch.rmc = true;
            } else if (type == "GGA" && v.size() >= 9) {
                at_time(v[0]);
                GpsPoint& p = epoch.point;
                if (const std::optional<double> n = number(v[6]); n && *n >= 0 && *n <= 127)
                    p.satellites = static_cast<int8_t>(*n);
                if (const std::optional<double> h = number(v[7]); h && *h >= 0)
                    p.hdop = float(*h);
                if (const std::optional<double> alt = number(v[8]))
                    p.elevation = float(*alt);
            } else if (type == "GSA" && v.size() >= 16) {
                // GSA does not start an epoch: its HDOP, the sixteenth field, goes to the open
                // epoch and overwrites one GGA set before it.
                if (const std::optional<double> h = number(v[15]); h && *h >= 0)
                    epoch.point.hdop = float(*h);
            }
        }
    }
    // The last epoch has no later time to close it.
    finish();
    if (file.points.empty()) {
        // Readable sentences without any RMC point get a different error from a file with no
        // readable sentence.
        result.error = path + (sentences ? ": no RMC sentence with a time and date" : ": no NMEA sentence could be read");
        return result;
    }
    if (wrong_checksum || cut_short) {
        std::string kinds;
        if (wrong_checksum)
            kinds = std::to_string(wrong_checksum) + " with a wrong checksum";
        if (cut_short)
            kinds += (kinds.empty() ? "" : ", ") + std::to_string(cut_short) + " cut short";
        // The note gives the total skipped and the count of each flaw that occurred.
        result.note = path + ": " + counted(wrong_checksum + cut_short, "sentence") + " skipped: " + kinds;
    }
    note_what_points_hold(file);
    result.ok = true;
    return result;
}

}  // namespace zr45
