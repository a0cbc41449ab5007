#pragma once
// The port box: an editable list of the serial ports, bound to the form
// state's port text, port list and enabled state. It tells its owner before
// its list opens, so the list can be rescanned first.
#include <QComboBox>

#include <functional>

namespace zr45 {

class FormBinder;

class PortBox final : public QComboBox {
public:
    PortBox(QWidget* parent, FormBinder& binder);

    std::function<void()> before_popup;
    void showPopup() override;
};

}  // namespace zr45
