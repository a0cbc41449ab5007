#pragma once
// The record browser's table as the window's grid shows it: a thin view of
// the core's BrowserModel, which formats a cell only when the grid paints it.
// The model's first row holds the headings; the grid shows them as its header.
// A last column says why the speed results left a record out.
#include <QAbstractTableModel>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zr45 {

class BrowserModel;
struct SpeedTrack;

class BrowserTable final : public QAbstractTableModel {
public:
    // The track (kept by reference) is the analysis of the model's records.
    BrowserTable(const BrowserModel& model, const SpeedTrack& track, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The model's row of a grid row, and back.
    static size_t model_row(int grid_row) { return static_cast<size_t>(grid_row) + 1; }
    // The column of the reason a record was left out.
    int reason_column() const { return shown_.columns; }

    // Tells the grid when the core's table has changed since the last look;
    // true when it had.
    bool refresh();

private:
    struct Shape {
        size_t rows = 0;
        int columns = 0;
        size_t records = 0;
        uint32_t byte_sum = 0;
        size_t loaded_size = 0;
        std::string first_heading;
        std::string path;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;

    const BrowserModel& model_;
    const SpeedTrack& track_;
    Shape shown_;
};

}  // namespace zr45
