#pragma once
// The one QApplication the window's benchmarks draw in, offscreen unless a
// platform is chosen.
#include <QApplication>

namespace zr45::bench {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "zr45_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

}  // namespace zr45::bench
