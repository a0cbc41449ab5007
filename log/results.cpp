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
    if (k >= s.log_sessions.size())
        return;
    s.chosen_session = k;
    s.analysis = session_analysis(s.points.data(), s.log_sessions[k].span);
}

void analyse_browser_records(Session& s)
{
    const std::vector<SbpRecord>& records = s.browser.records();
    s.points = s.browser.holds_points() ? s.browser.points() : gps_points(records.data(), records.size());
    s.log_sessions = log_sessions(s.points.data(), s.points.size());
    s.analysis = SpeedAnalysis{};
    s.chosen_session = 0;
    if (!s.log_sessions.empty())
        choose_session(s, s.log_sessions.size() - 1);
}

std::pair<size_t, size_t> chosen_session_rows(const Session& s)
{
    if (s.chosen_session >= s.log_sessions.size())
        return {1, 1};
    const RecordSpan& span = s.log_sessions[s.chosen_session].span;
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
    if (!read.note.empty())
        s.log_line(read.note);
    return std::move(read.file);
}

void print_lines(Session& s, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        s.print_line(line);
}

// The lines of one session's table: CSV lines (the headings first) or text.
using SessionLines = std::function<std::vector<std::string>(const Session&, const ResultsOptions&)>;

// Reads a log file and prints the lines of each session asked for, each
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
    if (options.session > m) {
        s.ui().message_box(format("%s has %zu session%s: there is no session %zu", path.c_str(), m, m == 1 ? "" : "s",
                                  options.session));
        return 1;
    }
    const size_t first = options.session ? options.session - 1 : 0;
    const size_t end = options.session ? options.session : m;
    std::vector<SpeedAnalysis> analyses;
    bool usable = false;
    for (size_t k = first; k < end; ++k) {
        analyses.push_back(session_analysis(points.data(), spans[k], options.filter, std::max<size_t>(options.top, 1)));
        usable = usable || !analyses.back().track.empty();
    }
    if (!usable) {
        s.ui().message_box(options.session ? format("No usable records in %s, session %zu", path.c_str(), options.session)
                                           : format("No usable records in %s", path.c_str()));
        return 1;
    }
    for (size_t k = first; k < end; ++k) {
        s.analysis = std::move(analyses[k - first]);
        std::vector<std::string> table = lines(s, options);
        if (options.csv) {
            // One table: the headings once, each row opened by its session.
            const std::string number = csv_line({std::to_string(k + 1)}) + ",";
            for (size_t i = 0; i < table.size(); ++i)
                table[i].insert(0, i == 0 ? csv_line({"Session"}) + "," : number);
            for (const std::string& note : notes)
                table.push_back(number + csv_line({note}));
            if (k > first)
                table.erase(table.begin());
        } else {
            if (m > 1) {
                const RecordSpan& span = spans[k];
                const std::optional<int64_t> start = first_valid_time(points.data() + span.first, span.count);
                const std::optional<int64_t> last = last_valid_time(points.data() + span.first, span.count);
                table.insert(table.begin(), format("Session %zu of %zu: %s to %s UTC", k + 1, m,
                                                   start ? date_time_text(*start).c_str() : "-",
                                                   last ? date_time_text(*last).c_str() : "-"));
            }
            table.insert(table.end(), notes.begin(), notes.end());
        }
        print_lines(s, table);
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
            return lines;
        }
        const std::vector<ResultRow> why = left_out_rows(s.analysis.track);
        rows.insert(rows.end(), why.begin(), why.end());
        return results_csv_lines(rows, ranked);
    });
}

int print_turns(Session& s, const std::string& path, const ResultsOptions& options)
{
    return print_by_session(s, path, options, [](const Session& s, const ResultsOptions& options) {
        const std::vector<TurnRow> rows = turn_rows(s.analysis, options.unit);
        std::vector<std::string> lines = options.csv ? turns_csv_lines(rows) : turns_text_lines(rows);
        if (options.csv) {
            const std::vector<std::string> why = left_out_csv_lines(s.analysis.track);
            lines.insert(lines.end(), why.begin(), why.end());
        } else {
            lines.push_back(left_out_text(s.analysis.track));
        }
        return lines;
    });
}

int print_runs(Session& s, const std::string& path, const ResultsOptions& options)
{
    return print_by_session(s, path, options, [](const Session& s, const ResultsOptions& options) {
        const std::vector<RunRow> rows = run_rows(s.analysis, options.unit);
        return options.csv ? runs_csv_lines(rows) : runs_text_lines(rows);
    });
}

int print_sessions(Session& s, const std::string& path, const ResultsOptions& options)
{
    const std::optional<GpsTrack> file = read_points(s, path);
    if (!file)
        return 1;
    const std::vector<LogSession> sessions = log_sessions(file->points.data(), file->points.size(), options.filter);
    print_lines(s, options.csv ? sessions_csv_lines(sessions, options.unit) : sessions_text_lines(sessions, options.unit));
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
    if (point && s.analysis.track.browser_row(*point) == s.browser.selected_row)
        return point;
    return std::nullopt;
}

std::optional<size_t> nearest_track_point(const Session& s)
{
    const SpeedTrack& track = s.analysis.track;
    const size_t row = s.browser.selected_row;
    if (track.empty() || row <= track.first_record || row > track.first_record + track.records)
        return std::nullopt;
    const std::vector<SpeedPoint>& points = track.points;
    auto it = std::lower_bound(points.begin(), points.end(), row - 1 - track.first_record,
                               [](const SpeedPoint& p, size_t record) { return p.record < record; });
    if ((it == points.end() || track.browser_row(static_cast<size_t>(it - points.begin())) != row) &&
        it != points.begin())
        --it;
    return static_cast<size_t>(it - points.begin());
}

}  // namespace zr45
