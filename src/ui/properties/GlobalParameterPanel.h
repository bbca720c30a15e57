#pragma once

#include "model/ReactionScheme.h"

#include <QWidget>

#include <array>
#include <string>

class QTableWidget;

namespace kr {

class Interaction;
class TPropertyCellDelegate;

// The " Global Kinetic Parameters" panel: a header row and GA..GZ with name and value.
// Rows of global parameters no equation uses are read-only and show "1.0". Values are
// checked when their editor ends and stored in the scheme when the panel is left (or the
// command guard runs).
class TGlobalParameterPanel : public QWidget {
    Q_OBJECT
public:
    TGlobalParameterPanel(TReactionScheme& scheme, Interaction& ui, QWidget* parent = nullptr);
    ~TGlobalParameterPanel() override;

    // Shows the scheme's current values and which parameters are used.
    void Refresh();
    // The command guard: checks a value being edited and stores every changed value.
    // A refused value is reported, its editor stays open and false is returned.
    bool CommitPendingEdit();
    // Stores the changed values in the scheme; emits SchemeChanged when any changed.
    void StoreValues();
    bool HasUnsavedEdits() const { return modified_; }
    void ClearUnsavedEdits() { modified_ = false; }

    QTableWidget* Grid() const { return grid_; }

signals:
    void SchemeChanged();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool AcceptValue(int row, const QString& text);
    void EditAgain(int row, const QString& text);
    void FocusMoved(QWidget* now);

    TReactionScheme& scheme_;
    Interaction& ui_;
    QTableWidget* grid_;
    TPropertyCellDelegate* delegate_;
    std::array<std::string, 26> shown_; // the value each row showed when filled
    bool modified_ = false;
    bool pending_ = false; // accepted values not yet stored
    QMetaObject::Connection focusWatch_;
    bool closing_ = false; // the panel is being destroyed: editors commit nothing
};

} // namespace kr
