#pragma once

#include "model/Layer.h"
#include "ui/editor/SymbolFace.h"

#include <QColor>
#include <QFont>
#include <QPoint>

#include <optional>

class QPainter;

namespace kr {

// How one symbol is shown besides its model state.
struct TFaceState {
    std::optional<TButtonRole> PendingButton; // the button showing "*"
    std::optional<QColor> FillOverride;       // shortcut highlighting
};

// Paints symbol faces, connection lines, the grid and the selection marks of a layer.
// Coordinates are layer coordinates; the caller translates the painter to the view.
class TSymbolPainter {
public:
    TSymbolPainter();

    // The circle, name and coefficient labels and the buttons of one symbol.
    void DrawSymbol(QPainter& painter, const TSymbol& symbol, const TFaceState& state) const;
    // Every connection line of one reaction-family symbol, with arrowheads.
    void DrawConnections(QPainter& painter, const TReaction& reaction) const;
    // Grey dots at every multiple of the spacing inside `area` (view coordinates), placed in
    // view coordinates as the grid snaps there.
    void DrawGrid(QPainter& painter, const QRect& area, int spacing) const;
    // The navy corner marks of a member of a multiple selection.
    void DrawCornerMarks(QPainter& painter, const TSymbol& symbol) const;
    // The eight black handles around the selected symbol.
    void DrawHandles(QPainter& painter, const TSymbol& symbol) const;

    // A line from the centre of `from` to the edge of the circle of `to`, shifted sideways by
    // `shift` pixels, ending in a filled arrowhead.
    static void DrawArrow(QPainter& painter, QPointF from, QPointF to, int targetRadius,
                          const QColor& colour, bool dashed, int shift = 0);
    // The end point of a connection line: on the line, `radius` from the target centre.
    static QPoint LineEnd(QPoint from, QPoint to, int radius);

private:
    QFont labelFont_;
    QFont coefficientFont_;
    QFont buttonFont_;
    QFont switcherFont_;
};

QPoint SymbolCentre(const TSymbol& symbol);

} // namespace kr
