#pragma once
// Finding the window's controls by their object names in the window tests.
#include <QObject>
#include <QtGlobal>

// The named control of the window; a missing one ends the test run.
template <typename T>
T* find_control(const QObject& window, const char* name)
{
    T* w = window.findChild<T*>(name);
    if (!w)
        qFatal("no control %s", name);
    return w;
}
