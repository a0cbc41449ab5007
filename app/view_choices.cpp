/*
 * Keeps the speed unit and the clock choice, reading both from the settings store when built and
 * writing each change back at once. A setter stores the new value, then changed() moves every
 * registered combo box to it with its signals blocked and calls the listeners in the order they
 * were added. Each box's own signal calls a setter, so a pick in one box reaches all the others.
 * The time texts move milliseconds since 2000 onto the Unix epoch and show them in UTC or in local
 * time.
 */
#include "app/view_choices.h"

#include "app/link_store.h"

#include <QComboBox>
#include <QDateTime>
#include <QSignalBlocker>
#include <QTimeZone>

namespace zr45 {

namespace {

// The units in the order of the unit box.
constexpr SpeedUnit kUnits[] = {SpeedUnit::Knots, SpeedUnit::Kmh, SpeedUnit::Mph};
// Milliseconds from 1970-01-01 to 2000-01-01 UTC: 10,957 days of 86,400,000 ms each.
constexpr int64_t kMsFrom1970To2000 = 946684800000LL;

// The unit's position in kUnits, so Mph gives 2; a unit not in the table falls back to 0, which is
// knots.
int unit_index(SpeedUnit unit)
{
    for (int k = 0; k < 3; ++k)
        if (kUnits[k] == unit)
            return k;
    return 0;
}

// The word written under UNIT; knots, and any value not listed, both give kts.
const char* unit_name(SpeedUnit unit)
{
    switch (unit) {
    case SpeedUnit::Kmh: return "kmh";
    case SpeedUnit::Mph: return "mph";
    case SpeedUnit::Knots: break;
    }
    return "kts";
}

}  // namespace

ViewChoices::ViewChoices(SettingsStore& store) : store_(store)
{
    // A stored unit that does not parse leaves knots in place and is reported in unused_.
    if (const std::optional<std::string> unit = store_.read("UNIT")) {
        if (const std::optional<SpeedUnit> parsed = parse_speed_unit(*unit))
            unit_ = *parsed;
        else
            unused_.push_back(unused_line(store_, "UNIT", *unit, "is not kts, kmh or mph"));
    }
    if (const std::optional<std::string> clock = store_.read("CLOCK")) {
        // Only "utc" turns UTC on; any other value leaves local time, and a value that is neither
        // utc nor local is reported as unused.
        utc_ = *clock == "utc";
        if (!utc_ && *clock != "local")
            unused_.push_back(unused_line(store_, "CLOCK", *clock, "is not local or utc"));
    }
}

void ViewChoices::set_unit(SpeedUnit unit)
{
    // An unchanged value returns early: nothing is written, no box is moved and no listener is
    // called.
    if (unit == unit_)
        return;
    unit_ = unit;
    store_.write("UNIT", unit_name(unit));
    changed();
}

void ViewChoices::set_utc(bool utc)
{
    if (utc == utc_)
        return;
    utc_ = utc;
    store_.write("CLOCK", utc ? "utc" : "local");
    changed();
}

QComboBox* ViewChoices::unit_box(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName("ComboBox_unit");
    box->setToolTip("The unit speeds are shown in");
    for (SpeedUnit unit : kUnits)
        box->addItem(speed_unit_text(unit));
    box->setCurrentIndex(unit_index(unit_));
    // Any change of the box is the rider's: the choices set the boxes with their signals blocked.
    QObject::connect(box, &QComboBox::currentIndexChanged, &boxes_context_, [this](int index) {
        // Index -1 comes when the box is cleared, and the range check keeps kUnits from being read
        // out of bounds.
        if (index >= 0 && index < 3)
            set_unit(kUnits[index]);
    });
    // A box deleted before the choices drops out of unit_boxes_, so changed() never reaches a dead
    // pointer; if the choices go first, boxes_context_ ends this connection.
    QObject::connect(box, &QObject::destroyed, &boxes_context_, [this, box] { std::erase(unit_boxes_, box); });
    unit_boxes_.push_back(box);
    return box;
}

QComboBox* ViewChoices::clock_box(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName("ComboBox_clock");
    box->setToolTip("Times in this computer's time zone, or in UTC");
    box->addItems({"Local time", "UTC"});
    box->setCurrentIndex(utc_ ? 1 : 0);
    QObject::connect(box, &QComboBox::currentIndexChanged, &boxes_context_, [this](int index) {
        // Index 0 is local time and 1 is UTC, in the order addItems put them.
        if (index >= 0)
            set_utc(index == 1);
    });
    QObject::connect(box, &QObject::destroyed, &boxes_context_, [this, box] { std::erase(clock_boxes_, box); });
    clock_boxes_.push_back(box);
    return box;
}

void ViewChoices::changed()
{
    for (QComboBox* box : unit_boxes_) {
        // With signals blocked, moving the box does not call set_unit back.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(unit_index(unit_));
    }
    for (QComboBox* box : clock_boxes_) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(utc_ ? 1 : 0);
    }
    // Listeners run only after every box shows the new value.
    for (const std::function<void()>& listener : listeners_)
        listener();
}

namespace {

QDateTime date_time_at(int64_t ms_since_2000, bool utc)
{
    // 0 ms becomes 946,684,800,000 ms since 1970, that is 2000-01-01 00:00:00 UTC; local time then
    // adds the computer's zone offset at that moment.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms_since_2000 + kMsFrom1970To2000, QTimeZone::utc());
    return utc ? t : t.toLocalTime();
}

}  // namespace

QString ViewChoices::time_text(int64_t ms) const { return date_time_at(ms, utc_).toString("HH:mm:ss"); }

QString ViewChoices::date_time_text(int64_t ms) const { return date_time_at(ms, utc_).toString("yyyy-MM-dd HH:mm"); }

QString ViewChoices::zone_text(int64_t ms) const
{
    // In local mode the abbreviation is the one in force at that time, so it can differ on either
    // side of a daylight-saving change.
    return utc_ ? QString("UTC") : date_time_at(ms, false).timeZoneAbbreviation();
}

// 0 when utc_ is set; otherwise, for a zone two hours ahead at that time, 7200.
int ViewChoices::utc_offset(int64_t ms) const { return date_time_at(ms, utc_).offsetFromUtc(); }

}  // namespace zr45
