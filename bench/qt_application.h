#pragma once
// The one QApplication the window's benchmarks draw in, offscreen unless a
// platform is chosen. It lasts to the end of the process: destroyed among
// the statics at exit, after a benchmark that processed events, it would
// outlive Qt's own input devices.
#include <QApplication>

namespace zr45::bench {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "zr45_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace zr45::bench
