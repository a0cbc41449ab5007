#include "log/results.h"

#include "core/session.h"
#include "log/browse.h"
#include "model/text.h"

#include <algorithm>

namespace zr45 {

SpeedUnit results_unit(const Session& s)
{
    return s.device.settings_read ? unit_of_setting(s.device.settings.unit) : SpeedUnit::Knots;
}

void analyse_browser_records(Session& s)
{
    const std::vector<SbpRecord>& records = s.browser.records();
    s.analysis = speed_analysis(records.data(), records.size());
}

namespace {

// Reads and analyses a log file into s.analysis; 1 when it cannot be read or
// holds no usable record, which a box says.
int analyse_log_file(Session& s, const std::string& path, const ResultsOptions& options)
{
    const LogFileData file = read_log_file(path);
    if (file.status != 0) {
        s.ui().message_box(file.message);
        return 1;
    }
    if (!file.message.empty())
        s.log_line(file.message);
    const RecordArea area = record_area(file.bytes.data(), file.bytes.size());
    std::vector<SbpRecord> records(area.count);
    for (size_t i = 0; i < area.count; ++i)
        records[i] = area.record(i);
    s.analysis = speed_analysis(records.data(), records.size(), options.filter, std::max<size_t>(options.top, 1));
    if (s.analysis.track.empty()) {
        s.ui().message_box(format("No usable records in %s", path.c_str()));
        return 1;
    }
    return 0;
}

void print_lines(Session& s, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        s.print_line(line);
}

}  // namespace

int print_speed_results(Session& s, const std::string& path, const ResultsOptions& options)
{
    if (analyse_log_file(s, path, options) != 0)
        return 1;
    const bool ranked = options.top > 0;
    std::vector<ResultRow> rows = result_rows(s.analysis, options.unit, ranked);
    if (options.csv) {
        const std::vector<ResultRow> why = left_out_rows(s.analysis.track);
        rows.insert(rows.end(), why.begin(), why.end());
        print_lines(s, results_csv_lines(rows, ranked));
    } else {
        print_lines(s, results_text_lines(rows, ranked));
        s.print_line(left_out_text(s.analysis.track));
    }
    return 0;
}

int print_turns(Session& s, const std::string& path, const ResultsOptions& options)
{
    if (analyse_log_file(s, path, options) != 0)
        return 1;
    const std::vector<TurnRow> rows = turn_rows(s.analysis, options.unit);
    if (options.csv) {
        print_lines(s, turns_csv_lines(rows));
        print_lines(s, left_out_csv_lines(s.analysis.track));
    } else {
        print_lines(s, turns_text_lines(rows));
        s.print_line(left_out_text(s.analysis.track));
    }
    return 0;
}

void select_track_point(Session& s, size_t point)
{
    const std::vector<SpeedPoint>& points = s.analysis.track.points;
    if (point < points.size())
        select_record(s, points[point].record + 1);
}

std::optional<size_t> selected_track_point(const Session& s)
{
    const size_t row = s.browser.selected_row;
    const std::vector<SpeedPoint>& points = s.analysis.track.points;
    if (row == 0)
        return std::nullopt;
    auto it = std::lower_bound(points.begin(), points.end(), row - 1,
                               [](const SpeedPoint& p, size_t record) { return p.record < record; });
    if (it == points.end() || it->record != row - 1)
        return std::nullopt;
    return static_cast<size_t>(it - points.begin());
}

}  // namespace zr45
