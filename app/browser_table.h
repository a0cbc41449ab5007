#pragma once
// The record browser's table as the window's grid shows it: a thin view of
// the core's BrowserModel, which formats a cell only when the grid paints it.
// The model's first row holds the headings; the grid shows them as its header.
// It shows the rows of one session of the log, each with the file's row
// number, and second, where it is seen without scrolling, why the speed
// results left a record out.
#include <QAbstractTableModel>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zr45 {

class BrowserModel;
struct SpeedTrack;

class BrowserTable final : public QAbstractTableModel {
public:
    // The track (kept by reference) is the analysis of the shown rows.
    BrowserTable(const BrowserModel& model, const SpeedTrack& track, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The model's row of a grid row, and back (-1 for a row not shown).
    size_t model_row(int grid_row) const { return first_ + static_cast<size_t>(grid_row); }
    int grid_row(size_t model_row) const;
    // The column of the reason a record was left out, and the model's column
    // of any other grid column.
    static constexpr int kReasonColumn = 1;
    static int model_column(int grid_column) { return grid_column < kReasonColumn ? grid_column : grid_column - 1; }

    // Tells the grid when the core's table has changed since the last look;
    // true when it had. The rows shown are then all of them until show_rows.
    bool refresh();
    // Shows the model's rows first to end - 1 (from 1).
    void show_rows(size_t first, size_t end);

private:
    struct Shape {
        size_t rows = 0;
        int columns = 0;
        size_t records = 0;
        uint32_t byte_sum = 0;
        size_t loaded_size = 0;
        std::string first_heading;
        std::string path;
        bool from_logbook = false;
        uint64_t generation = 0;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;

    const BrowserModel& model_;
    const SpeedTrack& track_;
    Shape shown_;
    size_t first_ = 1, end_ = 1;  // the model's rows shown
};

}  // namespace zr45
