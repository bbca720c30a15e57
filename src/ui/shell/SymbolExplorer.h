#pragma once

#include <QTreeWidget>

namespace kr {

class TReactionScheme;
class TSymbol;

// The " Symbol Explorer": the scheme's symbols by category, sorted by name.
class TSymbolExplorer : public QTreeWidget {
    Q_OBJECT

public:
    explicit TSymbolExplorer(QWidget* parent = nullptr);

    void Rebuild(const TReactionScheme& scheme);
    // The names listed under a category, in order.
    QStringList Names(const QString& category) const;

signals:
    void SymbolChosen(QString name);
};

} // namespace kr
