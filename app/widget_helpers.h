#pragma once
// Small helpers the window's pages share: a text as Qt takes it, and the
// widgets placed at fixed positions the way the window lays them out.
#include <QRect>
#include <QString>

#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPixmap;
class QWidget;

namespace zr45 {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

QLabel* label_at(QWidget* parent, const char* text, QRect geometry);
QGroupBox* group_at(QWidget* parent, const char* name, const char* caption, QRect geometry);
QLineEdit* edit_at(QWidget* parent, const char* name, QRect geometry);
QCheckBox* check_at(QWidget* parent, const char* name, const char* caption, QRect geometry);

// Enter (or Return) on widget, while it has the focus, calls action; the key
// goes no further, so it never reaches the window.
void on_enter(QWidget* widget, std::function<void()> action);

// One of the window's pictures, by its file name.
QPixmap picture(const char* resource);

}  // namespace zr45
