#pragma once
// What the window keeps out of sight: the "Test" page, whose tab is hidden
// and whose service controls show only while the extra functions are on, and
// the controls placed beyond the window's visible width.
#include <vector>

class QWidget;

namespace zr45 {

class FormBinder;

class ExtraControls {
public:
    // Builds the "Test" page into test_page; its service controls start hidden.
    ExtraControls(QWidget* test_page, FormBinder& binder);

    // Points of interest, tracks and service commands, placed on the panel
    // right of its visible width. None is built yet.
    void build_beyond_visible_width(QWidget* panel, FormBinder& binder);

    void show_service_controls(bool shown);

private:
    std::vector<QWidget*> service_controls_;
};

}  // namespace zr45
