#pragma once

#include "model/Layer.h"
#include "ui/editor/SymbolFace.h"
#include "ui/editor/SymbolFaceCache.h"

#include <QColor>
#include <QFont>
#include <QPoint>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace kr {

// How one symbol is shown besides its model state.
struct TFaceState {
    std::optional<TButtonRole> PendingButton; // the button showing "*"
    std::optional<QColor> FillOverride;       // shortcut highlighting
};

// Paints symbol faces, connection lines, the grid and the selection marks of a layer.
// Coordinates are layer coordinates; the caller translates the painter to the view.
// Faces are kept as finished pictures (see TSymbolFaceCache) while the painter is only
// translated by whole device pixels; any other transformation draws them afresh.
class TSymbolPainter {
public:
    TSymbolPainter();

    // The circle, name and coefficient labels and the buttons of one symbol.
    void DrawSymbol(QPainter& painter, const TSymbol& symbol, const TFaceState& state);
    // Every connection line of one reaction-family symbol, with arrowheads; lines that cannot
    // touch `area` (layer coordinates) are left out.
    void DrawConnections(QPainter& painter, const TReaction& reaction, const QRect& area);
    // Ends one repaint of the layer (lets the face cache drop pictures no longer shown).
    void EndRepaint() { faces_.EndRepaint(); }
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

    const TSymbolFaceCache& FaceCache() const { return faces_; }

private:
    // One line of a reaction: its far end, colour, pen and direction.
    struct TLine {
        const TReactant* Reactant;
        QColor Colour;
        bool Dashed;
        bool TowardsReaction; // substrate, modifier and switcher lines point at the step
    };

    // The lines of a reaction in drawing order, into `lines` (cleared first).
    static void CollectLines(const TReaction& reaction, std::vector<TLine>& lines);
    // Draws the face of `symbol` with its top-left corner at the painter's origin; the
    // buttons are those last collected into buttons_.
    void PaintFace(QPainter& painter, const TSymbol& symbol, const QColor& fill,
                   const TFaceState& state) const;
    // Puts everything that decides the look of the face into key_.
    void MakeFaceKey(const TSymbol& symbol, const QColor& fill, const TFaceState& state, int ratio,
                     int dpiX, int dpiY);

    QFont labelFont_;
    QFont coefficientFont_;
    QFont buttonFont_;
    QFont switcherFont_;
    TSymbolFaceCache faces_;
    // Storage reused from one symbol or reaction to the next.
    std::vector<TSymbolButton> buttons_;
    std::vector<TLine> lines_;
    std::string key_;
};

QPoint SymbolCentre(const TSymbol& symbol);

} // namespace kr
