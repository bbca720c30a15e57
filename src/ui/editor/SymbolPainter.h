#pragma once

#include "model/Layer.h"
#include "ui/editor/SymbolFace.h"
#include "ui/editor/SymbolFaceCache.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointF>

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

// One connection line ready to paint: a 2-pixel shaft from From to End and, unless both
// centres coincided, a filled arrowhead with its tip at End.
struct TArrow {
    QPointF From;
    QPointF End;
    QColor Colour;
    bool Dashed = false;
    bool Head = true;

    // A rectangle holding every pixel the line and its arrowhead may touch.
    QRect Bounds() const;
};

// The device a painter draws on, as far as stored pictures depend on it: stored pictures
// stand in for fresh drawing only while the painter maps layer pixels to whole device pixels
// (a translation by whole pixels times a whole device pixel ratio).
struct TPictureTarget {
    int Ratio = 1;
    int DpiX = 96;
    int DpiY = 96;

    static std::optional<TPictureTarget> Of(const QPainter& painter);
    // Prepares an image to be drawn on like this target (pixel ratio and resolution).
    QImage NewImage(QSize logicalSize, QImage::Format format) const;
};

// Paints symbol faces, connection lines, the grid and the selection marks of a layer.
// Coordinates are layer coordinates; the caller translates the painter to the view.
// Faces are kept as finished pictures (see TSymbolFaceCache) wherever the painter allows
// (see TPictureTarget); elsewhere they are drawn afresh.
class TSymbolPainter {
public:
    TSymbolPainter();

    // The circle, name and coefficient labels and the buttons of one symbol.
    void DrawSymbol(QPainter& painter, const TSymbol& symbol, const TFaceState& state);
    // Everything that decides the look of DrawSymbol's result on `target`, as bytes.
    const std::string& FaceKey(const TSymbol& symbol, const TFaceState& state,
                               const TPictureTarget& target);
    // Every connection line of one reaction-family symbol, with arrowheads; lines that cannot
    // touch `area` (layer coordinates) are left out.
    void DrawConnections(QPainter& painter, const TReaction& reaction, const QRect& area);
    // The connection lines of one reaction-family symbol in drawing order, appended to
    // `arrows`.
    void CollectArrows(const TReaction& reaction, std::vector<TArrow>& arrows);
    // Ends one repaint of the layer (lets the face cache drop pictures no longer shown).
    void EndRepaint() { faces_.EndRepaint(); }
    const TSymbolFaceCache& FaceCache() const { return faces_; }

    // Grey dots at every point of `area` that lies a multiple of the spacing away from
    // `origin` in both axes (the grid is fixed to the view, whose top-left is `origin`).
    void DrawGrid(QPainter& painter, const QRect& area, int spacing, QPoint origin = {}) const;
    // The navy corner marks of a member of a multiple selection.
    void DrawCornerMarks(QPainter& painter, const TSymbol& symbol) const;
    // The eight black handles around the selected symbol.
    void DrawHandles(QPainter& painter, const TSymbol& symbol) const;
    // Rectangles holding everything DrawCornerMarks and DrawHandles paint.
    static QRect CornerMarksBounds(const TSymbol& symbol);
    static QRect HandlesBounds(const TSymbol& symbol);

    // A line from the centre of `from` to the edge of the circle of `to`, shifted sideways by
    // `shift` pixels, ending in a filled arrowhead.
    static TArrow Arrow(QPointF from, QPointF to, int targetRadius, const QColor& colour,
                        bool dashed, int shift = 0);
    static void DrawArrow(QPainter& painter, const TArrow& arrow);
    static void DrawArrow(QPainter& painter, QPointF from, QPointF to, int targetRadius,
                          const QColor& colour, bool dashed, int shift = 0);
    // The end point of a connection line: on the line, `radius` from the target centre.
    static QPoint LineEnd(QPoint from, QPoint to, int radius);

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

    QFont labelFont_;
    QFont coefficientFont_;
    QFont buttonFont_;
    QFont switcherFont_;
    TSymbolFaceCache faces_;
    // Storage reused from one symbol or reaction to the next.
    std::vector<TSymbolButton> buttons_;
    std::vector<TLine> lines_;
    std::vector<TArrow> arrows_;
    std::string key_;
};

QPoint SymbolCentre(const TSymbol& symbol);

// A symbol's name as its face shows it: in `font`, made smaller down to a size that still
// reads, and beyond that shortened in the middle, so that it stays inside the circle of
// `size` across the label rectangle `label` (relative to the symbol).
struct TNameLabel {
    QFont Font;
    QString Text;
};
TNameLabel FitNameLabel(const QString& name, const QFont& font, const QRect& label, int size,
                        QPaintDevice* device);

} // namespace kr
