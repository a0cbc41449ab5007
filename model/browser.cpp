/*
 * Formats the browser's cells only on request, from decoded device records or from another
 * logger's points, and the BrowserModel holds one kind or the other. reset followed by fill loads
 * records under a fixed set of headings. show_points swaps in points, with columns chosen from the
 * fields those points hold. Each load bumps generation_, so holders of row data can tell that a
 * new table replaced the old one. widest_cells formats values at their extremes so callers can
 * size columns without scanning every row.
 */
#include "model/browser.h"

#include "model/number_text.h"
#include "model/position.h"
#include "model/text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace zr45 {

namespace {

// One heading per column. Column 14 (===RMC===) has a heading, but put_record_cell writes nothing
// under it.
const char* const kHeadings[kBrowserColumns] = {"SBP-W2", "HDOP", "SVID#", "Msec", "UTC",
                                                "SVID List", "Lat", "Lon", "Alt", "SOG",
                                                "COG", "Climb Rate", "EE_VEL", "EE_CR", "===RMC==="};

const char kHexDigits[] = "0123456789abcdef";

// Copies without a terminator and returns the end, so writers can chain; the callers build
// std::string from the returned range.
char* put_text(char* p, const char* text)
{
    while (*text)
        *p++ = *text++;
    return p;
}

// "%04d-%02d-%02d %02d:%02d:%02d" of the record's time; a second of 60 or
// more marks a record without a valid fix time.
char* put_record_time(char* p, uint32_t utc)
{
    // The year is an offset from 2000, so 8 becomes 2008.
    const SbpTime t = decode_sbp_time(utc).time;
    if (t.second >= 60)
        return put_text(p, "2008-01-01 00:00:00");
    p = put_zero_padded(p, 2000u + t.year, 4);
    *p++ = '-';
    p = put_zero_padded(p, t.month, 2);
    *p++ = '-';
    p = put_zero_padded(p, t.day, 2);
    *p++ = ' ';
    p = put_zero_padded(p, t.hour, 2);
    *p++ = ':';
    p = put_zero_padded(p, t.minute, 2);
    *p++ = ':';
    return put_zero_padded(p, t.second, 2);
}

}  // namespace

char* put_record_cell(char* p, const SbpRecord& r, size_t row_number, int column)
{
    switch (column) {
    case 0: return put_int(p, static_cast<int64_t>(row_number));
    // hdop counts fifths: 13 gives " 2" from 13 / 5, then (13 % 5) × 2 = 6, for " 2.6".
    case 1:  // "%2d.%0d"
        p = put_space_padded(p, r.hdop / 5, 2);
        *p++ = '.';
        return put_int(p, (r.hdop % 5) * 2);
    case 2: return put_int(p, r.svid_count);
    case 3: return put_int(p, r.msec);
    case 4: return put_record_time(p, r.utc);
    // Eight nibbles from the top, so 0x1A prints "0000001ah".
    case 5:  // "%08xh"
        for (int shift = 28; shift >= 0; shift -= 4)
            *p++ = kHexDigits[(r.svid_list >> shift) & 0xF];
        *p++ = 'h';
        return p;
    case 6: return put_int(p, r.lat);
    case 7: return put_int(p, r.lon);
    case 8: return put_int(p, r.alt);
    case 9:  // "%3d cm/s"
        p = put_space_padded(p, r.sog, 3);
        return put_text(p, " cm/s");
    // cog is in hundredths: 12345 prints "123.45", and 7 prints "0.07".
    case 10:  // "%d.%02d"
        p = put_int(p, r.cog / 100);
        *p++ = '.';
        return put_zero_padded(p, static_cast<uint32_t>(r.cog % 100), 2);
    case 11: return put_int(p, r.climb_rate);
    case 12: return put_int(p, r.ee_vel);
    case 13: return put_int(p, r.ee_cr);
    // Column 14, and any column out of range, leaves the cell empty.
    default: return p;
    }
}

std::string record_cell(const SbpRecord& r, size_t row_number, int column)
{
    // The fixed buffer relies on every cell fitting in kRecordCellMax; widest_cells shows the
    // longest texts these cases produce.
    char buf[kRecordCellMax];
    return std::string(buf, put_record_cell(buf, r, row_number, column));
}

std::string csv_line(const std::vector<std::string>& cells)
{
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i)
            line += ',';
        line += '"';
        // A cell a"b becomes "a""b", so a reader can tell an inner quote from the end of the cell.
        for (char c : cells[i]) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

std::string heading_csv_row()
{
    return csv_line(std::vector<std::string>(std::begin(kHeadings), std::end(kHeadings)));
}

char* put_record_csv_row(char* p, const SbpRecord& r, size_t row_number)
{
    // No cell of a record holds a double quote, so none needs doubling.
    for (int c = 0; c < kBrowserColumns; ++c) {
        if (c)
            *p++ = ',';
        *p++ = '"';
        // The cell is written straight into the row buffer, without the copy that record_cell
        // would make.
        p = put_record_cell(p, r, row_number, c);
        *p++ = '"';
    }
    return p;
}

std::string record_csv_row(const SbpRecord& r, size_t row_number)
{
    char buf[kRecordCsvRowMax];
    return std::string(buf, put_record_csv_row(buf, r, row_number));
}

// A field counts as held once any single point has it (not NaN, or satellites ≥ 0). The
// from_positions flags are left false here.
PointFields fields_held(const std::vector<GpsPoint>& points)
{
    PointFields f;
    for (const GpsPoint& p : points) {
        f.elevation = f.elevation || !std::isnan(p.elevation);
        f.speed = f.speed || !std::isnan(p.speed);
        f.course = f.course || !std::isnan(p.course);
        f.hdop = f.hdop || !std::isnan(p.hdop);
        f.satellites = f.satellites || p.satellites >= 0;
    }
    return f;
}

std::vector<std::string> judging_notes(const PointFields& f)
{
    std::vector<std::string> notes;
    if (f.speed_from_positions)
        notes.push_back("Speeds from positions: the file records none");
    if (!f.hdop)
        notes.push_back("HDOP not judged: the file records none");
    if (!f.satellites)
        notes.push_back("Satellites not judged: the file records none");
    return notes;
}

std::vector<PointColumn> point_columns(const PointFields& f)
{
    // Number, UTC, Lat and Lon are always shown; the optional columns follow in this fixed order.
    std::vector<PointColumn> columns{PointColumn::Number, PointColumn::Utc, PointColumn::Lat, PointColumn::Lon};
    const std::pair<bool, PointColumn> optional[] = {{f.elevation, PointColumn::Elevation},
                                                     {f.speed || f.speed_from_positions, PointColumn::Speed},
                                                     {f.course || f.course_from_positions, PointColumn::Course},
                                                     {f.hdop, PointColumn::Hdop},
                                                     {f.satellites, PointColumn::Satellites}};
    for (const auto& [held, column] : optional)
        if (held)
            columns.push_back(column);
    return columns;
}

std::string point_heading(PointColumn column, const PointFields& f)
{
    switch (column) {
    case PointColumn::Number: return "Point";
    case PointColumn::Utc: return "UTC";
    case PointColumn::Lat: return "Lat";
    case PointColumn::Lon: return "Lon";
    case PointColumn::Elevation: return "Elevation (m)";
    case PointColumn::Speed: return f.speed_from_positions ? "Speed from positions (m/s)" : "Speed (m/s)";
    case PointColumn::Course: return f.course_from_positions ? "Course from positions" : "Course";
    case PointColumn::Hdop: return "HDOP";
    case PointColumn::Satellites: return "Sats";
    }
    return {};
}

std::string point_cell(const GpsPoint& p, size_t row_number, PointColumn column)
{
    // A missing value (NaN) leaves the cell empty rather than printing "nan".
    auto number = [](float v, int decimals) { return std::isnan(v) ? std::string() : format("%.*f", decimals, double(v)); };
    switch (column) {
    case PointColumn::Number: return std::to_string(row_number);
    case PointColumn::Utc: {
        if (!p.valid_time)
            return {};
        // Milliseconds only where the logger recorded a fraction.
        const int64_t fraction = (p.ms % 1000 + 1000) % 1000;
        return fraction ? date_time_text(p.ms) + format(".%03d", int(fraction)) : date_time_text(p.ms);
    }
    // Positions are stored in 1e-7 degrees, so 123456789 prints "12.3456789".
    case PointColumn::Lat: return p.fix ? format("%.7f", p.lat / 1e7) : std::string();
    case PointColumn::Lon: return p.fix ? format("%.7f", p.lon / 1e7) : std::string();
    case PointColumn::Elevation: return number(p.elevation, 1);
    case PointColumn::Speed: return number(p.speed, 2);
    case PointColumn::Course: return number(p.course, 1);
    case PointColumn::Hdop: return number(p.hdop, 1);
    case PointColumn::Satellites: return p.satellites >= 0 ? std::to_string(p.satellites) : std::string();
    }
    return {};
}

std::string map_link_for(int32_t lat, int32_t lon, const std::string& host)
{
    return host + "/maps?q=" + position_text(PoiPosition{lat, lon}) + "&spn=0.05636,0.011996&t=k  ";
}

BrowserModel::BrowserModel() : widths_{64, 34, 34, 49, 113, 29, 80, 85, 53, 48, 38, 64, 52, 151, 64} {}

void BrowserModel::reset(size_t n)
{
    // Bumped first, so any change below belongs to a table with a new count.
    ++generation_;
    points_.clear();
    // shrink_to_fit releases a large earlier load's memory instead of keeping its capacity.
    points_.shrink_to_fit();
    point_columns_.clear();
    point_fields_ = {};
    source_format.clear();
    source_device.clear();
    records_.clear();
    records_.shrink_to_fit();
    records_.reserve(n);
    byte_sum_ = 0;
    // One row for the headings plus n record rows. Rows that no fill has reached yet give empty
    // cells, because record_at returns nullptr for them.
    rows_ = n + 1;
    columns_ = kBrowserColumns;
    headings_ = true;
    // Columns 11–14 get new widths after every reset, replacing the constructor's values.
    widths_[11] = widths_[12] = widths_[13] = 20;
    widths_[14] = 430;
}

size_t BrowserModel::fill(const uint8_t* bytes, size_t n)
{
    // The sum covers the raw bytes before decoding and wraps modulo 2^32.
    for (size_t i = 0; i < n * kSbpRecordSize; ++i)
        byte_sum_ += bytes[i];
    for (size_t i = 0; i < n; ++i)
        records_.push_back(decode_sbp_record(bytes + i * kSbpRecordSize));
    // More records than reset announced widen the table instead of being hidden.
    if (records_.size() + 1 > rows_)
        rows_ = records_.size() + 1;
    return records_.size();
}

void BrowserModel::clear()
{
    // Assigning a new model would set the count back to 0, so a later load could repeat an earlier
    // count; carrying it over and adding one keeps every table's count distinct.
    const uint64_t generation = generation_;
    *this = BrowserModel();
    generation_ = generation + 1;
}

void BrowserModel::show_points(std::vector<GpsPoint> points, const PointFields& fields)
{
    // reset bumps the generation and empties the records, so record_at finds nothing and
    // position_at falls through to the points.
    reset(0);
    points_ = std::move(points);
    point_fields_ = fields;
    point_columns_ = point_columns(fields);
    rows_ = points_.size() + 1;
    columns_ = static_cast<int>(point_columns_.size());
}

bool BrowserModel::position_at(size_t row, int32_t& lat, int32_t& lon) const
{
    if (const SbpRecord* r = record_at(row)) {
        lat = r->lat;
        lon = r->lon;
        return true;
    }
    // Row 1 is points_[0]. A point without a fix has no position.
    if (!holds_points() || row < 1 || row > points_.size() || !points_[row - 1].fix)
        return false;
    lat = points_[row - 1].lat;
    lon = points_[row - 1].lon;
    return true;
}

std::vector<std::string> BrowserModel::widest_cells(int column, size_t last_row) const
{
    std::vector<std::string> cells;
    if (column < 0 || column >= columns_)
        return cells;
    if (holds_points()) {
        GpsPoint wide;
        wide.valid_time = wide.fix = true;
        // A time with a nonzero fraction, so the UTC cell carries its milliseconds.
        wide.ms = 86400000LL * 366 * 25 + 999;  // a date-time with milliseconds
        wide.satellites = 99;
        // The most negative positions give the most digits plus a minus sign.
        wide.lat = -900000000;
        wide.lon = -1800000000;
        wide.elevation = -99999.9f;
        wide.speed = 999.99f;
        wide.course = 359.9f;
        wide.hdop = 99.9f;
        cells.push_back(point_cell(wide, last_row, point_columns_[static_cast<size_t>(column)]));
        return cells;
    }
    // Each field at its extremes, and the satellites' mask in hexadecimal
    // digits of every width.
    std::vector<SbpRecord> extremes(2);
    // The first record sets unsigned fields to their maximum and signed fields to their minimum;
    // the second does the opposite.
    extremes[0] = {255, 255, 65535, 0xFFFFFFFF, 0xFFFFFFFF, std::numeric_limits<int32_t>::min(),
                   std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), 65535, 65535,
                   std::numeric_limits<int16_t>::min(), 255, 255};
    extremes[1] = {0, 0, 0, 0, 0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                   std::numeric_limits<int32_t>::max(), 0, 0, std::numeric_limits<int16_t>::max(), 0, 0};
    // Each mask repeats one digit in all eight places (3 gives 0x33333333). With the 0 and f of
    // the two extremes, every hex digit is tried.
    for (uint32_t digit = 1; digit < 15; ++digit) {
        extremes.push_back(extremes[1]);
        extremes.back().svid_list = digit * 0x11111111u;
    }
    for (const SbpRecord& r : extremes)
        cells.push_back(record_cell(r, last_row, column));
    return cells;
}

const SbpRecord* BrowserModel::record_at(size_t row) const
{
    // Row 0 is the heading row, so row r shows records_[r − 1].
    return row >= 1 && row <= records_.size() ? &records_[row - 1] : nullptr;
}

std::string BrowserModel::cell(size_t row, int column) const
{
    // Rows and columns outside the table give an empty cell rather than an error.
    if (row >= rows_ || column < 0 || column >= columns_)
        return {};
    if (holds_points()) {
        const PointColumn c = point_columns_[static_cast<size_t>(column)];
        return row == 0 ? point_heading(c, point_fields_) : point_cell(points_[row - 1], row, c);
    }
    // headings_ stays false until the first reset, so a fresh or cleared model shows an empty
    // heading row.
    if (row == 0)
        return headings_ ? kHeadings[column] : std::string();
    const SbpRecord* r = record_at(row);
    return r ? record_cell(*r, row, column) : std::string();
}

}  // namespace zr45
