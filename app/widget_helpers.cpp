/*
 * Builds the window's widgets with an object name at fixed geometry, and ties Enter on a widget to
 * an action through an event filter. The filter is a child of that widget, so Qt deletes it along
 * with the widget.
 */
#include "app/widget_helpers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace zr45 {

namespace {

class EnterFilter final : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events other than key presses go on to the base class's handling.
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Other keys return false, so the widget still receives them.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // Return and Enter both run the action, and returning true keeps the key from going any
        // further.
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};

}  // namespace

void on_enter(QWidget* widget, std::function<void()> action)
{
    // Each call installs another filter. Qt offers an event to the most recently installed filter
    // first, so a later action on the same widget takes the key before an earlier one sees it.
    widget->installEventFilter(new EnterFilter(widget, std::move(action)));
}

QLabel* label_at(QWidget* parent, const char* text, QRect geometry)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

QGroupBox* group_at(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(geometry);
    return g;
}

QLineEdit* edit_at(QWidget* parent, const char* name, QRect geometry)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(geometry);
    return e;
}

QCheckBox* check_at(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setGeometry(geometry);
    return c;
}

// The name is joined onto ":/images/", so "logo.png" loads ":/images/logo.png"; a name that is not
// found gives a null pixmap.
QPixmap picture(const char* resource) { return QPixmap(QString(":/images/") + resource); }

}  // namespace zr45
