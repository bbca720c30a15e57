/*
 * Fills a one-column tree with six bold, unselectable category heads and lists the scheme's
 * symbols by name under them. Clicking a child emits SymbolChosen with its name, while clicking a
 * head emits nothing. Rebuild clears everything and starts over, so the tree shows only the scheme
 * it was last given. Names reads one category's children back.
 */
#include "ui/shell/SymbolExplorer.h"

#include "model/ReactionScheme.h"

#include <QHeaderView>

namespace kr {

namespace {

// The position of each label is the index CategoryOf returns, 0 to 5, so the two must change
// together.
const char* const Categories[] = {"Reactant",           "Parameter", "Reaction Step",
                                  "Algebraic Equation", "Event",     "Compartment"};

// Reactant-family symbols are split by SymbolType, so a "Parameter" gives 1 and a "Compartment"
// gives 5. Mass action gives 2, and the remaining symbols are read as mathematical equations by
// Kind. Any kind not listed gives -1 and is left out of the tree.
int CategoryOf(const TSymbol& symbol) {
    if (symbol.family() == SymbolFamily::Reactant) {
        if (symbol.SymbolType == "Parameter") return 1;
        if (symbol.SymbolType == "Compartment") return 5;
        return 0;
    }
    if (symbol.symbolClass() == SymbolClass::MassAction) return 2;
    switch (static_cast<const TMathematicalEquation&>(symbol).Kind) {
    case EquationKind::StandardReactionStep:
    case EquationKind::ReactionStep:
        return 2;
    case EquationKind::AlgebraicEquation:
        return 3;
    case EquationKind::Event:
        return 4;
    default:
        return -1;
    }
}

} // namespace

TSymbolExplorer::TSymbolExplorer(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("SymbolExplorer");
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setStyleSheet("QTreeWidget { background: white; color: black; }"
                  "QTreeWidget::item:selected { color: red; background: white; }");
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item->parent()) emit SymbolChosen(item->text(0));
    });
}

void TSymbolExplorer::Rebuild(const TReactionScheme& scheme) {
    clear();
    QTreeWidgetItem* heads[6];
    for (int i = 0; i < 6; ++i) {
        heads[i] = new QTreeWidgetItem(this, QStringList(Categories[i]));
        // Heads are enabled but not selectable, so a click on one never marks a selection.
        heads[i]->setFlags(Qt::ItemIsEnabled);
        QFont bold = heads[i]->font(0);
        bold.setBold(true);
        heads[i]->setFont(0, bold);
    }
    // Reactants other than shortcuts come first, then reactions; under each head, children keep
    // the order the scheme returns them in.
    for (const TReactant* r : scheme.NonShortcutReactants()) {
        const int c = CategoryOf(*r);
        if (c >= 0)
            new QTreeWidgetItem(heads[c], QStringList(QString::fromStdString(r->SymbolName)));
    }
    for (const TReaction* r : scheme.ReactionSymbols()) {
        const int c = CategoryOf(*r);
        if (c >= 0)
            new QTreeWidgetItem(heads[c], QStringList(QString::fromStdString(r->SymbolName)));
    }
    expandAll();
    scrollToTop();
}

// Matches the head label exactly, such as "Reaction Step"; a label with no head gives an empty
// list.
QStringList TSymbolExplorer::Names(const QString& category) const {
    QStringList names;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(0) == category)
            for (int j = 0; j < topLevelItem(i)->childCount(); ++j)
                names << topLevelItem(i)->child(j)->text(0);
    return names;
}

} // namespace kr
