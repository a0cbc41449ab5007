/*
 * The logbook's commands for the command line and the browser: each public function makes its own
 * local Logbook, opens it, does one job, reports through the session's log and returns 0 on
 * success or 1 on failure (read_logbook returns a bool instead). Adding reads each file either as
 * another logger's track or as the device's own log and hands it to Logbook::add as a LogSource.
 * Listing reads every kept session with its personal bests and prints them aligned or as CSV.
 * Exporting writes a session back as GPX or as a header plus records, and opening loads one into
 * the browser, marking it as from the logbook so that removing it closes it.
 */
#include "logbook/logbook_ops.h"

#include "core/session.h"
#include "host/path.h"
#include "host/user_folders.h"
#include "log/browse.h"
#include "log/output_file.h"
#include "log/results.h"
#include "model/browser.h"
#include "model/text.h"
#include "model/version.h"
#include "tracks/gpx_writer.h"
#include "tracks/track_file.h"

#include <algorithm>
#include <cctype>

namespace zr45 {

namespace {

// Any failure to open goes to the log as the logbook's own error; on success it also reports
// sessions that opening folded into a better copy, e.g. n = 1 gives "1 session folded", n = 2
// gives "2 sessions folded".
bool open_logbook(Session& s, Logbook& book, const std::string& path)
{
    if (!book.open(path)) {
        s.log_line(book.error());
        return false;
    }
    if (const size_t n = book.folded())
        s.log_line(format("Logbook %s: %zu session%s folded into the best copy of the same ride", path.c_str(), n,
                          n == 1 ? "" : "s"));
    return true;
}

// Adds one file; false when it cannot be read or the logbook fails (said in the log).
bool add_file(Session& s, Logbook& book, const std::string& file, std::vector<AddedSession>& added)
{
    // Another logger's points are kept as read; the device's log byte for byte.
    if (from_other_logger(file)) {
        const TrackRead track = read_track(file, false);
        if (!track.ok) {
            s.log_line(track.error);
            return false;
        }
        if (!track.note.empty())
            s.log_line(track.note);
        // A file that names no logger (NMEA) is known by its format, never as the device's own.
        const std::string device = track.file.device.empty() ? track.file.format : track.file.device;
        // The points stay owned by track, which outlives the add call; header and records stay
        // null because this LogSource describes another logger's file.
        LogSource source{file, nullptr, nullptr, track.file.points.size(), track.file.points.data(), device};
        if (book.add(source, added))
            return true;
        s.log_line(book.error());
        return false;
    }
    // A nonzero status means the file could not be read; its message, if any, has already gone to
    // the log.
    const LogFileData data = read_log_file(file);
    if (!data.message.empty())
        s.log_line(data.message);
    if (data.status != 0)
        return false;
    const RecordArea area = record_area(data.bytes.data(), data.bytes.size());
    // When record_area starts past the first byte, the bytes before the records are taken as the
    // header; otherwise no header is passed.
    const bool has_header = area.data != data.bytes.data();
    if (book.add({file, has_header ? data.bytes.data() : nullptr, area.data, area.count, nullptr, {}}, added))
        return true;
    s.log_line(book.error());
    return false;
}

// A kept session's records from an open logbook; false when they cannot be
// read or it is not kept (said in the log).
bool read_session(Session& s, Logbook& book, const std::string& logbook, int64_t id, std::vector<uint8_t>& header,
                  std::vector<uint8_t>& records)
{
    // A false return is a logbook failure; found being false is only a missing id, reported here
    // with the logbook's path.
    bool found = false;
    if (!book.session_records(id, header, records, found)) {
        s.log_line(book.error());
        return false;
    }
    if (!found)
        s.log_line(format("Logbook %s: no session %lld", logbook.c_str(), static_cast<long long>(id)));
    return found;
}

bool ends_with_gpx(const std::string& file)
{
    // The suffix check ignores case: "ride.GPX" matches, and a name shorter than four characters
    // never does.
    if (file.size() < 4)
        return false;
    std::string end = file.substr(file.size() - 4);
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".gpx";
}

// Writes a kept session's points as GPX 1.1.
int export_logbook_gpx(Session& s, const std::string& logbook, int64_t id, const std::string& file, Overwrite overwrite)
{
    Logbook book;
    if (!open_logbook(s, book, logbook))
        return 1;
    std::vector<GpsPoint> points;
    bool found = false;
    if (!book.session_points(id, points, found)) {
        s.log_line(book.error());
        return 1;
    }
    if (!found) {
        s.log_line(format("Logbook %s: no session %lld", logbook.c_str(), static_cast<long long>(id)));
        return 1;
    }
    // The track names the ride's logger, so that added back it is known as that logger's ride.
    KeptSession logger;
    if (!book.session_logger(id, logger, found)) {
        s.log_line(book.error());
        return 1;
    }
    // The output file is only checked once the session and its logger have been read, so a failed
    // read never gets as far as the file.
    if (!may_write(s, file, overwrite))
        return 1;
    const std::string gpx = gpx_document(points, std::string("zr45 ") + program_version(),
                                         format("Session %lld", static_cast<long long>(id)), device_text(logger));
    if (const std::string failure = write_whole_file(file, gpx); !failure.empty()) {
        s.log_line(failure);
        return 1;
    }
    s.log_line(format("Session %lld written to %s (%zu points)", static_cast<long long>(id), file.c_str(), points.size()));
    return 0;
}

std::string start_text(const AddedSession& a)
{
    // start_ms is empty when none of the session's records had a valid date-time.
    return a.start_ms ? date_time_text(*a.start_ms) : std::string("without a valid date-time");
}

// The copy of a ride that is kept, or that a better one replaced.
std::string copy_text(const AddedSession& a)
{
    const KeptSession& k = a.copy_of;
    // quality() marks an empty device as the device's own log, which is named first; otherwise the
    // copy is described by whether its speeds were recorded or measured from positions.
    const char* kind = k.quality().own_log ? "the device's log" : k.speeds_recorded ? "recorded speeds" : "speeds from positions";
    // For an update, a.id is the new session and copy_of is the one it replaced; for an already
    // kept ride, copy_of is the kept copy.
    const char* how = a.outcome == AddOutcome::Updated ? "in place of" : "from";
    return format(", kept as session %lld %s %s (%s, %s)", static_cast<long long>(a.id), how, k.source.c_str(),
                  device_text(k).c_str(), kind);
}

std::string speed_cell(const KeptResult* r, SpeedUnit unit)
{
    // The cell is empty when the session lacks that result; otherwise the stored speed in m/s is
    // converted to the chosen unit.
    return r ? format("%.2f", speed_in(unit, r->speed)) : std::string();
}

void print_table(Session& s, std::vector<std::vector<std::string>> table, const std::vector<bool>& right, bool csv)
{
    // The CSV form ignores the alignment flags.
    if (csv) {
        for (const auto& row : table)
            s.print_line(csv_line(row));
        return;
    }
    for (const std::string& line : aligned_lines(table, right))
        s.print_line(line);
}

}  // namespace

std::string default_logbook_path()
{
    // A non-empty ZR45_LOGBOOK wins, and an empty value counts as unset; otherwise the path is
    // <user data folder>/zr45/logbook.sqlite.
    if (std::string p = environment_value("ZR45_LOGBOOK").value_or(""); !p.empty())
        return p;
    return utf8_path(native_path(user_data_folder()) / "zr45" / "logbook.sqlite");
}

int add_to_logbook(Session& s, const std::string& logbook, const std::vector<std::string>& files)
{
    Logbook book;
    if (!open_logbook(s, book, logbook))
        return 1;
    int status = 0;
    // A failing file does not stop the rest: each file is added in its own transaction, so earlier
    // files stay kept and only the status turns to 1.
    for (const std::string& file : files) {
        std::vector<AddedSession> added;
        if (!add_file(s, book, file, added)) {
            status = 1;
            continue;
        }
        for (const AddedSession& a : added) {
            // Only a session matched to a copy of a ride gets the suffix that names the copy.
            const bool copy = a.outcome == AddOutcome::AlreadyKept || a.outcome == AddOutcome::Updated;
            s.log_line(format("%s: session %s, %zu records%s: %s", file.c_str(), start_text(a).c_str(), a.span.count,
                              copy ? copy_text(a).c_str() : "", add_outcome_text(a.outcome)));
        }
    }
    return status;
}

int add_to_logbook_quietly(Session& s, const std::string& logbook, const std::string& file)
{
    Logbook book;
    std::vector<AddedSession> added;
    if (!open_logbook(s, book, logbook) || !add_file(s, book, file, added))
        return 1;
    // Counts are indexed by the enum's value in declaration order: Added 0, AlreadyKept 1, Updated
    // 2, TooShort 3; e.g. three added sessions give "3 sessions added, 0 already kept".
    size_t counts[4] = {};
    for (const AddedSession& a : added)
        ++counts[static_cast<size_t>(a.outcome)];
    std::string line = format("Logbook: %zu session%s added, %zu already kept", counts[0], counts[0] == 1 ? "" : "s",
                              counts[1]);
    if (counts[2])
        line += format(", %zu updated", counts[2]);
    if (counts[3])
        line += format(", %zu too short", counts[3]);
    s.log_line(line);
    return 0;
}

bool read_logbook(Session& s, const std::string& logbook, LogbookView& view)
{
    Logbook book;
    if (!open_logbook(s, book, logbook))
        return false;
    if (!book.sessions(view.sessions)) {
        s.log_line(book.error());
        return false;
    }
    // With the default top of 1, this holds the single fastest session for each result.
    view.bests = personal_bests(view.sessions);
    return true;
}

std::string device_text(const KeptSession& k)
{
    // An empty device marks the device's own log, shown by its serial number, e.g. "ZR45 0" for a
    // file without a header.
    return k.device.empty() ? format("ZR45 %d", k.serial_number) : k.device;
}

const char* speeds_text(const KeptSession& k) { return k.speeds_recorded ? "recorded" : "positions"; }

std::vector<std::string> logbook_headings(SpeedUnit unit)
{
    std::vector<std::string> h{"Duration", format("Distance (%s)", distance_unit_text(unit)), "Records"};
    // The result columns come from named_results of empty results, so they follow the same names
    // and order that logbook_cells fills.
    for (const NamedResult& r : named_results(SpeedResults{}))
        h.push_back(r.name);
    return h;
}

std::vector<std::string> logbook_cells(const KeptSession& k, SpeedUnit unit)
{
    std::vector<std::string> c{duration_text(k.duration), format("%.2f", distance_in(unit, k.distance)),
                               std::to_string(k.records)};
    for (const NamedResult& r : named_results(SpeedResults{}))
        c.push_back(speed_cell(k.result(r.name), unit));
    return c;
}

int print_logbook(Session& s, const std::string& logbook, SpeedUnit unit, bool csv)
{
    LogbookView view;
    if (!read_logbook(s, logbook, view))
        return 1;
    // The columns are ID, Start, the headings shared with logbook_cells, Speeds and Device.
    std::vector<std::string> head{"ID", csv ? "Start" : "Start (UTC)"};
    const std::vector<std::string> rest = logbook_headings(unit);
    head.insert(head.end(), rest.begin(), rest.end());
    head.push_back("Speeds");
    head.push_back("Device");
    std::vector<std::vector<std::string>> table{head};
    for (const KeptSession& k : view.sessions) {
        std::vector<std::string> row{std::to_string(k.id), date_time_text(k.start_ms)};
        const std::vector<std::string> cells = logbook_cells(k, unit);
        row.insert(row.end(), cells.begin(), cells.end());
        row.push_back(speeds_text(k));
        row.push_back(device_text(k));
        table.push_back(row);
    }
    // Every column is right-aligned except Start (1), Speeds (size - 2) and Device (last).
    std::vector<bool> right(head.size(), true);
    right[1] = false;
    right[head.size() - 2] = false;
    right.back() = false;
    if (!csv)
        s.print_line(format("Speeds in %s", speed_unit_text(unit)));
    print_table(s, table, right, csv);
    return 0;
}

int print_logbook_bests(Session& s, const std::string& logbook, SpeedUnit unit, bool csv, size_t top)
{
    LogbookView view;
    if (!read_logbook(s, logbook, view))
        return 1;
    // A top of 0 prints the single bests already read, with no Rank column; any larger top
    // computes that many sessions per result again.
    const bool ranked = top > 0;
    const std::string start = csv ? "Start" : "Start (UTC)";
    std::vector<std::vector<std::string>> table{{"Result", "Value", "Unit", "ID", start}};
    for (const PersonalBest& b : ranked ? personal_bests(view.sessions, top) : view.bests) {
        if (b.session)
            table.push_back({b.name, format("%.2f", speed_in(unit, b.speed)), speed_unit_text(unit),
                             std::to_string(b.session->id), date_time_text(b.session->start_ms)});
        else
            table.push_back({b.name, "", speed_unit_text(unit), "", ""});
        // The rank goes in as column 1, left empty for a result that no session has (rank 0).
        if (ranked)
            table.back().insert(table.back().begin() + 1, b.rank ? std::to_string(b.rank) : "");
    }
    std::vector<bool> right{false, true, false, true, false};
    if (ranked) {
        // The heading and alignment get the same extra column, so every row keeps its place under
        // its heading.
        table.front().insert(table.front().begin() + 1, "Rank");
        right.insert(right.begin() + 1, true);
    }
    print_table(s, table, right, csv);
    return 0;
}

int export_logbook_session(Session& s, const std::string& logbook, int64_t id, const std::string& file,
                           Overwrite overwrite)
{
    // A .gpx name takes the GPX path for any session; any other name needs the device's own
    // records.
    if (ends_with_gpx(file))
        return export_logbook_gpx(s, logbook, id, file, overwrite);
    Logbook book;
    std::vector<uint8_t> header;
    std::vector<uint8_t> records;
    if (!open_logbook(s, book, logbook) || !read_session(s, book, logbook, id, header, records))
        return 1;
    // Empty records mean the session came from another logger's file, which has only points.
    if (records.empty()) {
        s.log_line(format("Session %lld comes from another logger's file: it can be exported as GPX only (FILE.gpx)",
                          static_cast<long long>(id)));
        return 1;
    }
    if (!may_write(s, file, overwrite))
        return 1;
    // An empty header (the file had none) or one of another size is replaced, so that the written
    // file always starts with a full header.
    if (header.size() != kSbpHeaderSize) {
        // A file without a header gets one that names nobody: serial number 0.
        DeviceIdentity nobody;
        nobody.user_name.clear();
        const SbpHeader built = build_sbp_header(nobody, DeviceSettings{});
        header.assign(built.bytes.begin(), built.bytes.end());
    }
    OutputFile out(file, s.log);
    out.write(header.data(), header.size());
    out.write(records.data(), records.size());
    // A failing close ends with 1 and nothing more is logged here.
    if (!out.close())
        return 1;
    s.log_line(format("Session %lld written to %s (%zu records)", static_cast<long long>(id), file.c_str(),
                      records.size() / kSbpRecordSize));
    return 0;
}

int remove_logbook_sessions(Session& s, const std::string& logbook, const std::vector<int64_t>& ids)
{
    Logbook book;
    if (!open_logbook(s, book, logbook))
        return 1;
    std::optional<int64_t> missing;
    if (!book.remove(ids, missing)) {
        s.log_line(book.error());
        return 1;
    }
    // Removal is all or none, so a missing id means that none of the given ids were removed.
    if (missing) {
        s.log_line(format("Logbook %s: no session %lld; nothing removed", logbook.c_str(),
                          static_cast<long long>(*missing)));
        return 1;
    }
    for (int64_t id : ids)
        s.log_line(format("Session %lld removed", static_cast<long long>(id)));
    // A session no longer kept is no longer shown.
    if (s.browser.from_logbook && std::find(ids.begin(), ids.end(), s.browser.logbook_session) != ids.end())
        close_log(s);
    return 0;
}

int open_logbook_session(Session& s, const std::string& logbook, int64_t id)
{
    Logbook book;
    std::vector<uint8_t> header;
    std::vector<uint8_t> records;
    if (!open_logbook(s, book, logbook) || !read_session(s, book, logbook, id, header, records))
        return 1;
    // Empty records again mark another logger's session, so it is loaded as points rather than
    // records.
    if (records.empty()) {
        // Another logger's points, with the columns of what its file
        // recorded, filled in as when the file is read.
        GpsTrack kept;
        KeptSession logger;
        bool found = false;
        if (!book.session_points(id, kept.points, found) || !book.session_logger(id, logger, found)) {
            s.log_line(book.error());
            return 1;
        }
        note_what_points_hold(kept);
        fill_from_positions(kept);
        // The count is taken here because the points are moved into the browser below.
        const size_t count = kept.points.size();
        // Before the points move: the order of a call's arguments is open.
        const PointFields fields = point_fields(kept);
        s.browser.show_points(std::move(kept.points), fields);
        s.browser.source_device = device_text(logger);
        s.browser.loaded_path.clear();
        s.browser.from_logbook = true;
        s.browser.logbook_session = id;
        analyse_browser_records(s);
        s.log_line(format("Logbook session %lld opened: %zu points", static_cast<long long>(id), count));
        return 0;
    }
    const size_t count = records.size() / kSbpRecordSize;
    // The browser is sized for the records before they are filled in; the path is cleared and the
    // session id kept, so that a later removal of this id closes it.
    s.browser.reset(count);
    s.browser.fill(records.data(), count);
    s.browser.loaded_size = records.size();
    s.browser.loaded_path.clear();
    s.browser.from_logbook = true;
    s.browser.logbook_session = id;
    analyse_browser_records(s);
    s.log_line(format("Logbook session %lld opened: %zu records", static_cast<long long>(id), count));
    return 0;
}

}  // namespace zr45
