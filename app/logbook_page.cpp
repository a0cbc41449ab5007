#include "app/logbook_page.h"

#include "app/form_binder.h"
#include "app/widget_helpers.h"
#include "core/session.h"
#include "log/results.h"
#include "model/text.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace zr45 {

namespace {

// ID and Start come before the columns the logbook lists.
constexpr int kFirstResultColumn = 5;
// The best of each result, and the session rows' cells it was run in.
const QColor kBestColour(255, 215, 0);

QTableWidgetItem* cell(const std::string& text, bool number)
{
    auto* item = new QTableWidgetItem(qs(text));
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

LogbookPage::LogbookPage(QWidget* page, FormBinder& binder, const std::string& logbook,
                         std::function<void()> show_browse)
    : s_(binder.session()), binder_(binder), logbook_(logbook), show_browse_(std::move(show_browse)), page_(page)
{
    table_ = new QTableWidget(0, 0, page);
    table_->setObjectName("StringGrid_logbook");
    table_->setGeometry(4, 4, 607, 238);
    table_->setToolTip("Double click to open the session on the \"Browse\" page");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(18);
    // Small enough that every result fits the page's width.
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

    binder.operation_button(page, "Button_logbook_remove", "Remove", {4, 248, 100, 30},
                            [this] { Button_logbook_removeClick(); });
    binder.operation_button(page, "Button_logbook_export", "Export...", {110, 248, 100, 30},
                            [this] { Button_logbook_exportClick(); });
}

void LogbookPage::refresh()
{
    view_ = LogbookView{};
    read_logbook(s_, logbook_, view_);
    show_rows();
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

void LogbookPage::show_rows()
{
    const SpeedUnit unit = results_unit(s_);
    QStringList headings{"ID", "Start (UTC)"};
    for (const std::string& h : logbook_headings(unit))
        headings << qs(h);
    // Long headings take two lines, so that every result fits the page's width.
    for (QString& h : headings)
        if (h.size() > 8 && h.lastIndexOf(' ') > 0)
            h[h.lastIndexOf(' ')] = '\n';
    table_->clearSpans();
    table_->clear();
    table_->setColumnCount(static_cast<int>(headings.size()));
    table_->setHorizontalHeaderLabels(headings);
    // The page shows what a rider compares; the ID and record count are the command line's.
    table_->setColumnHidden(0, true);
    table_->setColumnHidden(4, true);
    table_->horizontalHeader()->setSortIndicator(sort_column_, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);

    shown_.resize(view_.sessions.size());
    for (size_t i = 0; i < shown_.size(); ++i)
        shown_[i] = i;
    std::stable_sort(shown_.begin(), shown_.end(), [this](size_t a, size_t b) {
        const double ka = sort_key(view_.sessions[a], sort_column_);
        const double kb = sort_key(view_.sessions[b], sort_column_);
        return ascending_ ? ka < kb : ka > kb;
    });

    table_->setRowCount(view_.sessions.empty() ? 0 : static_cast<int>(shown_.size()) + 1);
    if (view_.sessions.empty())
        return;
    // The row of bests: each result's best and when it was run.
    QFont bold = table_->font();
    bold.setBold(true);
    auto* label = cell(format("Personal bests (%s)", speed_unit_text(unit)), false);
    label->setFont(bold);
    table_->setItem(0, 1, label);
    table_->setSpan(0, 1, 1, 3);
    for (size_t b = 0; b < view_.bests.size(); ++b) {
        const PersonalBest& best = view_.bests[b];
        if (!best.session)
            continue;
        auto* item = cell(format("%.2f", speed_in(unit, best.speed)), true);
        item->setFont(bold);
        item->setBackground(kBestColour);
        item->setToolTip(qs(format("Session %lld, %s", static_cast<long long>(best.session->id),
                                   date_time_text(best.session->start_ms).c_str())));
        table_->setItem(0, kFirstResultColumn + static_cast<int>(b), item);
    }
    for (size_t r = 0; r < shown_.size(); ++r) {
        const KeptSession& k = view_.sessions[shown_[r]];
        const int row = static_cast<int>(r) + 1;
        table_->setItem(row, 0, cell(std::to_string(k.id), true));
        table_->setItem(row, 1, cell(date_time_text(k.start_ms), false));
        const std::vector<std::string> cells = logbook_cells(k, unit);
        for (size_t c = 0; c < cells.size(); ++c) {
            auto* item = cell(cells[c], true);
            const int column = 2 + static_cast<int>(c);
            const size_t b = static_cast<size_t>(column - kFirstResultColumn);
            if (column >= kFirstResultColumn && b < view_.bests.size() && view_.bests[b].session == &k) {
                item->setFont(bold);
                item->setBackground(kBestColour);
                item->setToolTip("Personal best");
            }
            table_->setItem(row, column, item);
        }
    }
    // As wide as the cells, not the headings (which leave room for the sort mark).
    for (int c = 0; c < table_->columnCount(); ++c) {
        int width = 46;
        // The bests' label spans three columns.
        for (int r = c == 1 ? 1 : 0; r < table_->rowCount(); ++r)
            if (const QTableWidgetItem* item = table_->item(r, c))
                width = std::max(width, QFontMetrics(item->font()).horizontalAdvance(item->text()) + 10);
        table_->setColumnWidth(c, width);
    }
}

std::vector<int64_t> LogbookPage::selected_ids() const
{
    std::vector<int64_t> ids;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (index.row() > 0 && static_cast<size_t>(index.row()) <= shown_.size())
            ids.push_back(view_.sessions[shown_[static_cast<size_t>(index.row() - 1)]].id);
    return ids;
}

void LogbookPage::StringGrid_logbookDblClick(int row)
{
    if (row <= 0 || static_cast<size_t>(row) > shown_.size())
        return;
    const int64_t id = view_.sessions[shown_[static_cast<size_t>(row - 1)]].id;
    bool opened = false;
    binder_.run([&] { opened = open_logbook_session(s_, logbook_, id) == 0; });
    if (opened)
        show_browse_();
}

void LogbookPage::HeadingClick(int column)
{
    // A second click on the same heading turns the order round.
    ascending_ = column == sort_column_ ? !ascending_ : column == 1 ? false : true;
    sort_column_ = column;
    show_rows();
}

void LogbookPage::Button_logbook_removeClick()
{
    const std::vector<int64_t> ids = selected_ids();
    if (ids.empty() || !s_.ui().ask_yes_no(format("Remove %zu session%s from the logbook?", ids.size(),
                                                  ids.size() == 1 ? "" : "s")))
        return;
    remove_logbook_sessions(s_, logbook_, ids);
    refresh();
}

void LogbookPage::Button_logbook_exportClick()
{
    const std::vector<int64_t> ids = selected_ids();
    if (ids.empty())
        return;
    // One session into a file named here; several into a folder, a file each.
    if (ids.size() == 1) {
        const QString file = QFileDialog::getSaveFileName(page_, "Export the session",
                                                          qs(format("session_%lld.sbp", static_cast<long long>(ids[0]))),
                                                          "Log files (*.sbp)");
        if (!file.isEmpty())
            export_logbook_session(s_, logbook_, ids[0], file.toStdString(), Overwrite::Agreed);
        return;
    }
    const QString folder = QFileDialog::getExistingDirectory(page_, "Export the sessions into");
    if (folder.isEmpty())
        return;
    for (int64_t id : ids)
        export_logbook_session(s_, logbook_, id,
                               (folder + "/" + qs(format("session_%lld.sbp", static_cast<long long>(id)))).toStdString(),
                               Overwrite::Ask);
}

}  // namespace zr45
