#include "model/browser.h"

#include "model/position.h"

#include "model/number_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace zr45 {

namespace {

const char* const kHeadings[kBrowserColumns] = {"SBP-W2", "HDOP", "SVID#", "Msec", "UTC",
                                                "SVID List", "Lat", "Lon", "Alt", "SOG",
                                                "COG", "Climb Rate", "EE_VEL", "EE_CR", "===RMC==="};

const char kHexDigits[] = "0123456789abcdef";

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
    case 1:  // "%2d.%0d"
        p = put_space_padded(p, r.hdop / 5, 2);
        *p++ = '.';
        return put_int(p, (r.hdop % 5) * 2);
    case 2: return put_int(p, r.svid_count);
    case 3: return put_int(p, r.msec);
    case 4: return put_record_time(p, r.utc);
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
    case 10:  // "%d.%02d"
        p = put_int(p, r.cog / 100);
        *p++ = '.';
        return put_zero_padded(p, static_cast<uint32_t>(r.cog % 100), 2);
    case 11: return put_int(p, r.climb_rate);
    case 12: return put_int(p, r.ee_vel);
    case 13: return put_int(p, r.ee_cr);
    default: return p;
    }
}

std::string record_cell(const SbpRecord& r, size_t row_number, int column)
{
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

std::string map_link_for(int32_t lat, int32_t lon, const std::string& host)
{
    return host + "/maps?q=" + position_text(PoiPosition{lat, lon}) + "&spn=0.05636,0.011996&t=k  ";
}

BrowserModel::BrowserModel() : widths_{64, 34, 34, 49, 113, 29, 80, 85, 53, 48, 38, 64, 52, 151, 64} {}

void BrowserModel::reset(size_t n)
{
    records_.clear();
    records_.shrink_to_fit();
    records_.reserve(n);
    byte_sum_ = 0;
    rows_ = n + 1;
    columns_ = kBrowserColumns;
    headings_ = true;
    widths_[11] = widths_[12] = widths_[13] = 20;
    widths_[14] = 430;
}

size_t BrowserModel::fill(const uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n * kSbpRecordSize; ++i)
        byte_sum_ += bytes[i];
    for (size_t i = 0; i < n; ++i)
        records_.push_back(decode_sbp_record(bytes + i * kSbpRecordSize));
    if (records_.size() + 1 > rows_)
        rows_ = records_.size() + 1;
    return records_.size();
}

const SbpRecord* BrowserModel::record_at(size_t row) const
{
    return row >= 1 && row <= records_.size() ? &records_[row - 1] : nullptr;
}

std::string BrowserModel::cell(size_t row, int column) const
{
    if (row >= rows_ || column < 0 || column >= columns_)
        return {};
    if (row == 0)
        return headings_ ? kHeadings[column] : std::string();
    const SbpRecord* r = record_at(row);
    return r ? record_cell(*r, row, column) : std::string();
}

}  // namespace zr45
