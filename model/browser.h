#pragma once
// The record browser's table: it holds the records themselves and formats a
// cell only when someone asks for it (the window for the rows it shows, the
// CSV writer row by row), so a 262,144-record log costs its 8 MiB of records
// and not millions of strings. It holds either the device's records or, for
// another logger's file, that file's points with a column for each field
// the file records.
#include "model/gps_point.h"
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

// What another logger's points hold besides time and position: a column for
// each field a file records (a speed or course worked out from the positions
// is shown under a heading that says so).
struct PointFields {
    bool elevation = false;
    bool speed = false;
    bool course = false;
    bool hdop = false;
    bool satellites = false;
    bool speed_from_positions = false;
    bool course_from_positions = false;
};
// The fields the points hold, as the columns above would show them.
PointFields fields_held(const std::vector<GpsPoint>& points);
// What the speed results of such points could not judge by, or took from
// the positions, a line each ("HDOP not judged: the file records none").
std::vector<std::string> judging_notes(const PointFields& fields);

// The text of one cell of a point row (row_number counts from 1), under the
// heading of that column.
enum class PointColumn { Number, Utc, Lat, Lon, Elevation, Speed, Course, Hdop, Satellites };
std::string point_cell(const GpsPoint& p, size_t row_number, PointColumn column);
std::vector<PointColumn> point_columns(const PointFields& fields);
std::string point_heading(PointColumn column, const PointFields& fields);

class BrowserModel {
public:
    BrowserModel();

    // n record rows after the heading row; row counter and byte sum to 0.
    // Rows that no fill reaches stay empty.
    void reset(size_t n);
    // Adds the bytes of n records to the byte sum, then puts them in the rows
    // after those already filled. Returns the row counter.
    size_t fill(const uint8_t* bytes, size_t n);
    // No rows, nothing loaded, as before the first load (a new table).
    void clear();
    // Another logger's points in place of any records: a row each, the
    // columns of the fields given.
    void show_points(std::vector<GpsPoint> points, const PointFields& fields);

    size_t rows() const { return rows_; }
    int columns() const { return columns_; }
    std::string cell(size_t row, int column) const;
    // The record shown in a row, or nullptr (heading row, empty row, a point).
    const SbpRecord* record_at(size_t row) const;
    // The records filled so far, row 1 first.
    const std::vector<SbpRecord>& records() const { return records_; }
    // Another logger's points, row 1 first; none for the device's records.
    const std::vector<GpsPoint>& points() const { return points_; }
    bool holds_points() const { return !point_columns_.empty(); }
    const PointFields& point_fields() const { return point_fields_; }
    // The position of a row's record or point; false for a row without one.
    bool position_at(size_t row, int32_t& lat, int32_t& lon) const;
    // Texts of the widest values a column's field can hold, the row number
    // at last_row: how wide the column must be for any of its rows.
    std::vector<std::string> widest_cells(int column, size_t last_row) const;

    size_t row_counter() const { return holds_points() ? points_.size() : records_.size(); }
    uint32_t byte_sum() const { return byte_sum_; }

    // Counts the loads (resets and points shown): a new count is a new table.
    uint64_t generation() const { return generation_; }

    int column_width(int column) const { return holds_points() ? 0 : widths_[static_cast<size_t>(column)]; }

    // The record area length of the last file loaded (0 when reading failed).
    size_t loaded_size = 0;
    // The file the rows were last loaded from; empty when they came from the
    // logbook (from_logbook), a session kept there rather than a file, by
    // its id there.
    std::string loaded_path;
    bool from_logbook = false;
    int64_t logbook_session = 0;
    size_t selected_row = 0;
    std::string map_link;
    // Where the rows came from, when not the device's log: the file's format
    // ("GPX 1.1") and the logger it names.
    std::string source_format;
    std::string source_device;
    // What the results of another logger's points could not judge by or
    // took from the positions, a line each (judging_notes); none for records.
    std::vector<std::string> source_notes() const
    {
        return holds_points() ? judging_notes(point_fields_) : std::vector<std::string>();
    }

private:
    size_t rows_ = 1;
    int columns_ = kInitialBrowserColumns;
    bool headings_ = false;
    std::vector<SbpRecord> records_;
    std::vector<GpsPoint> points_;
    PointFields point_fields_;
    std::vector<PointColumn> point_columns_;
    uint32_t byte_sum_ = 0;
    uint64_t generation_ = 0;
    std::vector<int> widths_;
};

}  // namespace zr45
