#pragma once
// The rider's choices of how speeds and times are shown, the same on every
// page and kept between runs in the settings store: the unit ("UNIT": kmh,
// mph or kts; knots until chosen) and the clock ("CLOCK": local, the
// computer's time zone, or utc). Connecting a device changes neither.
#include "analysis/results_table.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QWidget;

namespace zr45 {

class SettingsStore;

class ViewChoices {
public:
    explicit ViewChoices(SettingsStore& store);
    // A line for each stored choice that is there but cannot be used (it is
    // then knots, or local time), as link_settings_load gives them.
    const std::vector<std::string>& unused() const { return unused_; }

    SpeedUnit unit() const { return unit_; }
    bool utc() const { return utc_; }
    // Each choice is stored at once; the boxes and the listeners follow.
    void set_unit(SpeedUnit unit);
    void set_utc(bool utc);

    // Boxes that show a choice and change it, all kept in step: "kts",
    // "km/h", "mph"; "Local time", "UTC". A box may go before the choices,
    // or after them (then it changes nothing).
    QComboBox* unit_box(QWidget* parent);
    QComboBox* clock_box(QWidget* parent);
    // Called after either choice changed.
    void on_change(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

    // A time given in milliseconds after 2000-01-01 00:00:00 UTC, in the
    // chosen clock: "14:03:07", "2024-06-15 14:03", and the zone's name
    // ("CEST", "UTC").
    QString time_text(int64_t ms_since_2000) const;
    QString date_time_text(int64_t ms_since_2000) const;
    QString zone_text(int64_t ms_since_2000) const;
    // How many seconds the chosen clock is ahead of UTC at that time.
    int utc_offset(int64_t ms_since_2000) const;

private:
    void changed();

    SettingsStore& store_;
    SpeedUnit unit_ = SpeedUnit::Knots;
    bool utc_ = false;
    std::vector<QComboBox*> unit_boxes_;
    std::vector<QComboBox*> clock_boxes_;
    std::vector<std::function<void()>> listeners_;
    std::vector<std::string> unused_;
    // The context of the boxes' connections: they end with the choices.
    QObject boxes_context_;
};

}  // namespace zr45
