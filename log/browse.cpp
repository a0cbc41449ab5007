/*
 * Drives the record browser's table from user actions: it loads the device's own log or another
 * logger's track file into the session's BrowserModel, runs the open dialogs that feed those
 * loads, updates the map link when a row is selected, and exports the table as CSV. Before each
 * slow step, a load logs a line and runs the channel's message pump so the window can show it.
 * Busy state brackets only the read or the fill. Export asks may_write first, then builds the file
 * in a block buffer and commits the ReplacingFile only when every block was written.
 */
#include "log/browse.h"

#include "core/session.h"
#include "log/output_file.h"
#include "log/results.h"
#include "model/text.h"
#include "tracks/track_file.h"

namespace zr45 {

namespace {

// Another logger's file: its points, with the columns of what it records.
bool load_track_file(Session& s, const std::string& path)
{
    BrowserModel& table = s.browser;
    s.log_line(format("Loading track file %s ...", path.c_str()));
    // Lets the window show the loading line before read_track runs, which may take long.
    pump_messages(s.device.channel);
    s.ui().set_busy(true);
    TrackRead read = read_track(path);
    s.ui().set_busy(false);
    if (!read.ok) {
        s.ui().message_box(read.error);
        return false;
    }
    const GpsTrack& file = read.file;
    // The fields are taken before the points are moved into the table, because `file` refers to
    // read.file and its points are gone after the move. The count logged below therefore comes
    // from the table, not from `file`.
    const PointFields fields = point_fields(file);
    table.show_points(std::move(read.file.points), fields);
    table.loaded_path = path;
    table.from_logbook = false;
    table.source_format = file.format;
    table.source_device = file.device;
    s.log_line("Track file loaded");
    s.log_line(format("%s%s%s: %zu points", file.format.c_str(), file.device.empty() ? "" : " from ",
                      file.device.c_str(), table.row_counter()));
    if (!read.note.empty())
        s.log_line(read.note);
    for (const std::string& note : table.source_notes())
        s.log_line(note);
    return true;
}

}  // namespace

bool load_log_file(Session& s, const std::string& path)
{
    // A file recognised as another logger's goes the track path; every other file is read as the
    // device's SBP log.
    if (from_other_logger(path))
        return load_track_file(s, path);
    BrowserModel& table = s.browser;
    s.log_line(format("Loading SBP file %s ...", path.c_str()));
    pump_messages(s.device.channel);
    LogFileData file = read_log_file(path);
    // Set to the whole file's size even when the read fails; once the records parse, it is
    // narrowed to the record area's length.
    table.loaded_size = file.bytes.size();
    if (!file.message.empty())
        s.log_line(file.message);
    if (file.status != 0) {
        s.ui().message_box("Load SBP failed!");
        return false;
    }
    s.log_line("Parsing SBP records...");
    pump_messages(s.device.channel);
    const RecordArea area = record_area(file.bytes.data(), file.bytes.size());
    table.loaded_size = area.length;
    // Sizes the table for area.count records plus the heading row; this must come before fill adds
    // them.
    table.reset(area.count);
    table.loaded_path = path;
    table.from_logbook = false;
    s.ui().set_busy(true);
    table.fill(area.data, area.count);
    s.ui().set_busy(false);
    s.log_line("SBP file loaded");
    // At most 8 MiB of bytes of at most 255: the sum stays below 2^31.
    s.log_line(format("Total SBP file size=%d, points=%d,cks=%d", static_cast<int>(table.loaded_size),
                    static_cast<int>(area.count), static_cast<int>(table.byte_sum())));
    return true;
}

int open_log_file(Session& s)
{
    const auto chosen = s.ui().choose_open_file(kTrackFileFilter, s.form.OpenDialog1_file_name);
    // A cancelled dialog returns 0, the same as a load that succeeded.
    return chosen ? open_chosen_log_file(s, *chosen) : 0;
}

int open_chosen_log_file(Session& s, const std::string& path)
{
    FormState& f = s.form;
    f.OpenDialog1_file_name = path;
    if (!load_log_file(s, path))
        return 1;
    // Only the device's own log is for "Convert Log".
    if (!s.browser.holds_points())
        f.Edit_Filename = path;
    return 0;
}

void choose_log_file(Session& s)
{
    FormState& f = s.form;
    // The dialog starts on the "*.sbp" pattern, not on the file chosen last.
    f.OpenDialog1_file_name = "*.sbp";
    const auto chosen = s.ui().choose_open_file("*.sbp", f.OpenDialog1_file_name);
    if (!chosen)
        return;
    f.OpenDialog1_file_name = *chosen;
    f.Edit_Filename = *chosen;
}

void close_log(Session& s)
{
    s.browser.clear();
    analyse_browser_records(s);
}

void select_record(Session& s, size_t row)
{
    BrowserModel& table = s.browser;
    table.selected_row = row;
    // The heading row and rows without a record (a download that stopped
    // early) or a position leave the link as it was.
    int32_t lat = 0, lon = 0;
    if (table.position_at(row, lat, lon))
        table.map_link = map_link_for(lat, lon, s.map_service_host);
}

void open_record_on_map(Session& s)
{
    const BrowserModel& table = s.browser;
    // Row 0 is the heading. With no row chosen, or no position seen yet, nothing is opened.
    if (table.selected_row != 0 && !table.map_link.empty())
        s.ui().open_with_desktop(table.map_link);
}

std::string write_browser_csv(const BrowserModel& m, const std::string& path)
{
    ReplacingFile out(path);
    if (!out.is_open())
        return not_created_line(path, out);
    // The headings come from the model's row 0, so a track-file table writes its own columns.
    std::vector<std::string> headings(static_cast<size_t>(m.columns()));
    for (int c = 0; c < m.columns(); ++c)
        headings[static_cast<size_t>(c)] = m.cell(0, c);
    const std::string heading_line = csv_line(headings);
    // Rows that hold no record get this line, so every line has the same number of columns.
    const std::string empty_line = csv_line(std::vector<std::string>(static_cast<size_t>(m.columns())));
    // Written in large blocks; a block always has room for one more row.
    std::vector<char> block(kCsvBlockBytes);
    char* p = block.data();
    bool written = true;
    // The loop stops at the first block write that fails.
    for (size_t row = 0; row < m.rows() && written; ++row) {
        if (row == 0)
            p = std::copy(heading_line.begin(), heading_line.end(), p);
        else if (m.holds_points()) {
            std::vector<std::string> cells(static_cast<size_t>(m.columns()));
            for (int c = 0; c < m.columns(); ++c)
                cells[static_cast<size_t>(c)] = m.cell(row, c);
            const std::string line = csv_line(cells);
            p = std::copy(line.begin(), line.end(), p);
        } else if (const SbpRecord* r = m.record_at(row))
            p = put_record_csv_row(p, *r, row);
        else
            p = std::copy(empty_line.begin(), empty_line.end(), p);
        *p++ = '\r';
        *p++ = '\n';
        const size_t used = static_cast<size_t>(p - block.data());
        // Flushes when the next row might not fit, and after the last row so that the tail is
        // written.
        if (used + kRecordCsvRowMax + 2 > block.size() || row + 1 == m.rows()) {
            written = out.write(block.data(), used);
            p = block.data();
        }
    }
    // commit runs only when every block was written. A failure at either step returns the
    // not-written line with the file's error.
    return written && out.commit() ? std::string() : not_written_line(path, out.error());
}

int export_browser_csv(Session& s, const std::string& path)
{
    // A refusal to replace an existing file returns 1 with nothing written.
    if (!may_write(s, path, Overwrite::Ask))
        return 1;
    if (const std::string failure = write_browser_csv(s.browser, path); !failure.empty()) {
        s.ui().message_box(failure);
        return 1;
    }
    s.log_line(path);
    s.log_line(" CSV file created.");
    return 0;
}

}  // namespace zr45
