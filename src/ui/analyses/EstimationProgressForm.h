#pragma once

#include "analyses/EstimationMethod.h"

#include <QDialog>

#include <atomic>
#include <chrono>
#include <vector>

class QCustomPlot;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kr {

// The genetic algorithm's "Estimating..." window: trial, generation, the elite fitness and
// values, the status text and the chart of the elite fitness over the generations, with
// "Abort". The estimation reports on its own thread; the window shows it on the GUI thread.
class TGAProgressForm : public QDialog, public TEstimationReport {
    Q_OBJECT
public:
    TGAProgressForm(const std::vector<TUnknownKineticVariable>& unknowns, int maxGeneration,
                    QWidget* parent);

    // TEstimationReport, from the estimation thread.
    void StatusLine(const std::string& text) override;
    void StatusMark(const std::string& text) override;
    void ClearStatus() override;
    void Trial(int trial, int total) override;
    void Generation(int generation, const std::vector<double>& values, double fitness) override;

    std::atomic<bool> AbortFlag{false};
    // After the run: Abort hidden, the final values shown, "Ok" to close.
    void ShowFinal(const std::vector<double>& values, double fitness, const QString& status);

    QCustomPlot* Chart() const { return chart_; }
    QPushButton* AbortButton() const { return abort_; }
    QPushButton* OkButton() const { return ok_; }
    QString StatusText() const;
    // Wall-clock intervals between repaints of the chart during the run.
    const std::vector<double>& RepaintIntervals() const { return repaintMs_; }

protected:
    void reject() override;

private:
    void ShowGeneration(int generation, const std::vector<double>& values, double fitness);
    int maxGeneration_;
    QLabel *trial_, *generation_, *fitness_;
    QTableWidget* values_;
    QPlainTextEdit* status_;
    QCustomPlot* chart_;
    QPushButton *abort_, *ok_;
    std::chrono::steady_clock::time_point lastRepaint_;
    std::vector<double> repaintMs_;
    bool finished_ = false;
};

} // namespace kr
