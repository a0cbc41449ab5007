#pragma once
// The binding between the window's widgets and its session's form state: each
// bound widget is copied into its field before an operation runs and shown
// again from it while the operation waits and after it ends. The controls that
// start operations are kept too, for their enabled states.
#include <QRect>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zr45 {

struct FormState;
class Session;

class FormBinder {
public:
    // Runs one operation started by a control; false when it was refused.
    using Runner = std::function<bool(const std::function<void()>&)>;

    FormBinder(Session& session, Runner run);
    FormBinder(const FormBinder&) = delete;
    FormBinder& operator=(const FormBinder&) = delete;

    // A button that runs its operation through the runner. It is enabled when
    // no operation runs and its own enabled field (if any) is set.
    QPushButton* operation_button(QWidget* parent, const char* name, const char* caption, QRect geometry,
                                  std::function<void()> operation, bool FormState::*enabled = nullptr);
    // Runs an operation started by a control other than a button.
    bool run(const std::function<void()>& operation) const { return run_(operation); }
    // The session the pages' operations act on.
    Session& session() const { return session_; }

    void bind_text(QLineEdit* edit, std::string FormState::*field);
    void bind_label(QLabel* label, std::string FormState::*field);
    void bind_check(QCheckBox* box, bool FormState::*field);
    void bind_index(QComboBox* box, int FormState::*field);
    // A caption and a grey box that only shows a form-state text.
    void display_row(QWidget* parent, const char* caption, QRect label, const char* name, QRect box,
                     std::string FormState::*field);
    // Any other binding; either direction may be empty.
    void bind(std::function<void(FormState&)> to_form, std::function<void(const FormState&)> from_form);

    // The two directions of the binding.
    void widgets_to_form();
    void form_to_widgets();
    // Enables each operation control by its rule.
    void apply_enabled(bool operation_running);

private:
    struct Binding {
        std::function<void(FormState&)> to_form;
        std::function<void(const FormState&)> from_form;
    };
    struct OperationControl {
        QWidget* widget;
        bool FormState::*enabled;
    };

    Session& session_;
    FormState& form_;
    Runner run_;
    std::vector<Binding> bindings_;
    std::vector<OperationControl> operation_controls_;
};

}  // namespace zr45
