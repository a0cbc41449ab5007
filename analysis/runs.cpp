#include "analysis/speed_curve.h"

namespace zr45 {

std::vector<Run> find_runs(const SpeedTrack& track, const Curve& curve, const std::vector<Turn>& turns)
{
    std::vector<Run> runs;
    const std::vector<SpeedPoint>& p = track.points;
    const size_t n = p.size();
    // Where a run must end: after a point that a pause follows, and at every
    // step of a turn's swing (the run before ends where the swing starts, the
    // next starts where it ends).
    std::vector<bool> cut_after(n, false);
    for (size_t k = 0; k + 1 < n; ++k)
        cut_after[k] = track.pause_after(k);
    for (const Turn& turn : turns)
        for (size_t k = turn.first; k < turn.last && k < n; ++k)
            cut_after[k] = true;
    size_t k = 0;
    while (k < n) {
        if (p[k].speed < kRunSpeed) {
            ++k;
            continue;
        }
        size_t last = k;
        while (!cut_after[last] && last + 1 < n && p[last + 1].speed >= kRunSpeed)
            ++last;
        if (p[last].t - p[k].t >= kRunSeconds - kTimeSlack) {
            Run run;
            run.stretch = {p[k].t, p[last].t, p[last].distance - p[k].distance, k, last};
            const Window w = fastest_window(curve, 2, p[k].t, p[last].t - 2, {});
            if (w.found)
                run.best_2s = window_run(curve.t, w.a, 2, w.distance);
            runs.push_back(run);
        }
        k = last + 1;
    }
    return runs;
}

std::vector<Run> find_runs(const SpeedTrack& track, const std::vector<Turn>& turns)
{
    return find_runs(track, Curve(track), turns);
}

}  // namespace zr45
