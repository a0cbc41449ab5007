/*
 * Turns SBP records into the browser's table cells and CSV rows, and keeps BrowserModel: the
 * decoded records, a sum of their raw bytes, the row and column counts (row 0 is the headings) and
 * the column widths. reset must come before fill. reset empties the records and sizes the table
 * for n of them, and fill decodes fixed-size records and only ever grows the row count. cell and
 * both CSV writers reach rows through record_at, so a row with no decoded record gives empty
 * cells. csv_line quotes every cell.
 */
#include "log/browser.h"

#include "content/poi.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace zr45 {

namespace {

// The order matches record_cell's column numbers; the last column has a heading but record_cell
// gives it no text.
const char* const kHeadings[kBrowserColumns] = {"SBP-W2", "HDOP", "SVID#", "Msec", "UTC",
                                                "SVID List", "Lat", "Lon", "Alt", "SOG",
                                                "COG", "Climb Rate", "EE_VEL", "EE_CR", "===RMC==="};

template <typename... Args>
std::string cell_text(const char* fmt, Args... args)
{
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    // A negative return, which is an encoding error, gives an empty cell.
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

std::string record_cell(const SbpRecord& r, size_t row_number, int column)
{
    switch (column) {
    case 0: return std::to_string(row_number);
    // HDOP is counted in fifths. For example, 12 gives 12/5 = 2 and (12%5)*2 = 4, so " 2.4".
    case 1: return cell_text("%2d.%0d", r.hdop / 5, (r.hdop % 5) * 2);
    case 2: return std::to_string(r.svid_count);
    case 3: return std::to_string(r.msec);
    case 4: {
        const SbpTime t = decode_sbp_time(r.utc).time;
        // A second of 60 or more marks a record without a valid fix time.
        if (t.second >= 60)
            return "2008-01-01 00:00:00";
        // The stored year counts from 2000.
        return cell_text("%04d-%02d-%02d %02d:%02d:%02d", 2000 + t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    // Eight hex digits, followed by "h".
    case 5: return cell_text("%08" PRIx32 "h", r.svid_list);
    case 6: return std::to_string(r.lat);
    case 7: return std::to_string(r.lon);
    case 8: return std::to_string(r.alt);
    case 9: return cell_text("%3d cm/s", r.sog);
    // COG is in hundredths: 12345 becomes "123.45".
    case 10: return cell_text("%d.%02d", r.cog / 100, r.cog % 100);
    case 11: return std::to_string(r.climb_rate);
    case 12: return std::to_string(r.ee_vel);
    case 13: return std::to_string(r.ee_cr);
    default: return {};
    }
}

std::string csv_line(const std::vector<std::string>& cells)
{
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i)
            line += ',';
        // Each cell is wrapped in quotes and an inner quote is doubled, so a"b is written as
        // "a""b".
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

std::string record_csv_row(const SbpRecord& r, size_t row_number)
{
    std::vector<std::string> cells(kBrowserColumns);
    for (int c = 0; c < kBrowserColumns; ++c)
        cells[static_cast<size_t>(c)] = record_cell(r, row_number, c);
    return csv_line(cells);
}

std::string map_link_for(int32_t lat, int32_t lon, const std::string& host)
{
    return host + "/maps?q=" + position_text(PoiPosition{lat, lon}) + "&spn=0.05636,0.011996&t=k  ";
}

BrowserModel::BrowserModel() : widths_{64, 34, 34, 49, 113, 29, 80, 85, 53, 48, 38, 64, 52, 151, 64} {}

void BrowserModel::reset(size_t n)
{
    records_.clear();
    // Frees the memory of an earlier load before reserving room for n records.
    records_.shrink_to_fit();
    records_.reserve(n);
    byte_sum_ = 0;
    rows_ = n + 1;
    columns_ = kBrowserColumns;
    headings_ = true;
    // Narrows three columns and widens the last one for a log table.
    widths_[11] = widths_[12] = widths_[13] = 20;
    widths_[14] = 430;
}

size_t BrowserModel::fill(const uint8_t* bytes, size_t n)
{
    // Sums every raw byte of the n records, so `bytes` must hold n*kSbpRecordSize bytes.
    for (size_t i = 0; i < n * kSbpRecordSize; ++i)
        byte_sum_ += bytes[i];
    for (size_t i = 0; i < n; ++i)
        records_.push_back(decode_sbp_record(bytes + i * kSbpRecordSize));
    // Extra records add rows. If there are fewer records than reset expected, the remaining rows
    // stay empty.
    if (records_.size() + 1 > rows_)
        rows_ = records_.size() + 1;
    return records_.size();
}

const SbpRecord* BrowserModel::record_at(size_t row) const
{
    // Row 1 is records_[0]. Row 0 and rows past the records give null.
    return row >= 1 && row <= records_.size() ? &records_[row - 1] : nullptr;
}

std::string BrowserModel::cell(size_t row, int column) const
{
    // Rows and columns outside the table give an empty cell.
    if (row >= rows_ || column < 0 || column >= columns_)
        return {};
    if (row == 0)
        return headings_ ? kHeadings[column] : std::string();
    const SbpRecord* r = record_at(row);
    return r ? record_cell(*r, row, column) : std::string();
}

bool BrowserModel::write_csv(const std::string& path) const
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f)
        return false;
    const std::vector<std::string> empty_row(static_cast<size_t>(columns_));
    const std::string empty_line = csv_line(empty_row);
    bool ok = true;
    for (size_t row = 0; row < rows_ && ok; ++row) {
        std::string line;
        if (row == 0) {
            std::vector<std::string> cells(static_cast<size_t>(columns_));
            for (int c = 0; c < columns_; ++c)
                cells[static_cast<size_t>(c)] = cell(0, c);
            line = csv_line(cells);
        } else if (const SbpRecord* r = record_at(row)) {
            line = record_csv_row(*r, row);
        } else {
            line = empty_line;
        }
        line += "\r\n";
        // The loop stops at the first short write.
        ok = std::fwrite(line.data(), 1, line.size(), f.get()) == line.size();
    }
    // release hands the file to fclose so that its result counts: a failed close fails the export
    // even when every write succeeded.
    return std::fclose(f.release()) == 0 && ok;
}

}  // namespace zr45
