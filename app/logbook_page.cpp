#include "app/logbook_page.h"

#include "app/form_binder.h"
#include "app/view_choices.h"
#include "app/widget_helpers.h"
#include "core/session.h"
#include "model/text.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTableWidget>

#include <algorithm>

namespace zr45 {

namespace {

// ID and Start come before the columns the logbook lists.
constexpr int kFirstResultColumn = 5;
// The best of each result, and the session rows' cells it was run in.
const QColor kBestColour(255, 215, 0);
// The Remove question names this many sessions; more are summed up after
// one less than that.
constexpr size_t kNamedSessions = 6;

QTableWidgetItem* cell(const QString& text, bool number)
{
    auto* item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A table that says when its viewport changes size: the window resized, a
// scroll bar come or gone.
class FittingTable final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    std::function<void()> on_viewport_resized;

protected:
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Resize && on_viewport_resized)
            on_viewport_resized();
        return QTableWidget::viewportEvent(event);
    }
};

}  // namespace

LogbookPage::LogbookPage(QWidget* page, FormBinder& binder, ViewChoices& view, const std::string& logbook,
                         std::function<void()> show_browse)
    : s_(binder.session()),
      binder_(binder),
      view_choices_(view),
      logbook_(logbook),
      show_browse_(std::move(show_browse)),
      page_(page)
{
    auto* table = new FittingTable(0, 0, page);
    table->on_viewport_resized = [this] { spread_columns(); };
    table_ = table;
    table_->setObjectName("StringGrid_logbook");
    table_->setToolTip("Double click to open the session on the \"Browse\" page");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(18);
    // Small enough that every result fits the page's width in the smallest window.
    QFont small = table_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    table_->setFont(small);
    table_->horizontalHeader()->setFont(small);
    table_->horizontalHeader()->setMinimumSectionSize(20);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    QObject::connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, page,
                     [this](int column) { HeadingClick(column); });
    QObject::connect(table_, &QTableWidget::cellDoubleClicked, page,
                     [this](int row, int) { StringGrid_logbookDblClick(row); });
    // Enter on a row opens it as the double click does.
    on_enter(table_, [this] { StringGrid_logbookDblClick(table_->currentRow()); });

    // The table takes the page; the buttons and the window's unit and clock stand below it.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(table_, 1);
    auto* below = new QHBoxLayout;
    layout->addLayout(below);
    for (QPushButton* button :
         {binder.operation_button(page, "Button_logbook_remove", "Remove", {}, [this] { Button_logbook_removeClick(); }),
          binder.operation_button(page, "Button_logbook_export", "Export...", {},
                                  [this] { Button_logbook_exportClick(); })}) {
        button->setFixedSize(100, 30);
        below->addWidget(button);
    }
    below->addStretch(1);
    below->addWidget(new QLabel("Speeds in", page));
    below->addWidget(view.unit_box(page));
    below->addSpacing(12);
    below->addWidget(new QLabel("Times in", page));
    below->addWidget(view.clock_box(page));
    view.on_change([this] { show_rows(selected_ids()); });
}

void LogbookPage::refresh()
{
    const std::vector<int64_t> keep = selected_ids();
    view_ = LogbookView{};
    read_logbook(s_, logbook_, view_);
    show_rows(keep);
}

double LogbookPage::sort_key(const KeptSession& k, int column) const
{
    switch (column) {
    case 0: return double(k.id);
    case 1: return double(k.start_ms);
    case 2: return k.duration;
    case 3: return k.distance;
    case 4: return double(k.records);
    default: {
        const auto& names = logbook_headings(SpeedUnit::Knots);
        const KeptResult* r = k.result(names[static_cast<size_t>(column - 2)]);
        return r ? r->speed : -1.0;
    }
    }
}

QString LogbookPage::start_text(const KeptSession& k) const
{
    return view_choices_.date_time_text(k.start_ms) + ' ' + view_choices_.zone_text(k.start_ms);
}

void LogbookPage::show_rows(const std::vector<int64_t>& keep)
{
    const SpeedUnit unit = view_choices_.unit();
    // The start's zone in the heading; in each cell when the sessions have
    // several (summer and winter time).
    QStringList zones;
    for (const KeptSession& k : view_.sessions)
        if (const QString zone = view_choices_.zone_text(k.start_ms); !zones.contains(zone))
            zones << zone;
    QStringList headings{"ID", zones.size() == 1 ? "Start (" + zones[0] + ")" : QString("Start")};
    for (const std::string& h : logbook_headings(unit))
        headings << qs(h);
    // Where each session's speeds come from, and the logger it comes from:
    // the device's own or another's.
    headings << "Speeds"
             << "Device";
    const int device_column = static_cast<int>(headings.size()) - 1;
    const int speeds_column = device_column - 1;
    // Long headings take two lines, so that every result fits the page's width.
    for (QString& h : headings)
        if (h.size() > 8 && h.lastIndexOf(' ') > 0)
            h[h.lastIndexOf(' ')] = '\n';
    table_->clearSpans();
    table_->clear();
    table_->setColumnCount(static_cast<int>(headings.size()));
    table_->setHorizontalHeaderLabels(headings);
    // Each heading stands as its cells do (numbers right), however wide the columns grow.
    for (int c = 1; c < table_->columnCount(); ++c)
        table_->horizontalHeaderItem(c)->setTextAlignment(
            (c == 1 || c >= speeds_column ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    // The page shows what a rider compares; the ID and record count are the command line's.
    table_->setColumnHidden(0, true);
    table_->setColumnHidden(4, true);
    table_->horizontalHeader()->setSortIndicator(sort_column_, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);

    shown_.resize(view_.sessions.size());
    for (size_t i = 0; i < shown_.size(); ++i)
        shown_[i] = i;
    std::stable_sort(shown_.begin(), shown_.end(), [this, device_column, speeds_column](size_t a, size_t b) {
        if (sort_column_ >= speeds_column) {
            auto text = [&](const KeptSession& k) {
                return sort_column_ == device_column ? device_text(k) : std::string(speeds_text(k));
            };
            const std::string ta = text(view_.sessions[a]), tb = text(view_.sessions[b]);
            return ascending_ ? ta < tb : ta > tb;
        }
        const double ka = sort_key(view_.sessions[a], sort_column_);
        const double kb = sort_key(view_.sessions[b], sort_column_);
        return ascending_ ? ka < kb : ka > kb;
    });

    table_->setRowCount(view_.sessions.empty() ? 0 : static_cast<int>(shown_.size()) + 1);
    if (!view_.sessions.empty()) {
        // The row of bests: each result's best and when it was run.
        QFont bold = table_->font();
        bold.setBold(true);
        auto* label = cell(qs(format("Personal bests (%s)", speed_unit_text(unit))), false);
        label->setFont(bold);
        table_->setItem(0, 1, label);
        table_->setSpan(0, 1, 1, 3);
        for (size_t b = 0; b < view_.bests.size(); ++b) {
            const PersonalBest& best = view_.bests[b];
            if (!best.session)
                continue;
            auto* item = cell(qs(format("%.2f", speed_in(unit, best.speed))), true);
            item->setFont(bold);
            item->setBackground(kBestColour);
            item->setToolTip(qs(format("Session %lld, ", static_cast<long long>(best.session->id))) +
                             start_text(*best.session));
            table_->setItem(0, kFirstResultColumn + static_cast<int>(b), item);
        }
        for (size_t r = 0; r < shown_.size(); ++r) {
            const KeptSession& k = view_.sessions[shown_[r]];
            const int row = static_cast<int>(r) + 1;
            table_->setItem(row, 0, cell(QString::number(k.id), true));
            table_->setItem(row, 1,
                            cell(zones.size() == 1 ? view_choices_.date_time_text(k.start_ms) : start_text(k), false));
            const std::vector<std::string> cells = logbook_cells(k, unit);
            for (size_t c = 0; c < cells.size(); ++c) {
                auto* item = cell(qs(cells[c]), true);
                const int column = 2 + static_cast<int>(c);
                const size_t b = static_cast<size_t>(column - kFirstResultColumn);
                if (column >= kFirstResultColumn && b < view_.bests.size() && view_.bests[b].session == &k) {
                    item->setFont(bold);
                    item->setBackground(kBestColour);
                    item->setToolTip("Personal best");
                }
                table_->setItem(row, column, item);
            }
            QTableWidgetItem* speeds = cell(speeds_text(k), false);
            speeds->setToolTip(k.speeds_recorded ? "Speeds as the logger recorded them"
                                                 : "Speeds from positions: the file records none");
            table_->setItem(row, speeds_column, speeds);
            QTableWidgetItem* logger = cell(qs(device_text(k)), false);
            logger->setToolTip(logger->text());
            table_->setItem(row, device_column, logger);
            if (std::find(keep.begin(), keep.end(), k.id) != keep.end())
                table_->selectionModel()->select(table_->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    size_columns();
}

void LogbookPage::size_columns()
{
    QHeaderView* header = table_->horizontalHeader();
    // The header shows a selected row's columns in bold, and the sort mark
    // in the sorting column's heading.
    QStyleOptionHeader heading;
    heading.initFrom(header);
    QFont bold = header->font();
    bold.setBold(true);
    heading.fontMetrics = QFontMetrics(bold);
    widths_.assign(static_cast<size_t>(table_->columnCount()), 0);
    headings_ = widths_;
    for (int c = 0; c < table_->columnCount(); ++c) {
        heading.section = c;
        heading.sortIndicator = c == sort_column_ ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
        heading.text = table_->horizontalHeaderItem(c)->text();
        int width = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &heading, QSize(), header).width();
        headings_[static_cast<size_t>(c)] = width;
        // The bests' label spans three columns.
        for (int r = c == 1 ? 1 : 0; r < table_->rowCount(); ++r) {
            const QTableWidgetItem* item = table_->item(r, c);
            if (!item)
                continue;
            const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : table_->font();
            width = std::max(width, QFontMetrics(font).horizontalAdvance(item->text()) + 10);
        }
        widths_[static_cast<size_t>(c)] = width;
    }
    spread_columns();
}

void LogbookPage::spread_columns()
{
    std::vector<int> widths = widths_;
    std::vector<int> shown;
    int total = 0;
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        if (!table_->isColumnHidden(c)) {
            shown.push_back(c);
            total += widths[static_cast<size_t>(c)];
        }
    }
    if (shown.empty())
        return;
    // A logger's name can be long ("GPSBabel - https://www.gpsbabel.org"):
    // where the page is short of room, the last columns give way first,
    // Speeds (one of two words), then Device, each down to its heading; their
    // cells are whole in their tips.
    const int room = table_->viewport()->width();
    for (const size_t c : {widths.size() - 2, widths.size() - 1}) {
        const int cut = std::clamp(total - room, 0, std::max(0, widths[c] - headings_[c]));
        widths[c] -= cut;
        total -= cut;
    }
    // The room beyond the columns' own widths goes to them alike, to the last pixel.
    const int extra = std::max(0, room - total);
    const int n = static_cast<int>(shown.size());
    for (int i = 0; i < n; ++i)
        table_->setColumnWidth(shown[static_cast<size_t>(i)],
                               widths[static_cast<size_t>(shown[static_cast<size_t>(i)])] + extra * (i + 1) / n -
                                   extra * i / n);
}

const KeptSession* LogbookPage::session_at(int row) const
{
    if (row <= 0 || static_cast<size_t>(row) > shown_.size())
        return nullptr;
    return &view_.sessions[shown_[static_cast<size_t>(row - 1)]];
}

std::vector<const KeptSession*> LogbookPage::selected() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<const KeptSession*> sessions;
    for (int row : rows)
        if (const KeptSession* k = session_at(row))
            sessions.push_back(k);
    return sessions;
}

std::vector<int64_t> LogbookPage::selected_ids() const
{
    std::vector<int64_t> ids;
    for (const KeptSession* k : selected())
        ids.push_back(k->id);
    return ids;
}

void LogbookPage::StringGrid_logbookDblClick(int row)
{
    const KeptSession* k = session_at(row);
    if (!k)
        return;
    const int64_t id = k->id;
    bool opened = false;
    binder_.run([&] { opened = open_logbook_session(s_, logbook_, id) == 0; });
    if (opened)
        show_browse_();
}

void LogbookPage::HeadingClick(int column)
{
    // The first click puts the largest (the newest, the fastest) first; a
    // second click on the same heading turns the order round.
    ascending_ = column == sort_column_ && !ascending_;
    sort_column_ = column;
    show_rows(selected_ids());
}

void LogbookPage::Button_logbook_removeClick()
{
    const std::vector<const KeptSession*> sessions = selected();
    if (sessions.empty())
        return;
    // The question names the sessions by their start; a long selection is summed up.
    const size_t n = sessions.size();
    const size_t named = n <= kNamedSessions ? n : kNamedSessions - 1;
    QString question = qs(format("Remove %zu session%s from the logbook?\n", n, n == 1 ? "" : "s"));
    for (size_t i = 0; i < named; ++i)
        question += '\n' + start_text(*sessions[i]);
    if (named < n)
        question += qs(format("\nand %zu more", n - named));
    if (!s_.ui().ask_yes_no(question.toStdString()))
        return;
    remove_logbook_sessions(s_, logbook_, selected_ids());
    refresh();
}

void LogbookPage::Button_logbook_exportClick()
{
    const std::vector<int64_t> ids = selected_ids();
    if (ids.empty())
        return;
    // The device's own sessions go out as log files (or GPX, by the name's
    // ending), another logger's as GPX, the one form its points have.
    auto own_log = [this](int64_t id) {
        for (const KeptSession& k : view_.sessions)
            if (k.id == id)
                return k.device.empty();
        return true;
    };
    auto file_name = [&](int64_t id) {
        return qs(format("session_%lld.%s", static_cast<long long>(id), own_log(id) ? "sbp" : "gpx"));
    };
    // One session into a file named here; several into a folder, a file each.
    if (ids.size() == 1) {
        const bool own = own_log(ids[0]);
        QString file = QFileDialog::getSaveFileName(page_, "Export the session", file_name(ids[0]),
                                                    own ? "Log files (*.sbp);;GPX 1.1 (*.gpx)" : "GPX 1.1 (*.gpx)");
        if (!own && !file.isEmpty() && !file.endsWith(".gpx", Qt::CaseInsensitive))
            file += ".gpx";
        if (!file.isEmpty())
            export_logbook_session(s_, logbook_, ids[0], file.toStdString(), Overwrite::Agreed);
        return;
    }
    const QString folder = QFileDialog::getExistingDirectory(page_, "Export the sessions into");
    if (folder.isEmpty())
        return;
    for (int64_t id : ids)
        export_logbook_session(s_, logbook_, id, (folder + "/" + file_name(id)).toStdString(), Overwrite::Ask);
}

}  // namespace zr45
