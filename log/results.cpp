/*
 * Runs the speed analysis over a session's data in two ways. For the record browser,
 * analyse_browser_records turns its records into points, cuts them into s.log_sessions and
 * analyses one into s.analysis. choose_session, chosen_session_rows and the track-point functions
 * then work from s.analysis, s.points and the browser's selected row, so they expect that call to
 * have run first. For a log file, each print function reads the file, and print_by_session cuts it
 * into sessions and analyses each one asked for. It then passes each in turn through s.analysis to
 * a callback that builds that session's text lines or CSV table for printing.
 */
#include "log/results.h"

#include "core/session.h"
#include "log/browse.h"
#include "model/text.h"
#include "tracks/track_file.h"

#include <algorithm>
#include <functional>

namespace zr45 {

SpeedUnit results_unit(const Session& s)
{
    return s.device.settings_read ? unit_of_setting(s.device.settings.unit) : SpeedUnit::Knots;
}

void choose_session(Session& s, size_t k)
{
    // An out-of-range k, which includes any k when no session was cut, leaves the chosen session
    // and its analysis as they were.
    if (k >= s.log_sessions.size())
        return;
    s.chosen_session = k;
    // The spans index s.points, so this holds only while s.points is the vector the sessions were
    // cut from.
    s.analysis = session_analysis(s.points.data(), s.log_sessions[k].span);
}

void analyse_browser_records(Session& s)
{
    const std::vector<SbpRecord>& records = s.browser.records();
    // Points the browser holds are used as they stand; otherwise they are derived from its
    // records.
    s.points = s.browser.holds_points() ? s.browser.points() : gps_points(records.data(), records.size());
    s.log_sessions = log_sessions(s.points.data(), s.points.size());
    // Cleared before choosing so that, when no session is cut, nothing of an earlier log's
    // analysis remains.
    s.analysis = SpeedAnalysis{};
    s.chosen_session = 0;
    if (!s.log_sessions.empty())
        choose_session(s, s.log_sessions.size() - 1);
}

std::pair<size_t, size_t> chosen_session_rows(const Session& s)
{
    // With no session cut, {1, 1} is an empty range of rows.
    if (s.chosen_session >= s.log_sessions.size())
        return {1, 1};
    const RecordSpan& span = s.log_sessions[s.chosen_session].span;
    // Browser rows are record indices plus one: a span with first 10 and count 5 gives rows 11 to
    // 16, 16 being one past its last.
    return {span.first + 1, span.first + span.count + 1};
}

namespace {

// A track file's points; none when it cannot be read, which a box says.
std::optional<GpsTrack> read_points(Session& s, const std::string& path)
{
    TrackRead read = read_track(path);
    if (!read.ok) {
        s.ui().message_box(read.error);
        return std::nullopt;
    }
    // A note from the reader goes to the session's log; only a failure to read stops with a box.
    if (!read.note.empty())
        s.log_line(read.note);
    return std::move(read.file);
}

void print_lines(Session& s, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        s.print_line(line);
}

// One session's table: its text lines, or its CSV rows (headings first).
struct SessionTable {
    std::vector<std::string> text;
    // The first row holds the headings; print_by_session adds the session column and keeps the
    // headings only for the first session printed.
    Table csv;
};
using SessionLines = std::function<SessionTable(const Session&, const ResultsOptions&)>;

// Reads a log file and prints the table of each session asked for, each
// analysed into s.analysis first (see print_speed_results).
int print_by_session(Session& s, const std::string& path, const ResultsOptions& options, const SessionLines& lines)
{
    const std::optional<GpsTrack> file = read_points(s, path);
    if (!file)
        return 1;
    const std::vector<GpsPoint>& points = file->points;
    const std::vector<RecordSpan> spans = cut_sessions(points.data(), points.size());
    const std::vector<std::string> notes = judging_notes(point_fields(*file));
    const size_t m = spans.size();
    // Session 0 asks for every session and always passes this check.
    if (options.session > m) {
        s.ui().message_box(format("%s has %zu session%s: there is no session %zu", path.c_str(), m, m == 1 ? "" : "s",
                                  options.session));
        return 1;
    }
    // For session 2 the loop covers k = 1 only; for session 0 it covers 0 to m - 1, and none at
    // all when the file has no session.
    const size_t first = options.session ? options.session - 1 : 0;
    const size_t end = options.session ? options.session : m;
    std::vector<SpeedAnalysis> analyses;
    bool usable = false;
    for (size_t k = first; k < end; ++k) {
        // Every session is analysed before anything is printed, so a file with no usable record
        // prints only the box. top is raised to 1 because even the unranked table shows the best
        // of each result.
        analyses.push_back(session_analysis(points.data(), spans[k], options.filter, std::max<size_t>(options.top, 1)));
        usable = usable || !analyses.back().track.empty();
    }
    if (!usable) {
        s.ui().message_box(options.session ? format("No usable records in %s, session %zu", path.c_str(), options.session)
                                           : format("No usable records in %s", path.c_str()));
        return 1;
    }
    for (size_t k = first; k < end; ++k) {
        // The callback reads the session from s.analysis, so the last session printed stays there
        // when this returns.
        s.analysis = std::move(analyses[k - first]);
        SessionTable table = lines(s, options);
        if (options.csv) {
            // One table of one shape: the headings once, each row opened by
            // its session, a note in the first column of a row of its own.
            Table& rows = table.csv;
            // The width is taken from the headings row, so each note row has as many columns as
            // the table.
            const size_t width = rows.front().size();
            for (const std::string& note : notes) {
                rows.emplace_back(width);
                rows.back()[0] = note;
            }
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i].insert(rows[i].begin(), i == 0 ? "Session" : std::to_string(k + 1));
            // Every session after the first one printed loses its headings row, so the CSV output
            // carries the headings once.
            if (k > first)
                rows.erase(rows.begin());
            print_lines(s, csv_lines(rows));
            continue;
        }
        std::vector<std::string>& text = table.text;
        if (m > 1) {
            const RecordSpan& span = spans[k];
            // A session with no valid time shows "-" for its start or end.
            const std::optional<int64_t> start = first_valid_time(points.data() + span.first, span.count);
            const std::optional<int64_t> last = last_valid_time(points.data() + span.first, span.count);
            text.insert(text.begin(), format("Session %zu of %zu: %s to %s UTC", k + 1, m,
                                             start ? date_time_text(*start).c_str() : "-",
                                             last ? date_time_text(*last).c_str() : "-"));
            // The blocks apart, so the eye finds where each session starts.
            if (k > first)
                text.insert(text.begin(), "");
        }
        text.insert(text.end(), notes.begin(), notes.end());
        print_lines(s, text);
    }
    return 0;
}

}  // namespace

int print_speed_results(Session& s, const std::string& path, const ResultsOptions& options)
{
    return print_by_session(s, path, options, [](const Session& s, const ResultsOptions& options) {
        const bool ranked = options.top > 0;
        std::vector<ResultRow> rows = result_rows(s.analysis, options.unit, ranked);
        if (!options.csv) {
            std::vector<std::string> lines = results_text_lines(rows, ranked);
            lines.push_back(left_out_text(s.analysis.track));
            return SessionTable{lines, {}};
        }
        // In CSV the left-out reasons become result rows, so they share the table's columns.
        const std::vector<ResultRow> why = left_out_rows(s.analysis.track);
        rows.insert(rows.end(), why.begin(), why.end());
        return SessionTable{{}, results_csv_table(rows, ranked)};
    });
}

int print_turns(Session& s, const std::string& path, const ResultsOptions& options)
{
    return print_by_session(s, path, options, [](const Session& s, const ResultsOptions& options) {
        const std::vector<TurnRow> rows = turn_rows(s.analysis, options.unit);
        if (!options.csv) {
            std::vector<std::string> lines = turns_text_lines(rows, options.unit);
            lines.push_back(left_out_text(s.analysis.track));
            return SessionTable{lines, {}};
        }
        Table table = turns_csv_table(rows);
        // The headings row is passed so that the reason rows can be laid out under the table's own
        // columns.
        const Table why = left_out_csv_rows(s.analysis.track, table.front());
        table.insert(table.end(), why.begin(), why.end());
        return SessionTable{{}, table};
    });
}

int print_runs(Session& s, const std::string& path, const ResultsOptions& options)
{
    return print_by_session(s, path, options, [](const Session& s, const ResultsOptions& options) {
        const std::vector<RunRow> rows = run_rows(s.analysis, options.unit);
        return options.csv ? SessionTable{{}, runs_csv_table(rows)} : SessionTable{runs_text_lines(rows, options.unit), {}};
    });
}

int print_sessions(Session& s, const std::string& path, const ResultsOptions& options)
{
    const std::optional<GpsTrack> file = read_points(s, path);
    if (!file)
        return 1;
    // The whole file goes into one table rather than one per session, cut with options.filter.
    const std::vector<LogSession> sessions = log_sessions(file->points.data(), file->points.size(), options.filter);
    print_lines(s, options.csv ? sessions_csv_lines(sessions, options.unit) : sessions_text_lines(sessions, options.unit));
    // Judging notes follow only in text, so the CSV output stays one table.
    if (!options.csv)
        print_lines(s, judging_notes(point_fields(*file)));
    return 0;
}

void select_track_point(Session& s, size_t point)
{
    const std::vector<SpeedPoint>& points = s.analysis.track.points;
    if (point < points.size())
        select_record(s, s.analysis.track.browser_row(point));
}

std::optional<size_t> selected_track_point(const Session& s)
{
    const std::optional<size_t> point = nearest_track_point(s);
    // Only an exact match counts: the nearest point is returned only when it is the record that
    // the selected row shows.
    if (point && s.analysis.track.browser_row(*point) == s.browser.selected_row)
        return point;
    return std::nullopt;
}

std::optional<size_t> nearest_track_point(const Session& s)
{
    const SpeedTrack& track = s.analysis.track;
    const size_t row = s.browser.selected_row;
    // Rows at first_record and below are the heading row or lie before the session; rows past
    // first_record + records lie after it.
    if (track.empty() || row <= track.first_record || row > track.first_record + track.records)
        return std::nullopt;
    const std::vector<SpeedPoint>& points = track.points;
    // lower_bound needs the points in record order; it finds the first point whose record is at or
    // after the selected row's record within the track.
    auto it = std::lower_bound(points.begin(), points.end(), row - 1 - track.first_record,
                               [](const SpeedPoint& p, size_t record) { return p.record < record; });
    // When that point is not the selected row's (the record was left out, or no point follows),
    // the point before it is taken. At the first point nothing steps back, so the next point is
    // used. With points at records 8 and 12 and the record at 10 left out, lower_bound finds 12
    // and then steps back to 8.
    if ((it == points.end() || track.browser_row(static_cast<size_t>(it - points.begin())) != row) &&
        it != points.begin())
        --it;
    return static_cast<size_t>(it - points.begin());
}

}  // namespace zr45
