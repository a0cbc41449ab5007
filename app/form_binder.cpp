/*
 * Keeps a list of bindings between widgets and the session's form state, each with an optional
 * widget-to-form and form-to-widget function. widgets_to_form and form_to_widgets run every
 * binding in the order it was added. Buttons made here run their operation through the runner and
 * are recorded so apply_enabled can set their enabled state.
 */
#include "app/form_binder.h"

#include "app/widget_helpers.h"
#include "core/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <optional>

namespace zr45 {

// form_ is the session's own form state, so bindings read and write the state operations see.
FormBinder::FormBinder(Session& session, Runner run) : session_(session), form_(session.form), run_(std::move(run)) {}

QPushButton* FormBinder::operation_button(QWidget* parent, const char* name, const char* caption, QRect geometry,
                                          std::function<void()> operation, bool FormState::*enabled)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // The operation is moved into the slot, and each click hands it to the runner, which may
    // refuse it.
    QObject::connect(b, &QPushButton::clicked, b, [this, operation = std::move(operation)] { run(operation); });
    // A null enabled field means the button depends only on whether an operation runs.
    operation_controls_.push_back({b, enabled});
    return b;
}

void FormBinder::display_row(QWidget* parent, const char* caption, QRect label, const char* name, QRect box,
                             std::string FormState::*field)
{
    label_at(parent, caption, label);
    QLineEdit* edit = edit_at(parent, name, box);
    // Only shows a value: disabled, grey.
    edit->setReadOnly(true);
    edit->setEnabled(false);
    bind_text(edit, field);
}

void FormBinder::bind_text(QLineEdit* edit, std::string FormState::*field)
{
    // Only a value the form state changed is written back, so a box the user
    // edits while an operation waits keeps what was typed.
    auto shown = std::make_shared<std::optional<std::string>>();
    bind(
        [edit, field, shown](FormState& f) {
            // Reading into the form also marks the text as shown, so the next form_to_widgets does
            // not rewrite it.
            f.*field = edit->text().toStdString();
            *shown = f.*field;
        },
        [edit, field, shown](const FormState& f) {
            if (*shown != f.*field) {
                edit->setText(qs(f.*field));
                *shown = f.*field;
            }
        });
}

void FormBinder::bind_label(QLabel* label, std::string FormState::*field)
{
    // Labels have no to_form direction; the text is set only when it differs.
    bind(nullptr, [label, field](const FormState& f) {
        const QString text = qs(f.*field);
        if (label->text() != text)
            label->setText(text);
    });
}

void FormBinder::bind_check(QCheckBox* box, bool FormState::*field)
{
    // Same scheme as bind_text: the box is rewritten only when the field changed since last shown.
    auto shown = std::make_shared<std::optional<bool>>();
    bind(
        [box, field, shown](FormState& f) {
            f.*field = box->isChecked();
            *shown = f.*field;
        },
        [box, field, shown](const FormState& f) {
            if (*shown != f.*field) {
                box->setChecked(f.*field);
                *shown = f.*field;
            }
        });
}

void FormBinder::bind_index(QComboBox* box, int FormState::*field)
{
    // The same scheme for a combo box's current index.
    auto shown = std::make_shared<std::optional<int>>();
    bind(
        [box, field, shown](FormState& f) {
            f.*field = box->currentIndex();
            *shown = f.*field;
        },
        [box, field, shown](const FormState& f) {
            if (*shown != f.*field) {
                box->setCurrentIndex(f.*field);
                *shown = f.*field;
            }
        });
}

void FormBinder::bind(std::function<void(FormState&)> to_form, std::function<void(const FormState&)> from_form)
{
    bindings_.push_back({std::move(to_form), std::move(from_form)});
}

void FormBinder::widgets_to_form()
{
    // Bindings run in the order they were added; a binding with an empty direction is skipped.
    for (const Binding& b : bindings_)
        if (b.to_form)
            b.to_form(form_);
}

void FormBinder::form_to_widgets()
{
    for (const Binding& b : bindings_)
        if (b.from_form)
            b.from_form(form_);
}

void FormBinder::apply_enabled(bool operation_running)
{
    // A running operation disables every control. Otherwise a control with no field is enabled,
    // and one with a field follows that field.
    for (const OperationControl& c : operation_controls_)
        c.widget->setEnabled(!operation_running && (!c.enabled || form_.*c.enabled));
}

}  // namespace zr45
