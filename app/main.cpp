// zr45util: the main window of the ZR45 utility.
#include "app/main_window.h"
#include "app/qt_front_end.h"
#include "app/qt_settings_store.h"
#include "app/start_options.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    // --help, --version and a usage error are answered here, display or not.
    const zr45::StartCommand command = zr45::parse_start_command({argv + 1, argv + argc});
    if (!command.open_window) {
        std::fputs(command.text.c_str(), command.status == 0 ? stdout : stderr);
        return command.status;
    }
    // Without a display Qt would abort; a line says why instead.
    if (const std::string line = zr45::no_display_line(); !line.empty()) {
        std::fputs(line.c_str(), stderr);
        return 1;
    }
    // Every argument is the window's own: Qt is given none to take.
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    // The task-bar entry takes its name and icon from the desktop entry.
    QApplication::setApplicationName("zr45util");
    QGuiApplication::setDesktopFileName("zr45util");
    QApplication::setWindowIcon(QIcon(":/images/logo.jpg"));
    try {
        zr45::QtSettingsStore store;
        zr45::TForm1 window(store);
        window.start(command.options);
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, zr45::kBoxTitle, QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
