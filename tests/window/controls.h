#pragma once
// What the window tests share: finding the window's controls by their object
// names, and how long to wait for what the window does in its own time.
#include <QObject>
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
