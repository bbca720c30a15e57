#pragma once

#include "analyses/SignalGenerator.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QCustomPlot;
class QLineEdit;

namespace kr {

class Interaction;
class TConfigurationDataset;
class TNumberGrid;

// The "Signal Generator" window of a signal source: the fields of its kind (or the grid of
// points of an arbitrary signal) and a preview of the signal, redrawn whenever the fields
// pass the checks. "Ok" checks and stores the values as the symbol's properties.
class TSignalGeneratorForm : public QDialog {
    Q_OBJECT
public:
    TSignalGeneratorForm(TReactant& signal, TConfigurationDataset& dataset, Interaction& ui,
                         QWidget* parent);
    ~TSignalGeneratorForm() override;
    QLineEdit* Field(const QString& name) const;
    TNumberGrid* Points() const { return points_; }
    QCustomPlot* Preview() const { return preview_; }
    bool Modified() const { return modified_; }
    // Checks and redraws; false (after the message) when a field is refused.
    bool DrawPreview();
    void OnOk();

private:
    TSignalInput Input() const;
    // Redraws when the values pass the checks, without a message (while a table is typed).
    void FollowEdits();
    void Draw(TSignalInput input);
    TReactant& signal_;
    TConfigurationDataset& dataset_;
    Interaction& ui_;
    std::vector<QLineEdit*> fields_;
    QComboBox* inverse_ = nullptr;
    TNumberGrid* points_ = nullptr;
    QCustomPlot* preview_;
    bool modified_ = false;
    bool checking_ = false; // a refusal's message is showing
    // The values refused when a field was left: "Ok" pressed right after (which is what
    // left the field) does not tell the same refusal again.
    std::optional<std::vector<std::string>> refusedOnLeave_;
};

} // namespace kr
