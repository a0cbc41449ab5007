#pragma once
// What the window tests share: finding the window's controls by their object
// names, how long to wait for what the window does in its own time, and the
// mouse wheel.
#include <QApplication>
#include <QObject>
#include <QWheelEvent>
#include <QWidget>
#include <QtGlobal>

// The bound of a wait for a timer's tick or a posted layout: far longer than
// either takes, so that a loaded machine only makes a test slower.
constexpr int kPatientMs = 60000;

// The named control of the window; a missing one ends the test run.
template <typename T>
T* find_control(const QObject& window, const char* name)
{
    T* w = window.findChild<T*>(name);
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Turns the mouse wheel over a place of a view; positive steps zoom in.
inline void wheel(QWidget* view, QPoint at, int steps)
{
    QWheelEvent event(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}
