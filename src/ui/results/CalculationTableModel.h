#pragma once

#include "results/CalculationData.h"

#include <QAbstractTableModel>

namespace kr {

// One run of the calculation data as the table shows it, formatted when a cell is drawn
// (so a million rows cost no memory beyond the data): the variable names as the header,
// times with 3 decimals and values in exponent form with 8 significant digits, ending
// before the first row with a missing value.
class TCalculationTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TCalculationTableModel(const TCalculationData& data, int run, QObject* parent = nullptr);

    // Reads the data anew (after a calculation).
    void Refill();
    // Shows nothing while a calculation rewrites the data.
    void Detach();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    int Run() const { return run_; }

private:
    const TCalculationData& data_;
    int run_;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace kr
