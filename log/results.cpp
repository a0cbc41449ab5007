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

int print_speed_results(Session& s, const std::string& path, SpeedUnit unit, bool csv)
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
    s.analysis = speed_analysis(records.data(), records.size());
    if (s.analysis.track.empty()) {
        s.ui().message_box(format("No usable records in %s", path.c_str()));
        return 1;
    }
    const std::vector<ResultRow> rows = result_rows(s.analysis, unit);
    for (const std::string& line : csv ? results_csv_lines(rows) : results_text_lines(rows))
        s.log_line(line);
    if (!csv)
        s.log_line(left_out_text(s.analysis.track));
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
