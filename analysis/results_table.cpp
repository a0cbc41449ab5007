/*
 * Turns speed results, turns, runs, left-out counts and sessions into tables of strings. Those
 * tables then become aligned text lines or CSV lines, with speeds and distances converted into the
 * chosen unit. UnitInfo holds each unit's option name, labels and factors, looked up by the enum's
 * value. With ranked set, the results table gets a Rank column after the name, so
 * results_text_lines must add a matching alignment flag.
 */
#include "analysis/results_table.h"

#include "model/browser.h"
#include "model/text.h"

#include <algorithm>
#include <array>

namespace zr45 {

namespace {

struct UnitInfo {
    const char* option;
    const char* speed;
    const char* distance;
    double per_metre_per_second;  // speed in the unit of 1 m/s
    double metres;                // metres of one distance unit
};

const UnitInfo& info(SpeedUnit unit)
{
    // Indexed by the enum's underlying value, so entry k is the unit whose value is k. 1 m/s is
    // 3.6 km/h, and one mile is 1609.344 m.
    static const std::array<UnitInfo, 3> units = {{
        {"kmh", "km/h", "km", 3.6, 1000.0},
        {"mph", "mph", "mi", 3600.0 / 1609.344, 1609.344},
        {"kts", "kts", "nm", 3600.0 / kNauticalMile, kNauticalMile},
    }};
    return units[static_cast<size_t>(unit)];
}

// The headings and cells of the results table.
Table results_table(const std::vector<ResultRow>& rows, bool ranked)
{
    Table table;
    auto add = [&](std::string name, std::string rank, std::string value, std::string unit, std::string time,
                   std::string row) {
        // Columns: name, then rank only when ranked, then value, unit, time and row.
        std::vector<std::string> cells{std::move(name)};
        if (ranked)
            cells.push_back(std::move(rank));
        for (std::string* c : {&value, &unit, &time, &row})
            cells.push_back(std::move(*c));
        table.push_back(std::move(cells));
    };
    add("Result", "Rank", "Value", "Unit", "UTC", "Row");
    for (const ResultRow& r : rows)
        add(r.name, r.rank ? std::to_string(r.rank) : std::string(), r.value, r.unit, r.time,
            r.row ? std::to_string(r.row) : std::string());
    return table;
}

// "Entry (kts)" in text, where no column says the unit.
std::string with_unit(const char* heading, const char* unit) { return format("%s (%s)", heading, unit); }

}  // namespace

std::vector<std::string> csv_lines(const Table& table)
{
    std::vector<std::string> lines;
    for (const auto& cells : table)
        lines.push_back(csv_line(cells));
    return lines;
}

SpeedUnit unit_of_setting(uint8_t unit)
{
    switch (unit) {
    case 0: return SpeedUnit::Kmh;
    case 1: return SpeedUnit::Mph;
    // Any setting other than 0 or 1 means knots.
    default: return SpeedUnit::Knots;
    }
}

std::optional<SpeedUnit> parse_speed_unit(const std::string& name)
{
    for (SpeedUnit u : {SpeedUnit::Kmh, SpeedUnit::Mph, SpeedUnit::Knots})
        if (name == info(u).option)
            return u;
    return std::nullopt;
}

const char* speed_unit_text(SpeedUnit unit) { return info(unit).speed; }

double speed_in(SpeedUnit unit, double metres_per_second) { return metres_per_second * info(unit).per_metre_per_second; }

std::string duration_text(double seconds)
{
    // Rounded to the nearest second before splitting: 3725.6 s becomes 3726 and prints as 1:02:06.
    const long s = static_cast<long>(seconds + 0.5);
    return format("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
}

std::vector<std::string> aligned_lines(const Table& table, const std::vector<bool>& right)
{
    // Widths come from right, so every row needs exactly right.size() cells: fewer overrun here,
    // more overrun width below.
    std::vector<size_t> width(right.size(), 0);
    for (const auto& cells : table)
        for (size_t c = 0; c < width.size(); ++c)
            width[c] = std::max(width[c], cells[c].size());
    std::vector<std::string> lines;
    for (const auto& cells : table) {
        std::string l;
        for (size_t c = 0; c < cells.size(); ++c) {
            const std::string pad(width[c] - cells[c].size(), ' ');
            l += (c ? "  " : "") + (right[c] ? pad + cells[c] : cells[c] + pad);
        }
        // Drops the padding after a left-aligned last cell; an all-space line becomes empty,
        // because npos + 1 is 0.
        l.erase(l.find_last_not_of(' ') + 1);
        lines.push_back(l);
    }
    return lines;
}

const char* distance_unit_text(SpeedUnit unit) { return info(unit).distance; }

// Divides by the unit's length: 1852 m of a nautical mile for knots, assuming kNauticalMile is
// 1852.
double distance_in(SpeedUnit unit, double metres) { return metres / info(unit).metres; }

std::vector<NamedResult> named_results(const SpeedResults& results)
{
    auto named = [](const char* name, const std::optional<SpeedRun>& run) {
        return NamedResult{name, run, run ? run->speed() : 0.0};
    };
    const std::optional<double> five = results.five_10s_speed();
    // The 5 x 10 s entry carries the first of the five runs but the speed of all five together,
    // not that run's own.
    return {named("2 s", results.best_2s),
            named("10 s", results.best_10s),
            {"5 x 10 s", five ? std::optional<SpeedRun>(results.five_10s.front()) : std::nullopt, five.value_or(0.0)},
            named("500 m", results.best_500m),
            named("Nautical mile", results.best_mile),
            named("1 hour", results.best_hour),
            named("Alpha 500", results.alpha_500)};
}

std::vector<std::pair<std::string, size_t>> left_out_counts(const LeftOut& o)
{
    // Named by the default limits, so that a name kept in a file stays the
    // same whatever limits a run was given.
    std::vector<std::pair<std::string, size_t>> counts;
    // Always worded with the default filter's limits, whatever track.filter holds.
    for (LeftOutReason r : kLeftOutReasons)
        counts.emplace_back(left_out_reason_text(r, RecordFilter{}), o.count(r));
    return counts;
}

std::vector<ResultRow> result_rows(const SpeedAnalysis& analysis, SpeedUnit unit, bool ranked)
{
    const SpeedTrack& track = analysis.track;
    const SpeedResults& results = analysis.results;
    const char* speed_unit = speed_unit_text(unit);
    // A row's time and browser row both come from its run's first point.
    auto first_of = [&](ResultRow& row, size_t point) {
        const SpeedPoint& p = track.points[point];
        row.time = time_of_day_text(track.clock_ms(p.t));
        row.row = track.browser_row(point);
    };
    auto speed_row = [&](const char* name, const std::optional<SpeedRun>& run, std::optional<double> speed = {}) {
        // The value stays "-" until a run fills it.
        ResultRow row{name, "-", speed_unit, {}, 0, 0, run};
        if (run) {
            // An explicit speed takes the place of the run's own, which the 5 x 10 s row needs.
            row.value = format("%.2f", speed_in(unit, speed ? *speed : run->speed()));
            first_of(row, run->first);
        }
        return row;
    };
    std::vector<ResultRow> rows;
    // A result without any run keeps its one row, "-", unranked.
    auto ranked_rows = [&](const char* name, const std::vector<SpeedRun>& top) {
        // Unranked, each result gives a single row for its best run.
        if (!ranked || top.empty()) {
            rows.push_back(speed_row(name, top.empty() ? std::nullopt : std::optional<SpeedRun>(top.front())));
            return;
        }
        for (size_t k = 0; k < top.size(); ++k) {
            rows.push_back(speed_row(name, top[k]));
            rows.back().rank = k + 1;
        }
    };
    ranked_rows("2 s", results.top_2s);
    ranked_rows("10 s", results.top_10s);
    const std::optional<double> five = results.five_10s_speed();
    rows.push_back(speed_row("5 x 10 s", five ? std::optional<SpeedRun>(results.five_10s.front()) : std::nullopt, five));
    ranked_rows("500 m", results.top_500m);
    ranked_rows("Nautical mile", results.top_mile);
    rows.push_back(speed_row("1 hour", results.best_hour));
    ranked_rows("Alpha 500", results.top_alpha);

    ResultRow distance{"Distance", format("%.2f", distance_in(unit, results.distance)), distance_unit_text(unit), {}, 0, 0, {}};
    ResultRow duration{"Duration", duration_text(results.duration), "h:mm:ss", {}, 0, 0, {}};
    // Duration is timed from the track's first point; an empty track leaves its time blank.
    if (!track.empty())
        first_of(duration, 0);
    rows.push_back(distance);
    rows.push_back(duration);
    rows.push_back({"Left out", format("%zu of %zu", track.left_out.total(), track.records), "records", {}, 0, 0, {}});
    return rows;
}

std::vector<ResultRow> left_out_rows(const SpeedTrack& track)
{
    std::vector<ResultRow> rows;
    for (LeftOutReason r : kLeftOutReasons)
        rows.push_back({"Left out: " + left_out_reason_text(r, track.filter), std::to_string(track.left_out.count(r)),
                        "records", {}, 0, 0, std::nullopt});
    return rows;
}

std::vector<std::string> results_text_lines(const std::vector<ResultRow>& rows, bool ranked)
{
    // Numbers are right-aligned, words left-aligned.
    std::vector<bool> right = {false, true, false, false, true};
    if (ranked)
        right.insert(right.begin() + 1, true);
    return aligned_lines(results_table(rows, ranked), right);
}

Table results_csv_table(const std::vector<ResultRow>& rows, bool ranked) { return results_table(rows, ranked); }

std::string left_out_text(const SpeedTrack& track)
{
    const LeftOut& o = track.left_out;
    std::string text = format("%zu of %zu records left out", o.total(), track.records);
    std::vector<std::string> why;
    // Only nonzero reasons are listed, the first after ": " and the rest after ", ": "3 of 100
    // records left out: 2 without a fix, 1 speed spike".
    if (o.invalid_time)
        why.push_back(format("%zu with an invalid date-time", o.invalid_time));
    if (o.no_fix)
        why.push_back(format("%zu without a fix", o.no_fix));
    if (o.time_backwards)
        why.push_back(format("%zu with the time going backwards", o.time_backwards));
    if (o.hdop)
        why.push_back(format("%zu with HDOP above %g", o.hdop, track.filter.max_hdop));
    if (o.satellites)
        why.push_back(format("%zu with fewer than %d satellites", o.satellites, track.filter.min_satellites));
    if (o.speed_spike)
        why.push_back(format("%zu speed spike%s", o.speed_spike, o.speed_spike == 1 ? "" : "s"));
    for (size_t k = 0; k < why.size(); ++k)
        text += (k ? ", " : ": ") + why[k];
    return text;
}

std::vector<TurnRow> turn_rows(const SpeedAnalysis& analysis, SpeedUnit unit)
{
    const SpeedTrack& track = analysis.track;
    auto speed = [&](double v) { return format("%.2f", speed_in(unit, v)); };
    std::vector<TurnRow> rows;
    for (size_t k = 0; k < analysis.turns.size(); ++k) {
        const Turn& t = analysis.turns[k];
        const SpeedPoint& first = track.points[t.first];
        // Kept prints with no decimals, a turn without an alpha prints "-", and k records the
        // turn's index.
        rows.push_back({time_of_day_text(track.clock_ms(first.t)), speed(t.entry), speed(t.minimum), speed(t.exit),
                        format("%.0f", t.kept()), t.alpha ? speed(t.alpha->speed()) : "-", speed_unit_text(unit),
                        track.browser_row(t.first), k});
    }
    return rows;
}

Table turns_csv_table(const std::vector<TurnRow>& rows)
{
    Table table{{"UTC", "Entry", "Minimum", "Exit", "Kept", "Alpha 500", "Unit", "Row"}};
    for (const TurnRow& r : rows)
        table.push_back({r.time, r.entry, r.minimum, r.exit, r.kept, r.alpha, r.unit, std::to_string(r.row)});
    return table;
}

std::vector<std::string> turns_text_lines(const std::vector<TurnRow>& rows, SpeedUnit unit)
{
    const char* u = speed_unit_text(unit);
    Table table{{"UTC", with_unit("Entry", u), with_unit("Minimum", u), with_unit("Exit", u), "Kept (%)",
                 with_unit("Alpha 500", u), "Row"}};
    for (const TurnRow& r : rows)
        table.push_back({r.time, r.entry, r.minimum, r.exit, r.kept, r.alpha, std::to_string(r.row)});
    return aligned_lines(table, {false, true, true, true, true, true, true});
}

Table left_out_csv_rows(const SpeedTrack& track, const std::vector<std::string>& headings)
{
    // The "Unit" column is found by name; rows get at least two cells so the name and the count
    // always fit.
    const auto unit = std::find(headings.begin(), headings.end(), "Unit");
    Table rows;
    for (const ResultRow& r : left_out_rows(track)) {
        std::vector<std::string> cells(std::max<size_t>(headings.size(), 2));
        cells[0] = r.name;
        cells[1] = r.value;
        if (unit != headings.end())
            cells[static_cast<size_t>(unit - headings.begin())] = "records";
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::vector<RunRow> run_rows(const SpeedAnalysis& analysis, SpeedUnit unit)
{
    const SpeedTrack& track = analysis.track;
    auto speed = [&](double v) { return format("%.2f", speed_in(unit, v)); };
    std::vector<RunRow> rows;
    for (size_t k = 0; k < analysis.runs.size(); ++k) {
        const Run& r = analysis.runs[k];
        const SpeedRun& s = r.stretch;
        // Duration is end minus start in seconds, to one decimal; distance is whole metres.
        rows.push_back({time_of_day_text(track.clock_ms(s.start)), format("%.1f", s.end - s.start),
                        format("%.0f", s.distance), r.best_2s ? speed(r.best_2s->speed()) : "-", speed(s.speed()),
                        speed_unit_text(unit), track.browser_row(s.first), k});
    }
    return rows;
}

Table runs_csv_table(const std::vector<RunRow>& rows)
{
    Table table{{"UTC", "Duration", "Distance", "Max 2 s", "Average", "Unit", "Row"}};
    for (const RunRow& r : rows)
        table.push_back({r.time, r.duration, r.distance, r.max_2s, r.average, r.unit, std::to_string(r.row)});
    return table;
}

std::vector<std::string> runs_text_lines(const std::vector<RunRow>& rows, SpeedUnit unit)
{
    const char* u = speed_unit_text(unit);
    Table table{{"UTC", "Duration (s)", "Distance (m)", with_unit("Max 2 s", u), with_unit("Average", u), "Row"}};
    for (const RunRow& r : rows)
        table.push_back({r.time, r.duration, r.distance, r.max_2s, r.average, std::to_string(r.row)});
    return aligned_lines(table, {false, true, true, true, true, true});
}

namespace {

// The start and end are UTC: the text says so in their headings, the CSV
// keeps the bare names scripts find them by.
Table sessions_table(const std::vector<LogSession>& sessions, SpeedUnit unit, bool csv)
{
    // Only the distance heading carries its unit; speeds get a separate Unit column.
    Table table{{"Session", csv ? "Start" : "Start (UTC)", csv ? "End" : "End (UTC)", "Records", "Duration",
                 with_unit("Distance", distance_unit_text(unit)), "10 s", "Unit"}};
    for (size_t k = 0; k < sessions.size(); ++k) {
        const LogSession& s = sessions[k];
        table.push_back({std::to_string(k + 1), s.start_ms ? date_time_text(*s.start_ms) : "-",
                         s.end_ms ? date_time_text(*s.end_ms) : "-", std::to_string(s.span.count),
                         duration_text(s.duration), format("%.2f", distance_in(unit, s.distance)),
                         s.best_10s ? format("%.2f", speed_in(unit, *s.best_10s)) : "-", speed_unit_text(unit)});
    }
    return table;
}

}  // namespace

std::vector<std::string> sessions_text_lines(const std::vector<LogSession>& sessions, SpeedUnit unit)
{
    // Session, records and numbers are right-aligned; times and the unit are left-aligned.
    return aligned_lines(sessions_table(sessions, unit, false), {true, false, false, true, true, true, true, false});
}

std::vector<std::string> sessions_csv_lines(const std::vector<LogSession>& sessions, SpeedUnit unit)
{
    return csv_lines(sessions_table(sessions, unit, true));
}

}  // namespace zr45
