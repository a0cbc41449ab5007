#include "app/qt_front_end.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QUrl>

#include <algorithm>

namespace zr45 {

const char* const kBoxTitle = "ZR45 Utility";

namespace {

// The boxes break their lines at a carriage return too.
QString box_text(const std::string& text)
{
    QString t = QString::fromStdString(text);
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

// The room a window manager's title bar takes besides the title: its icon
// and its buttons.
constexpr int kTitleBarRoom = 160;

// A box with a short text would be so narrow that the window manager cuts
// its title short ("Z…ty"): it is made wide enough for it.
void fit_title(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

QtFrontEnd::~QtFrontEnd() { set_busy(false); }

void QtFrontEnd::message_box(const std::string& text)
{
    // The wait cursor would hide that the box waits for the user.
    const bool was_busy = busy_;
    set_busy(false);
    QMessageBox box(QMessageBox::NoIcon, kBoxTitle, box_text(text), QMessageBox::Ok, parent_);
    fit_title(box);
    box.exec();
    set_busy(was_busy);
}

bool QtFrontEnd::ask_yes_no(const std::string& question)
{
    const bool was_busy = busy_;
    set_busy(false);
    QMessageBox box(QMessageBox::Question, kBoxTitle, box_text(question), QMessageBox::Yes | QMessageBox::No,
                    parent_);
    fit_title(box);
    const bool yes = box.exec() == QMessageBox::Yes;
    set_busy(was_busy);
    return yes;
}

void QtFrontEnd::set_busy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtFrontEnd::set_progress(long position, long maximum)
{
    if (!progress_)
        return;
    if (maximum <= 0) {
        progress_->setRange(0, 100);
        progress_->setValue(0);
        return;
    }
    // The bar counts in int; long transfers are scaled to per mille.
    progress_->setRange(0, 1000);
    const long p = std::clamp(position, 0L, maximum);
    const int value = static_cast<int>(static_cast<double>(p) * 1000.0 / static_cast<double>(maximum));
    if (value != progress_->value()) {
        progress_->setValue(value);
        // A transfer that never waits long never lets the window paint: the
        // bar paints itself.
        progress_->repaint();
    }
}

std::string dialog_filter(const std::string& filter)
{
    if (filter.find('|') == std::string::npos)
        return filter;
    std::string out;
    size_t start = 0;
    while (start <= filter.size()) {
        const size_t bar = filter.find('|', start);
        const std::string name = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        std::string patterns;
        size_t next = std::string::npos;
        if (bar != std::string::npos) {
            const size_t bar2 = filter.find('|', bar + 1);
            patterns = filter.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1);
            next = bar2 == std::string::npos ? std::string::npos : bar2 + 1;
        }
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        if (!out.empty())
            out += ";;";
        out += name + (patterns.empty() ? "" : " (" + patterns + ")");
        if (next == std::string::npos)
            break;
        start = next;
    }
    return out;
}

std::optional<std::string> QtFrontEnd::choose_open_file(const std::string& filter, const std::string& initial_name)
{
    // A pattern in place of a name only says what to list.
    const QString start = initial_name.find('*') == std::string::npos ? QString::fromStdString(initial_name) : QString();
    const QString chosen = QFileDialog::getOpenFileName(parent_, QString(), start,
                                                        QString::fromStdString(dialog_filter(filter)));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

bool QtFrontEnd::open_with_desktop(const std::string& url_or_path)
{
    const QString target = QString::fromStdString(url_or_path).trimmed();
    const QUrl url = target.contains("://") ? QUrl(target) : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}

}  // namespace zr45
