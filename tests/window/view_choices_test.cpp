// The rider's unit and clock: what the settings store holds read back
// (anything else gives knots and local time), the boxes kept in step with
// the choices and the store, and times in the chosen clock with the process's
// time zone set here (TZ), across midnight and a change to summer time.
#include "app/view_choices.h"
#include "window/map_store.h"

#include <QComboBox>
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <memory>

using namespace zr45;

namespace {

// Counts milliseconds from 2000-01-01 00:00 UTC, the count that time_text and its siblings take;
// for example 2000-01-01 00:00:01 UTC gives 1000.
int64_t ms_since_2000(const QDateTime& utc)
{
    return utc.toMSecsSinceEpoch() - QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

// A null array removes TZ, while any other array sets it, even an empty one.
void set_time_zone(const QByteArray& tz)
{
    if (tz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", tz);
    // The C library reads TZ only when tzset is called, so without this call local times would
    // keep the earlier zone.
    tzset();
}

}  // namespace

class ViewChoicesTest : public QObject {
    Q_OBJECT

private:
    // Read once, when the test object is made and before any row changes TZ.
    QByteArray tz_ = qgetenv("TZ");
    // qgetenv returns an empty array whether TZ is unset or set to nothing, so this flag tells the
    // two apart when TZ is restored.
    bool had_tz_ = qEnvironmentVariableIsSet("TZ");

private slots:
    // Runs after each test function and each data row, so one row's TZ never leaks into the next
    // row or into another test.
    void cleanup() { set_time_zone(had_tz_ ? tz_ : QByteArray()); }

    void storedChoicesAreReadBack_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QStringList>("unused");
        // The %1 is either a space and the quoted stored value, or nothing at all.
        const QString unit_line = "the settings store: the stored UNIT%1 is not kts, kmh or mph, so it is not used";
        const QString clock_line = "the settings store: the stored CLOCK%1 is not local or utc, so it is not used";
        QTest::newRow("nothing stored") << QStringList{} << "kts" << "Local time" << QStringList{};
        QTest::newRow("km/h, UTC") << QStringList{"UNIT=kmh", "CLOCK=utc"} << "km/h" << "UTC" << QStringList{};
        QTest::newRow("mph, local") << QStringList{"UNIT=mph", "CLOCK=local"} << "mph" << "Local time"
                                    << QStringList{};
        QTest::newRow("knots") << QStringList{"UNIT=kts"} << "kts" << "Local time" << QStringList{};
        QTest::newRow("a unit's text, not its name")
            << QStringList{"UNIT=km/h"} << "kts" << "Local time" << QStringList{unit_line.arg(" \"km/h\"")};
        QTest::newRow("another case") << QStringList{"UNIT=KMH", "CLOCK=UTC"} << "kts" << "Local time"
                                      << QStringList{unit_line.arg(" \"KMH\""), clock_line.arg(" \"UTC\"")};
        QTest::newRow("empty") << QStringList{"UNIT=", "CLOCK="} << "kts" << "Local time"
                               << QStringList{unit_line.arg(""), clock_line.arg("")};
        // The unit's bytes are not quoted in the expected line, so its %1 is empty, while the
        // clock's text is quoted.
        QTest::newRow("rubbish") << QStringList{"UNIT=\x01\xff", "CLOCK=utc+1"} << "kts" << "Local time"
                                 << QStringList{unit_line.arg(""), clock_line.arg(" \"utc+1\"")};
    }
    void storedChoicesAreReadBack()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, unit);
        QFETCH(QString, clock);
        QFETCH(QStringList, unused);
        MapStore store;
        // Each entry is split at its first '=', so "UNIT=" stores an empty value under UNIT.
        for (const QString& entry : stored)
            store.write(entry.section('=', 0, 0).toStdString(), entry.section('=', 1).toStdString());
        // A snapshot, so the check after the reads can show that making the choices and their
        // boxes leaves the store unchanged.
        const std::map<std::string, std::string> before = store.values;
        ViewChoices choices(store);
        // The parent owns the boxes and deletes them at the end of the row.
        QWidget parent;
        QCOMPARE(choices.unit_box(&parent)->currentText(), unit);
        QCOMPARE(choices.clock_box(&parent)->currentText(), clock);
        // The unit's own text must match the box's text, so both read the same name ("km/h", not
        // "kmh").
        QCOMPARE(QString(speed_unit_text(choices.unit())), unit);
        QCOMPARE(choices.utc(), clock == "UTC");
        QCOMPARE(store.values, before);  // reading writes nothing back
        QStringList lines;
        for (const std::string& line : choices.unused())
            lines << QString::fromStdString(line);
        QCOMPARE(lines, unused);
    }

    // Every box shows the choice; a change in any box is the choice, stored
    // at once and told to the listeners once; the next run reads it back.
    void boxesStoreAndListenersFollowTheChoice()
    {
        MapStore store;
        auto choices = std::make_unique<ViewChoices>(store);
        int told = 0;
        // Counts each notification, so the checks below can tell a real change from a repeated
        // one.
        choices->on_change([&told] { ++told; });
        QWidget browse, logbook;
        // Two boxes from one choices object, as two pages would ask for them; each must follow a
        // change made in the other.
        QComboBox* units[] = {choices->unit_box(&browse), choices->unit_box(&logbook)};
        QComboBox* clocks[] = {choices->clock_box(&browse), choices->clock_box(&logbook)};
        // Three entries, one for each unit the store accepts (kts, kmh, mph).
        QCOMPARE(units[0]->count(), 3);

        // The change goes through the second box, and the first box, the choice and the store all
        // follow it.
        units[1]->setCurrentIndex(units[1]->findText("mph"));
        QCOMPARE(choices->unit(), SpeedUnit::Mph);
        QCOMPARE(units[0]->currentText(), QString("mph"));
        QCOMPARE(store.values["UNIT"], std::string("mph"));
        QCOMPARE(told, 1);
        choices->set_unit(SpeedUnit::Mph);  // no change: nothing told
        QCOMPARE(told, 1);
        choices->set_unit(SpeedUnit::Kmh);
        QCOMPARE(units[0]->currentText(), QString("km/h"));
        QCOMPARE(units[1]->currentText(), QString("km/h"));
        QCOMPARE(told, 2);

        // Index 1 is UTC, since the other box then reads "UTC" and the store holds "utc".
        clocks[0]->setCurrentIndex(1);
        QVERIFY(choices->utc());
        QCOMPARE(clocks[1]->currentText(), QString("UTC"));
        QCOMPARE(store.values["CLOCK"], std::string("utc"));
        QCOMPARE(told, 3);

        // A box gone is no longer kept in step; the others are.
        delete units[0];
        // The deleted box must not be touched; only the surviving box is checked.
        choices->set_unit(SpeedUnit::Knots);
        QCOMPARE(units[1]->currentText(), QString("kts"));

        // A new object over the same store stands for the next run and reads back what the boxes
        // stored.
        const ViewChoices next_run(store);
        QCOMPARE(next_run.unit(), SpeedUnit::Knots);
        QVERIFY(next_run.utc());

        // A box that outlives its choices changes nothing.
        choices.reset();
        // Once the choices are gone, a change in the box leaves the store at "kts".
        units[1]->setCurrentIndex(units[1]->findText("mph"));
        QCOMPARE(store.values["UNIT"], std::string("kts"));
    }

    void timesInTheChosenClock_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date_time");
        QTest::addColumn<QString>("zone");
        // A POSIX TZ rule: one hour east of UTC, with summer time from the last Sunday in March to
        // the last Sunday in October at 03:00.
        const QByteArray central = "CET-1CEST,M3.5.0,M10.5.0/3";
        // Five hours west of UTC, with summer time from the second Sunday in March to the first
        // Sunday in November.
        const QByteArray eastern = "EST5EDT,M3.2.0,M11.1.0";
        auto utc = [](int month, int day, int hour, int minute, int second) {
            return QDateTime(QDate(2024, month, day), QTime(hour, minute, second), QTimeZone::utc());
        };
        // 12:03:07 UTC plus two hours of summer time gives 14:03:07; the date and time text drops
        // the seconds.
        QTest::newRow("summer time") << central << false << utc(6, 15, 12, 3, 7) << "14:03:07" << "2024-06-15 14:03"
                                     << "CEST";
        QTest::newRow("winter time") << central << false << utc(1, 15, 12, 3, 7) << "13:03:07" << "2024-01-15 13:03"
                                     << "CET";
        QTest::newRow("UTC chosen") << central << true << utc(6, 15, 12, 3, 7) << "12:03:07" << "2024-06-15 12:03"
                                    << "UTC";
        // A ride from 23:53 to 00:28 UTC: the same evening in New York, the next day in UTC.
        QTest::newRow("ride start, west") << eastern << false << utc(6, 15, 23, 53, 0) << "19:53:00"
                                          << "2024-06-15 19:53" << "EDT";
        // 00:28 UTC on the 16th minus four hours of EDT gives 20:28 on the 15th.
        QTest::newRow("ride end, west") << eastern << false << utc(6, 16, 0, 28, 0) << "20:28:00"
                                        << "2024-06-15 20:28" << "EDT";
        QTest::newRow("ride end, UTC") << eastern << true << utc(6, 16, 0, 28, 0) << "00:28:00"
                                       << "2024-06-16 00:28" << "UTC";
        // And one that crosses the local midnight but not UTC's.
        QTest::newRow("past local midnight") << central << false << utc(6, 15, 22, 30, 0) << "00:30:00"
                                             << "2024-06-16 00:30" << "CEST";
        // The clocks go forward at 01:00 UTC.
        QTest::newRow("before the change") << central << false << utc(3, 31, 0, 59, 59) << "01:59:59"
                                           << "2024-03-31 01:59" << "CET";
        // 2024-03-31 is the last Sunday in March, so at 01:00 UTC the local clock jumps from 02:00
        // CET to 03:00 CEST.
        QTest::newRow("after the change") << central << false << utc(3, 31, 1, 0, 0) << "03:00:00"
                                          << "2024-03-31 03:00" << "CEST";
        // Five and a half hours east: 12:03:07 plus 5:30 gives 17:33:07.
        QTest::newRow("half-hour zone") << QByteArray("IST-5:30") << false << utc(6, 15, 12, 3, 7) << "17:33:07"
                                        << "2024-06-15 17:33" << "IST";
    }
    void timesInTheChosenClock()
    {
        QFETCH(QByteArray, tz);
        QFETCH(bool, utc);
        QFETCH(QDateTime, at);
        QFETCH(QString, time);
        QFETCH(QString, date_time);
        QFETCH(QString, zone);
        // Set before the choices are made, so every text below uses this zone; cleanup puts the
        // old TZ back.
        set_time_zone(tz);
        MapStore store;
        ViewChoices choices(store);
        choices.set_utc(utc);
        const int64_t ms = ms_since_2000(at);
        QCOMPARE(choices.time_text(ms), time);
        QCOMPARE(choices.date_time_text(ms), date_time);
        QCOMPARE(choices.zone_text(ms), zone);
    }
};

QTEST_MAIN(ViewChoicesTest)
#include "view_choices_test.moc"
