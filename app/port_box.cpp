#include "app/port_box.h"

#include "app/form_binder.h"
#include "app/widget_helpers.h"
#include "core/form_state.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zr45 {

PortBox::PortBox(QWidget* parent, FormBinder& binder) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    auto shown_items = std::make_shared<std::optional<std::vector<std::string>>>();
    auto shown_text = std::make_shared<std::optional<std::string>>();
    binder.bind(
        [this, shown_text](FormState& f) {
            f.ComboBox_COM = currentText().toStdString();
            *shown_text = f.ComboBox_COM;
        },
        [this, shown_items, shown_text](const FormState& f) {
            if (*shown_items != f.ComboBox_COM_items) {
                // New items would replace the text; the box keeps what it shows.
                const QString text = currentText();
                const QSignalBlocker block(this);
                clear();
                for (const std::string& item : f.ComboBox_COM_items)
                    addItem(qs(item));
                setCurrentIndex(-1);
                setEditText(text);
                *shown_items = f.ComboBox_COM_items;
            }
            if (*shown_text != f.ComboBox_COM) {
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
    if (before_popup)
        before_popup();
    QComboBox::showPopup();
}

}  // namespace zr45
