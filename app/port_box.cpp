/*
 * Builds the editable port box and keeps it in step with the form state through the binder. The
 * first callback copies the box's text into the form state. The second rebuilds the items only
 * when the port list or labels change, and sets the text only when the form's port differs from
 * what the box last held. shown_items and shown_text are shared by both callbacks, so unchanged
 * state leaves the rider's typing alone. showPopup runs before_popup, opens the list and then
 * widens it.
 */
#include "app/port_box.h"

#include "app/form_binder.h"
#include "app/widget_helpers.h"
#include "core/form_state.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zr45 {

namespace {

// The open list shows each port with its hardware ("/dev/ttyACM0 - <vendor>
// <model>"); the item's text, which the box takes when it is chosen, stays
// the port's own.
class LabelledPortDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base fills the text from the item. Only the drawn text gets the label, so choosing
        // an item still yields the bare port name.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString label = index.data(Qt::UserRole).toString();
        if (!label.isEmpty())
            option->text += " - " + label;
    }
};

}  // namespace

PortBox::PortBox(QWidget* parent, FormBinder& binder) : QComboBox(parent)
{
    setEditable(true);
    // Typed text is never added to the item list.
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new LabelledPortDelegate(this));
    using Items = std::pair<std::vector<std::string>, std::vector<std::string>>;
    // These live behind shared pointers so that both callbacks, which capture them by value, see
    // one state. An empty optional differs from any items, so the first update always fills the
    // box.
    auto shown_items = std::make_shared<std::optional<Items>>();
    auto shown_text = std::make_shared<std::optional<std::string>>();
    binder.bind(
        [this, shown_text](FormState& f) {
            f.ComboBox_COM = currentText().toStdString();
            *shown_text = f.ComboBox_COM;
        },
        [this, shown_items, shown_text](const FormState& f) {
            if (const Items items{f.ComboBox_COM_items, f.ComboBox_COM_labels}; *shown_items != items) {
                // New items would replace the text; the box keeps what it shows.
                const QString text = currentText();
                // Blocked so that clearing and refilling emit no change signals.
                const QSignalBlocker block(this);
                clear();
                for (size_t i = 0; i < items.first.size(); ++i)
                    addItem(qs(items.first[i]), i < items.second.size() ? qs(items.second[i]) : QString());
                // Index -1 with the old edit text keeps what was typed rather than the first new
                // item.
                setCurrentIndex(-1);
                setEditText(text);
                *shown_items = items;
            }
            if (*shown_text != f.ComboBox_COM) {
                // A port not in the list gives -1, leaving no item current while its text is still
                // shown.
                const int at = findText(qs(f.ComboBox_COM));
                setCurrentIndex(at);
                setEditText(qs(f.ComboBox_COM));
                *shown_text = f.ComboBox_COM;
            }
            setEnabled(f.ComboBox_COM_enabled);
        });
}

void PortBox::showPopup()
{
    // Runs before the list opens, so a rescan can change the items first.
    if (before_popup)
        before_popup();
    QComboBox::showPopup();
    // The list as wide as its widest port with its hardware, within the screen.
    QWidget* popup = view()->window();
    // The widest item's text plus the view's frame and the popup's margins on both sides, plus the
    // scroll bar when shown. It is capped at the room from the popup's left edge to the screen's
    // right, and the list is only ever widened.
    int wanted = view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 2 * popup->contentsMargins().left();
    if (view()->verticalScrollBar()->isVisible())
        wanted += view()->verticalScrollBar()->width();
    if (const QScreen* s = popup->screen())
        wanted = std::min(wanted, s->availableGeometry().right() - popup->x());
    if (wanted > popup->width())
        popup->resize(wanted, popup->height());
}

}  // namespace zr45
