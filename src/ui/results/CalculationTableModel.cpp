/*
 * Presents one run of the calculation data to Qt's item views without copying it. Refill and
 * Detach only set the row and column counts inside a model reset, and data() formats each cell
 * from the shared data when a view asks for it. The model keeps a reference to the data and reads
 * it on every call. So Detach must come before a calculation rewrites the data, and Refill after
 * it.
 */
#include "ui/results/CalculationTableModel.h"

#include "results/CalculationCsv.h"
#include "results/CalculationTables.h"

namespace kr {

TCalculationTableModel::TCalculationTableModel(const TCalculationData& data, int run,
                                               QObject* parent)
    : QAbstractTableModel(parent), data_(data), run_(run) {
    Refill();
}

void TCalculationTableModel::Refill() {
    beginResetModel();
    // The run is shown only when it exists, a result is present and every column has a name.
    // Otherwise the table is empty: run 2 with RunCount 2 gives 0 rows.
    const bool held = run_ < data_.RunCount && data_.CalcStatus != CalcStatusKind::NoResult &&
                      static_cast<int>(data_.ColumnNames.size()) >= data_.ColumnCount;
    rows_ = held ? ShownRowCount(data_, run_) : 0;
    columns_ = held ? data_.ColumnCount : 0;
    endResetModel();
}

void TCalculationTableModel::Detach() {
    beginResetModel();
    rows_ = 0;
    columns_ = 0;
    endResetModel();
}

int TCalculationTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TCalculationTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant TCalculationTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    // Column 0 is the time column. It is tinted here and formatted below with TableTimeText, while
    // every other column uses TableValueText.
    if (role == Qt::BackgroundRole && index.column() == 0) return QColor(0xFF, 0xFF, 0x99);
    if (role != Qt::DisplayRole) return {};
    double value = data_.GetCalcValue(run_, index.column(), index.row());
    return QString::fromStdString(index.column() == 0 ? TableTimeText(value)
                                                      : TableValueText(value));
}

QVariant TCalculationTableModel::headerData(int section, Qt::Orientation orientation,
                                            int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    // Guards ColumnNames against sections past the shown columns, which is 0 of them after Detach.
    if (role != Qt::DisplayRole || section >= columns_) return {};
    return QString::fromStdString(data_.ColumnNames[section]);
}

} // namespace kr
