// zr45util: the main window of the ZR45 utility.
#include "app/main_window.h"
#include "app/qt_front_end.h"
#include "app/qt_settings_store.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The task-bar entry takes its name and icon from the desktop entry.
    QApplication::setApplicationName("zr45util");
    QGuiApplication::setDesktopFileName("zr45util");
    QApplication::setWindowIcon(QIcon(":/images/logo.jpg"));
    try {
        zr45::QtSettingsStore store;
        zr45::TForm1 window(store);
        // --port PATH puts a port in the box in place of the stored one (the
        // demo opens the window on the simulated device this way).
        const QStringList args = QApplication::arguments();
        const qsizetype at = args.indexOf("--port");
        if (at > 0 && at + 1 < args.size()) {
            window.session().form.ComboBox_COM = args[at + 1].toStdString();
            window.form_to_widgets();
        }
        window.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, zr45::kBoxTitle, QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
