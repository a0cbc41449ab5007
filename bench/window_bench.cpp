// The "Browse" page of the whole window, as a rider uses it, on the largest
// log file (262,144 records at 1 Hz or 5 Hz, in four sessions): another unit
// in the page's unit box, another session in its session box, another result
// selected; each timed until the page has painted again. At the window's
// usual size and at 1400 x 900.
#include "app/main_window.h"
#include "core/session.h"
#include "largest_log.h"
#include "no_store.h"
#include "qt_application.h"

#include <QComboBox>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// The window with the largest log open on "Browse"; one for each rate and
// size, kept for the process (the logbook takes the log once) and never
// destroyed, as the application: at exit, among the statics, it would
// outlive Qt's own.
struct OpenWindow {
    zr45::bench::NoStore store;
    std::unique_ptr<zr45::TForm1> window;
    QWidget* page = nullptr;

    template <typename T>
    T* on_page(const char* name) const
    {
        return page->findChild<T*>(name);
    }
};

OpenWindow& window_with_largest_log(int hz, bool large)
{
    zr45::bench::application();
    // The logbook, settings and caches of a folder of its own, never the user's.
    static QTemporaryDir home;
    static bool placed = false;
    if (!placed) {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, home.path().toUtf8());
        qputenv("ZR45_LOGBOOK", home.filePath("logbook.sqlite").toUtf8());
        placed = true;
    }
    static auto* windows = new std::map<std::pair<int, bool>, std::unique_ptr<OpenWindow>>;
    std::unique_ptr<OpenWindow>& w = (*windows)[{hz, large}];
    if (w)
        return *w;
    const QString path = home.filePath(QString("largest_%1hz.sbp").arg(hz));
    if (!QFile::exists(path)) {
        const std::vector<uint8_t> bytes = zr45::bench::largest_log_in_sessions(hz);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    w = std::make_unique<OpenWindow>();
    zr45::PortDiscovery discovery;
    discovery.source = [] { return std::optional<std::vector<zr45::SystemPort>>(std::vector<zr45::SystemPort>{}); };
    w->window = std::make_unique<zr45::TForm1>(w->store, std::move(discovery));
    w->window->resize(large ? QSize(1400, 900) : QSize(645, 608));
    w->window->show();
    w->window->open_log_file(path.toStdString());
    w->page = w->window->findChild<QWidget*>("TabSheet_Browse");
    QCoreApplication::processEvents();
    return *w;
}

// Until the page has painted: what waits in the event queue, then the page drawn.
void painted(const OpenWindow& w)
{
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(w.page->grab());
}

void check(benchmark::State& state, const OpenWindow& w)
{
    if (w.window->session().log_sessions.size() != zr45::bench::kSessions)
        state.SkipWithError("the log is not open in its sessions");
}

void BM_WindowUnitChange(benchmark::State& state)
{
    const OpenWindow& w = window_with_largest_log(static_cast<int>(state.range(0)), state.range(1) != 0);
    check(state, w);
    auto* unit = w.on_page<QComboBox>("ComboBox_unit");
    int k = unit->currentIndex();
    for (auto _ : state) {
        k = (k + 1) % unit->count();
        unit->setCurrentIndex(k);
        painted(w);
    }
}

void BM_WindowSessionChange(benchmark::State& state)
{
    const OpenWindow& w = window_with_largest_log(static_cast<int>(state.range(0)), state.range(1) != 0);
    check(state, w);
    auto* sessions = w.on_page<QComboBox>("ComboBox_session");
    int k = sessions->currentIndex();
    for (auto _ : state) {
        k = (k + 1) % sessions->count();
        sessions->setCurrentIndex(k);
        emit sessions->activated(k);  // as a rider's choice does
        painted(w);
    }
    state.counters["turns"] = double(w.window->session().analysis.turns.size());
}

void BM_WindowResultSelection(benchmark::State& state)
{
    const OpenWindow& w = window_with_largest_log(static_cast<int>(state.range(0)), state.range(1) != 0);
    check(state, w);
    w.on_page<QTabWidget>("PageControl_browse")->setCurrentIndex(1);
    auto* results = w.on_page<QTreeWidget>("StringGrid_results");
    // The best 2 s and the best nautical mile in turn: far apart in the session.
    const QList<QTreeWidgetItem*> two = results->findItems("2 s", Qt::MatchExactly);
    const QList<QTreeWidgetItem*> mile = results->findItems("Nautical mile", Qt::MatchExactly);
    if (two.isEmpty() || mile.isEmpty()) {
        state.SkipWithError("no results to select");
        return;
    }
    bool first = false;
    for (auto _ : state) {
        first = !first;
        results->setCurrentItem(first ? two.front() : mile.front());
        painted(w);
    }
}

#define WINDOW_BENCHMARK(name)                                                                                         \
    BENCHMARK(name)                                                                                                    \
        ->ArgNames({"hz", "large"})                                                                                    \
        ->Args({1, 0})                                                                                                 \
        ->Args({1, 1})                                                                                                 \
        ->Args({5, 1})                                                                                                 \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(6)

WINDOW_BENCHMARK(BM_WindowUnitChange);
WINDOW_BENCHMARK(BM_WindowSessionChange);
WINDOW_BENCHMARK(BM_WindowResultSelection);

}  // namespace
