#pragma once
// What the speed graph and the track view share: the analysis they draw (kept
// by reference) with its speed unit, the selected record's mark, the picture
// kept until the size or the data changes, and the click that picks a record.
#include "analysis/results_table.h"

#include <QImage>
#include <QResizeEvent>
#include <QWidget>

#include <functional>
#include <optional>

namespace zr45 {

class AnalysisView : public QWidget {
public:
    using QWidget::QWidget;

    // Draws this analysis (kept by reference) with speeds in the unit; call
    // again whenever it changed.
    void show_analysis(const SpeedAnalysis* analysis, SpeedUnit unit)
    {
        analysis_ = analysis;
        unit_ = unit;
        redraw();
    }
    void mark_point(std::optional<size_t> point)
    {
        if (point == mark_)
            return;
        mark_ = point;
        update();
    }
    std::optional<size_t> marked_point() const { return mark_; }

    // A click picked this point of the track.
    std::function<void(size_t point)> on_point_clicked;

protected:
    // Draws picture_ anew at the widget's size.
    virtual void redraw() = 0;
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        redraw();
    }
    void pick(size_t point) const
    {
        if (on_point_clicked)
            on_point_clicked(point);
    }

    const SpeedAnalysis* analysis_ = nullptr;
    SpeedUnit unit_ = SpeedUnit::Knots;
    std::optional<size_t> mark_;
    QImage picture_;
};

}  // namespace zr45
