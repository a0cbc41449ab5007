#pragma once
// A splitter whose division the user moves and the settings store keeps
// between runs, under a name, as the panes' sizes when last moved ("322,287").
// The panes keep those shares of the room at any size of the window.
#include <QSplitter>

#include <string>
#include <vector>

namespace zr45 {

class SettingsStore;

class KeptSplitter final : public QSplitter {
public:
    KeptSplitter(Qt::Orientation orientation, SettingsStore& store, std::string name, QWidget* parent = nullptr);

    // Once the panes are in: the stored shares, or these when none are
    // stored or they do not fit the panes.
    void restore(const std::vector<int>& shares);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply_shares();

    SettingsStore& store_;
    std::string name_;
    std::vector<int> shares_;
};

}  // namespace zr45
