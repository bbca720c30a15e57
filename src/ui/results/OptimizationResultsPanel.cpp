/*
 * Turns an estimation's conditions into a grid of strings and displays it. OptimizationResultsOf
 * builds row 0 as the header and one row per unknown. The panel's Show copies that grid into a
 * read-only table and widens the panel to fit the columns. It also prints the final fitness as a
 * percentage.
 */
#include "ui/results/OptimizationResultsPanel.h"

#include "platform/NumberFormat.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kr {

TOptimizationResults OptimizationResultsOf(const TOptConditions& opt) {
    // Every method other than Modified Powell takes the genetic-algorithm layout, which adds the
    // deviation column.
    const bool ga = opt.EstimationMethod != EstimationMethodKind::ModifiedPowell;
    TOptimizationResults results;
    std::vector<std::string> header{"Name", ga && opt.TrialCount > 1 ? "Value (Mean)" : "Value"};
    if (ga) header.push_back("Standard Deviation");
    results.Grid.push_back(header);
    auto number = [](double v) {
        return v == MissingValue ? std::string() : FormatExponent(v, 8, 1);
    };
    // An index past the end of a shorter value list reads as MissingValue, so an unknown without
    // an estimate gets an empty cell instead of an out-of-range read.
    auto at = [](const std::vector<double>& values, int k) {
        return k < static_cast<int>(values.size()) ? values[k] : MissingValue;
    };
    for (int k = 0; k < opt.UnknownCount(); ++k) {
        std::vector<std::string> row{opt.Unknowns[k].Name, number(at(opt.EstimatedValues, k))};
        if (ga) {
            const double deviation = at(opt.StandardDeviations, k);
            row.push_back(deviation == 0.0 ? "-" : number(deviation));
        }
        results.Grid.push_back(row);
    }
    results.Fitness = opt.FinalFitness;
    return results;
}

TOptimizationResultsPanel::TOptimizationResultsPanel(QWidget* parent) : QWidget(parent) {
    grid_ = new QTableWidget;
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    fitness_ = new QLabel;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel("Estimation results"));
    layout->addWidget(grid_, 1);
    layout->addWidget(new QLabel("Average of relative error:"));
    layout->addWidget(fitness_);
    setMinimumWidth(220);
}

void TOptimizationResultsPanel::Show(const TOptimizationResults& results) {
    const auto& grid = results.Grid;
    // An empty grid gives 2 columns and 0 rows. Otherwise row 0 fixes the column count and each
    // row below it becomes a table row: a grid of 4 rows gives 3 table rows, and table row r-1
    // holds grid row r.
    const int columns = grid.empty() ? 2 : static_cast<int>(grid[0].size());
    grid_->clear();
    grid_->setColumnCount(columns);
    grid_->setRowCount(grid.empty() ? 0 : static_cast<int>(grid.size()) - 1);
    QStringList header;
    if (!grid.empty())
        for (const std::string& text : grid[0])
            header << QString::fromStdString(text);
    grid_->setHorizontalHeaderLabels(header);
    for (int r = 1; r < static_cast<int>(grid.size()); ++r)
        for (int c = 0; c < static_cast<int>(grid[r].size()) && c < columns; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(grid[r][c]));
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(r - 1, c, item);
        }
    // Wide enough for every column, within reason.
    grid_->resizeColumnsToContents();
    // The width is the header length plus both frame edges plus 12 pixels, clamped to 220..480.
    // For example, a 300-pixel header with a 1-pixel frame asks for 314.
    const int wanted = grid_->horizontalHeader()->length() + 2 * grid_->frameWidth() + 12;
    setMinimumWidth(std::clamp(wanted, 220, 480));
    // A MissingValue fitness clears the label instead of printing a number.
    fitness_->setText(results.Fitness == MissingValue
                          ? QString()
                          : QString::fromStdString(FormatGeneral(results.Fitness, 8)) + " %");
}

QString TOptimizationResultsPanel::FitnessText() const {
    return fitness_->text();
}

} // namespace kr
