/*
 * Keeps a splitter's division as proportions rather than pixels. Each drag records the panes'
 * sizes as shares and writes them to the store as comma-separated text under the splitter's name.
 * restore takes those shares back, or the given ones. Every resize then re-divides the room the
 * panes have by the shares.
 */
#include "app/kept_splitter.h"

#include "app/link_store.h"

#include <QStringList>

#include <numeric>

namespace zr45 {

KeptSplitter::KeptSplitter(Qt::Orientation orientation, SettingsStore& store, std::string name, QWidget* parent)
    : QSplitter(orientation, parent), store_(store), name_(std::move(name))
{
    // Panes cannot be dragged down to nothing, so a stored size is never zero.
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        const QList<int> now = sizes();
        // The sizes just dragged become the shares that later resizes keep.
        shares_.assign(now.begin(), now.end());
        QStringList text;
        for (int size : shares_)
            text << QString::number(size);
        store_.write(name_, text.join(',').toStdString());
    });
}

void KeptSplitter::restore(const std::vector<int>& shares)
{
    shares_ = shares;
    if (const std::optional<std::string> stored = store_.read(name_)) {
        std::vector<int> kept;
        // The stored text is used only when every part is a positive number and there is one per
        // pane.
        for (const QString& part : QString::fromStdString(*stored).split(',')) {
            bool number = false;
            const int size = part.toInt(&number);
            if (!number || size <= 0)
                return;
            kept.push_back(size);
        }
        if (kept.size() == static_cast<size_t>(count()))
            shares_ = kept;
    }
    apply_shares();
}

void KeptSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    apply_shares();
}

void KeptSplitter::apply_shares()
{
    const QList<int> now = sizes();
    if (shares_.size() != static_cast<size_t>(now.size()) || shares_.empty())
        return;
    // The room the panes have now, shared out as they were.
    const int room = std::accumulate(now.begin(), now.end(), 0);
    if (room <= 0)
        return;
    // Held in long so that room times a share cannot overflow int.
    const long total = std::accumulate(shares_.begin(), shares_.end(), 0L);
    QList<int> shared;
    int given = 0;
    for (size_t k = 0; k + 1 < shares_.size(); ++k) {
        // For shares 322,287 (total 609) and 500 pixels of room, the first pane gets 500*322/609 =
        // 264.
        shared << static_cast<int>(room * long(shares_[k]) / total);
        given += shared.back();
    }
    // The last pane takes what is left, 236 in that example, so the sizes add up to the room
    // exactly despite rounding down.
    shared << room - given;
    setSizes(shared);
}

}  // namespace zr45
