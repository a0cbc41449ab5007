#pragma once
// The record browser's table: it holds the records themselves and formats a
// cell only when someone asks for it (the window for the rows it shows, the
// CSV writer row by row), so a 262,144-record log costs its 8 MiB of records
// and not millions of strings.
#include "model/sbp_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr45 {

constexpr int kBrowserColumns = 15;        // after a reset
constexpr int kInitialBrowserColumns = 14; // before the first load
constexpr int kLatColumn = 6;
constexpr int kLonColumn = 7;

// The text of one cell of a record row; row_number counts from 1. The writer
// puts it at p (room for kRecordCellMax) and returns the position after it.
constexpr size_t kRecordCellMax = 32;
char* put_record_cell(char* p, const SbpRecord& r, size_t row_number, int column);
std::string record_cell(const SbpRecord& r, size_t row_number, int column);
// One CSV line (no line end): each cell in double quotes, inner quotes doubled,
// separated by commas.
std::string csv_line(const std::vector<std::string>& cells);
// The CSV line of the heading row, and of a record row, as the browser's CSV
// export writes them.
std::string heading_csv_row();
std::string record_csv_row(const SbpRecord& r, size_t row_number);
// The same written at p (room for kRecordCsvRowMax); returns the position after it.
constexpr size_t kRecordCsvRowMax = kBrowserColumns * (kRecordCellMax + 3);
char* put_record_csv_row(char* p, const SbpRecord& r, size_t row_number);
// The size of the blocks a CSV file is written in.
constexpr size_t kCsvBlockBytes = size_t{1} << 20;

// The web map's address for a position in 1e-7 degrees: host, then
// "/maps?q=LAT,LON&spn=0.05636,0.011996&t=k  " with seven-digit fractions.
std::string map_link_for(int32_t lat, int32_t lon, const std::string& host);

class BrowserModel {
public:
    BrowserModel();

    // n record rows after the heading row; row counter and byte sum to 0.
    // Rows that no fill reaches stay empty.
    void reset(size_t n);
    // Adds the bytes of n records to the byte sum, then puts them in the rows
    // after those already filled. Returns the row counter.
    size_t fill(const uint8_t* bytes, size_t n);

    size_t rows() const { return rows_; }
    int columns() const { return columns_; }
    std::string cell(size_t row, int column) const;
    // The record shown in a row, or nullptr (heading row, empty row).
    const SbpRecord* record_at(size_t row) const;
    // The records filled so far, row 1 first.
    const std::vector<SbpRecord>& records() const { return records_; }

    size_t row_counter() const { return records_.size(); }
    uint32_t byte_sum() const { return byte_sum_; }

    int column_width(int column) const { return widths_[static_cast<size_t>(column)]; }

    // The record area length of the last file loaded (0 when reading failed).
    size_t loaded_size = 0;
    // The file the rows were last loaded from; empty when they came from the
    // logbook (from_logbook), a session kept there rather than a file.
    std::string loaded_path;
    bool from_logbook = false;
    size_t selected_row = 0;
    std::string map_link;

private:
    size_t rows_ = 1;
    int columns_ = kInitialBrowserColumns;
    bool headings_ = false;
    std::vector<SbpRecord> records_;
    uint32_t byte_sum_ = 0;
    std::vector<int> widths_;
};

}  // namespace zr45
