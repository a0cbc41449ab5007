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
    static const std::array<UnitInfo, 3> units = {{
        {"kmh", "km/h", "km", 3.6, 1000.0},
        {"mph", "mph", "mi", 3600.0 / 1609.344, 1609.344},
        {"kts", "kts", "nm", 3600.0 / kNauticalMile, kNauticalMile},
    }};
    return units[static_cast<size_t>(unit)];
}

const std::array<const char*, 5> kHeadings = {"Result", "Value", "Unit", "UTC", "Row"};

std::array<std::string, 5> cells(const ResultRow& r)
{
    return {r.name, r.value, r.unit, r.time, r.row ? std::to_string(r.row) : std::string()};
}

}  // namespace

SpeedUnit unit_of_setting(uint8_t unit)
{
    switch (unit) {
    case 0: return SpeedUnit::Kmh;
    case 1: return SpeedUnit::Mph;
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
    const long s = static_cast<long>(seconds + 0.5);
    return format("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
}

const char* distance_unit_text(SpeedUnit unit) { return info(unit).distance; }

double distance_in(SpeedUnit unit, double metres) { return metres / info(unit).metres; }

std::vector<NamedResult> named_results(const SpeedResults& results)
{
    auto named = [](const char* name, const std::optional<SpeedRun>& run) {
        return NamedResult{name, run, run ? run->speed() : 0.0};
    };
    const std::optional<double> five = results.five_10s_speed();
    return {named("2 s", results.best_2s),
            named("10 s", results.best_10s),
            {"5 x 10 s", five ? std::optional<SpeedRun>(results.five_10s.front()) : std::nullopt, five.value_or(0.0)},
            named("500 m", results.best_500m),
            named("Nautical mile", results.best_mile),
            named("1 hour", results.best_hour),
            named("Alpha 500", results.alpha_500)};
}

std::vector<std::pair<const char*, size_t>> left_out_counts(const LeftOut& o)
{
    return {{"invalid date-time", o.invalid_time},
            {"no fix", o.no_fix},
            {"time backwards", o.time_backwards},
            {"speed spike", o.speed_spike}};
}

std::vector<ResultRow> result_rows(const SpeedAnalysis& analysis, SpeedUnit unit)
{
    const SpeedTrack& track = analysis.track;
    const SpeedResults& results = analysis.results;
    const char* speed_unit = speed_unit_text(unit);
    auto first_of = [&](ResultRow& row, size_t point) {
        const SpeedPoint& p = track.points[point];
        row.time = time_of_day_text(track.clock_ms(p.t));
        row.row = p.record + 1;
    };
    std::vector<ResultRow> rows;
    for (const NamedResult& r : named_results(results)) {
        ResultRow row{r.name, "-", speed_unit, {}, 0};
        if (r.run) {
            row.value = format("%.2f", speed_in(unit, r.speed));
            first_of(row, r.run->first);
        }
        rows.push_back(row);
    }

    ResultRow distance{"Distance", format("%.2f", distance_in(unit, results.distance)), distance_unit_text(unit), {}, 0};
    ResultRow duration{"Duration", duration_text(results.duration), "h:mm:ss", {}, 0};
    if (!track.empty())
        first_of(duration, 0);
    rows.push_back(distance);
    rows.push_back(duration);
    rows.push_back({"Left out", format("%zu of %zu", track.left_out.total(), track.records), "records", {}, 0});
    return rows;
}

std::vector<std::string> aligned_lines(const std::vector<std::vector<std::string>>& table,
                                       const std::vector<bool>& right)
{
    std::vector<size_t> width(right.size());
    for (const auto& cs : table)
        for (size_t c = 0; c < width.size() && c < cs.size(); ++c)
            width[c] = std::max(width[c], cs[c].size());
    std::vector<std::string> lines;
    for (const auto& cs : table) {
        std::string l;
        for (size_t c = 0; c < cs.size() && c < width.size(); ++c) {
            const std::string pad(width[c] - cs[c].size(), ' ');
            l += (c ? "  " : "") + (right[c] ? pad + cs[c] : cs[c] + pad);
        }
        l.erase(l.find_last_not_of(' ') + 1);
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> results_text_lines(const std::vector<ResultRow>& rows)
{
    std::vector<std::vector<std::string>> table{{kHeadings.begin(), kHeadings.end()}};
    for (const ResultRow& r : rows) {
        const auto cs = cells(r);
        table.emplace_back(cs.begin(), cs.end());
    }
    // Numbers are right-aligned, words left-aligned.
    return aligned_lines(table, {false, true, false, false, true});
}

std::vector<std::string> results_csv_lines(const std::vector<ResultRow>& rows)
{
    std::vector<std::string> lines{csv_line(std::vector<std::string>(kHeadings.begin(), kHeadings.end()))};
    for (const ResultRow& r : rows) {
        const auto cs = cells(r);
        lines.push_back(csv_line(std::vector<std::string>(cs.begin(), cs.end())));
    }
    return lines;
}

std::string left_out_text(const SpeedTrack& track)
{
    const LeftOut& o = track.left_out;
    std::string text = format("%zu of %zu records left out", o.total(), track.records);
    std::vector<std::string> why;
    if (o.invalid_time)
        why.push_back(format("%zu with an invalid date-time", o.invalid_time));
    if (o.no_fix)
        why.push_back(format("%zu without a fix", o.no_fix));
    if (o.time_backwards)
        why.push_back(format("%zu with the time going backwards", o.time_backwards));
    if (o.speed_spike)
        why.push_back(format("%zu speed spike%s", o.speed_spike, o.speed_spike == 1 ? "" : "s"));
    for (size_t k = 0; k < why.size(); ++k)
        text += (k ? ", " : ": ") + why[k];
    return text;
}

}  // namespace zr45
