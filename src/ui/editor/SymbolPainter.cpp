// Drawing of the layer: symbol faces with their buttons and labels, the connection lines
// with arrowheads, the grid and the selection marks.
#include "ui/editor/SymbolPainter.h"

#include "model/ReactionScheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// Each arrowhead side is 10 pixels long and leaves the line at 22.5 degrees to either side, giving
// a 45-degree point.
constexpr double ArrowSide = 10.0;
constexpr double ArrowAngle = 22.5 * M_PI / 180.0;

QFont SizedFont(double points, bool bold) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Whether `value` is a whole number (a pixel position or pixel ratio).
bool Whole(double value) {
    // A cached picture is usable only when the pixel ratio and device offsets pass this test, so
    // its pixels land exactly on device pixels.
    return value == std::floor(value);
}

// Appends the int's raw bytes, so a key is a compact binary string that is meaningful only inside
// one process.
void AppendInt(std::string& key, int value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The length prefix keeps neighbouring texts apart: "ab" followed by "c" and "a" followed by "bc"
// give different keys.
void AppendText(std::string& key, const std::string& text) {
    AppendInt(key, static_cast<int>(text.size()));
    key.append(text);
}

// A long name is set smaller down to the first size, then in narrower letters (percent of
// their width), then smaller down to the smallest size; beyond that it is shortened.
constexpr double ShrinkFirstToPoints = 7.0;
constexpr int NarrowestLabelStretch = 75;
constexpr double SmallestLabelPoints = 6.0;

} // namespace

// Starting from the 8-point label font, the loop tries 7.5 and 7 points, then stretch 95 down to
// 75 in steps of 5, then 6.5 and 6 points. Only after that does it elide the middle of the name.
// Each step re-measures against the room for the current font.
TNameLabel FitNameLabel(const QString& name, const QFont& font, const QRect& label, int size,
                        QPaintDevice* device) {
    TNameLabel fitted{font, name};
    // The room is the circle's chord at the edge of the letters farthest from its centre.
    auto room = [&](const QFontMetricsF& metrics) {
        const double radius = size / 2.0;
        const double baseline =
            label.top() + (label.height() - metrics.height()) / 2.0 + metrics.ascent();
        const double far = std::max(std::abs(baseline - metrics.capHeight() - radius),
                                    std::abs(baseline - radius));
        const double chord = far < radius ? 2.0 * std::sqrt(radius * radius - far * far) : 0.0;
        return std::max(0.0, chord - 4.0);
    };
    for (;;) {
        const QFontMetricsF metrics(fitted.Font, device);
        const double width = room(metrics);
        if (metrics.horizontalAdvance(name) <= width) return fitted;
        // Smaller first, down to 7 points, then narrower letters, then smaller again; only
        // then the middle of the name is left out.
        const int stretch = fitted.Font.stretch() > 0 ? fitted.Font.stretch() : 100;
        const double points = fitted.Font.pointSizeF();
        if (points - 0.5 >= ShrinkFirstToPoints) {
            fitted.Font.setPointSizeF(points - 0.5);
        } else if (stretch - 5 >= NarrowestLabelStretch) {
            fitted.Font.setStretch(stretch - 5);
        } else if (points - 0.5 >= SmallestLabelPoints) {
            fitted.Font.setPointSizeF(points - 0.5);
        } else {
            // The beginning and the end of a name tell names apart ("reaction_12", "K_1_0").
            fitted.Text = metrics.elidedText(name, Qt::ElideMiddle, width);
            // When elision leaves nothing, the first letter is kept so the label is never blank.
            if (fitted.Text.isEmpty()) fitted.Text = name.left(1);
            return fitted;
        }
    }
}

// Lines come in a fixed order: substrates, then modifiers and switchers (dashed), then products.
// All but products point towards the reaction, and empty slots are skipped. CollectArrows numbers
// a repeated reactant by this order.
void TSymbolPainter::CollectLines(const TReaction& reaction, std::vector<TLine>& lines) {
    lines.clear();
    if (reaction.symbolClass() == SymbolClass::MassAction) {
        for (const TReactant* s : static_cast<const TMassAction&>(reaction).Substrates)
            if (s) lines.push_back({s, RgbColour(0x800080), false, true});
    } else {
        const auto& equation = static_cast<const TMathematicalEquation&>(reaction);
        for (size_t k = 0; k < equation.SubstrateSlots.size(); ++k)
            if (equation.SubstrateSlots[k])
                lines.push_back({equation.SubstrateSlots[k],
                                 SubstrateSlotColour(static_cast<int>(k)), false, true});
        for (size_t k = 0; k < equation.ModifierSlots.size(); ++k)
            if (equation.ModifierSlots[k].Symbol)
                lines.push_back({equation.ModifierSlots[k].Symbol,
                                 ModifierColour(equation.ModifierSlots[k], static_cast<int>(k)),
                                 true, true});
        for (size_t k = 0; k < equation.SwitcherSlots.size(); ++k)
            if (equation.SwitcherSlots[k].Symbol)
                lines.push_back({equation.SwitcherSlots[k].Symbol,
                                 SwitcherSlotColour(static_cast<int>(k)), true, true});
    }
    for (const TReactant* p : reaction.Products)
        if (p) lines.push_back({p, ProductColour(), false, false});
}

// Integer division puts the centre of an odd-sized symbol half a pixel up and left.
QPoint SymbolCentre(const TSymbol& symbol) {
    return QPoint(symbol.Left + symbol.SymbolSize / 2, symbol.Top + symbol.SymbolSize / 2);
}

TSymbolPainter::TSymbolPainter()
    : labelFont_(SizedFont(8, true)), coefficientFont_(SizedFont(7, true)),
      buttonFont_(SizedFont(8, true)), switcherFont_(SizedFont(6, true)) {}

// Gives a target only when the painter maps logical to device pixels by a whole ratio from 1 to 8
// with whole offsets and no rotation or shear. Ratio 2 with translation (10, 0) qualifies; ratio
// 1.5, or any scaling beyond the ratio, does not.
std::optional<TPictureTarget> TPictureTarget::Of(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device) return std::nullopt;
    const double ratio = device->devicePixelRatio();
    const QTransform& toDevice = painter.deviceTransform();
    if (ratio < 1.0 || ratio > 8.0 || !Whole(ratio) || toDevice.type() > QTransform::TxScale ||
        toDevice.m11() != ratio || toDevice.m22() != ratio || !Whole(toDevice.dx()) ||
        !Whole(toDevice.dy()))
        return std::nullopt;
    return TPictureTarget{static_cast<int>(ratio), device->logicalDpiX(), device->logicalDpiY()};
}

QImage TPictureTarget::NewImage(QSize logicalSize, QImage::Format format) const {
    // The image holds Ratio device pixels per logical pixel. A symbol of size 40 at ratio 2 gets
    // an 80x80 image that draws as 40x40.
    QImage image(logicalSize * Ratio, format);
    image.setDevicePixelRatio(Ratio);
    // Fonts take their pixel size from the resolution of the device drawn on.
    image.setDotsPerMeterX(static_cast<int>(std::lround(DpiX / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(DpiY / 0.0254)));
    return image;
}

// Paints directly when the device cannot take a cached picture or the size lies outside 1 to 1000;
// that range also bounds the image. Otherwise it copies the picture cached under the face key,
// painting and storing one on a miss.
void TSymbolPainter::DrawSymbol(QPainter& painter, const TSymbol& symbol, const TFaceState& state) {
    const int size = symbol.SymbolSize;
    const std::optional<TPictureTarget> target = TPictureTarget::Of(painter);
    if (!target || size <= 0 || size > 1000) {
        // PaintFace draws the buttons from buttons_, so they are collected first.
        CollectSymbolButtons(symbol, buttons_);
        painter.save();
        painter.translate(symbol.Left, symbol.Top);
        PaintFace(painter, symbol, state.FillOverride.value_or(RgbColour(symbol.FillColour)),
                  state);
        painter.restore();
        return;
    }
    const QImage* face = faces_.Find(FaceKey(symbol, state, *target));
    if (!face) {
        // FaceKey left the buttons in buttons_.
        QImage image = target->NewImage(QSize(size, size), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter facePainter(&image);
        // Copying the caller's render hints makes the cached picture match what direct painting
        // would give.
        facePainter.setRenderHints(painter.renderHints());
        PaintFace(facePainter, symbol, state.FillOverride.value_or(RgbColour(symbol.FillColour)),
                  state);
        facePainter.end();
        // The returned reference points into the cache entry, which stays in place until
        // EndRepaint erases it or the key is inserted again.
        face = &faces_.Insert(key_, std::move(image));
    }
    painter.drawImage(QPoint(symbol.Left, symbol.Top), *face);
}

// Packs as raw ints everything PaintFace's output depends on: target, class, size, fill, label
// position, name, coefficient and, per button, its rectangle, colour and flags. The key lives in
// the reused key_, so the next call overwrites the returned string.
const std::string& TSymbolPainter::FaceKey(const TSymbol& symbol, const TFaceState& state,
                                           const TPictureTarget& target) {
    CollectSymbolButtons(symbol, buttons_);
    const QColor fill = state.FillOverride.value_or(RgbColour(symbol.FillColour));
    key_.clear();
    AppendInt(key_, target.Ratio);
    AppendInt(key_, target.DpiX);
    AppendInt(key_, target.DpiY);
    AppendInt(key_, static_cast<int>(symbol.symbolClass()));
    AppendInt(key_, symbol.SymbolSize);
    AppendInt(key_, static_cast<int>(fill.rgba()));
    AppendInt(key_, NameLabelRect(symbol).top());
    AppendText(key_, symbol.SymbolName);
    if (symbol.symbolClass() == SymbolClass::Reactant ||
        symbol.symbolClass() == SymbolClass::Shortcut)
        AppendText(key_, CoefficientLabel(static_cast<const TReactant&>(symbol)));
    for (const TSymbolButton& button : buttons_) {
        const QRect& r = button.Rect;
        for (int v : {r.x(), r.y(), r.width(), r.height(), static_cast<int>(button.Colour.rgba())})
            AppendInt(key_, v);
        const bool pending = state.PendingButton && *state.PendingButton == button.Role;
        // Bit 1 marks small switcher text and bit 2 the pending "*", the two button traits beyond
        // rectangle and colour that change the picture.
        AppendInt(key_, (button.Small ? 1 : 0) | (pending ? 2 : 0));
    }
    return key_;
}

// Draws in the symbol's own coordinates, 0 to SymbolSize. DrawSymbol either translates the painter
// or paints into an image of that size.
void TSymbolPainter::PaintFace(QPainter& painter, const TSymbol& symbol, const QColor& fill,
                               const TFaceState& state) const {
    const QRect square(0, 0, symbol.SymbolSize, symbol.SymbolSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(fill.darker(140), 1));
    painter.setBrush(fill);
    // Insetting by half a pixel keeps the 1-pixel outline inside the square and so inside the
    // cached image.
    painter.drawEllipse(QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5));

    // Everything on the face is clipped to the circle, as the symbol itself is.
    QPainterPath circle;
    circle.addEllipse(QRectF(square));
    painter.setClipPath(circle);

    // The labels take black or white, whichever reads better on the fill.
    const QColor labelColour = LabelColourOn(fill);
    const bool shortcut = symbol.symbolClass() == SymbolClass::Shortcut;
    const QRect label = NameLabelRect(symbol);
    const TNameLabel name = FitNameLabel(QString::fromStdString(symbol.SymbolName), labelFont_,
                                         label, symbol.SymbolSize, painter.device());
    painter.setFont(name.Font);
    painter.setPen(shortcut ? QColor(Qt::red) : labelColour);
    // The rectangle is widened and clipping turned off so the fitted text is centred without being
    // cut at the label's edges. Only the circle clips it.
    painter.drawText(label.adjusted(-4, -2, 4, 2), Qt::AlignCenter | Qt::TextDontClip, name.Text);

    if (symbol.symbolClass() == SymbolClass::Reactant ||
        symbol.symbolClass() == SymbolClass::Shortcut) {
        const std::string coefficient = CoefficientLabel(static_cast<const TReactant&>(symbol));
        if (!coefficient.empty()) {
            painter.setFont(coefficientFont_);
            painter.setPen(labelColour);
            // The coefficient goes at the upper left, at most half the symbol wide.
            painter.drawText(QRect(8, 6, symbol.SymbolSize / 2, 12), Qt::AlignLeft | Qt::AlignTop,
                             QString::fromStdString(coefficient));
        }
    }

    // Buttons are crisp rectangles; the "*" of a pending button is antialiased. Each switch of
    // antialiasing makes the painter clip to the circle anew, so it switches only around "*".
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TSymbolButton& button : buttons_) {
        painter.setPen(QPen(button.Colour.darker(150), 1));
        painter.setBrush(button.Colour);
        painter.drawRect(button.Rect.adjusted(0, 0, -1, -1));
        if (state.PendingButton && *state.PendingButton == button.Role) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setFont(button.Small ? switcherFont_ : buttonFont_);
            painter.setPen(Qt::white);
            painter.drawText(button.Rect, Qt::AlignCenter, "*");
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    }
    painter.restore();
}

// Returns the point on the circle of `radius` around `to` that faces `from`. Example: from (0,0),
// to (30,40), radius 10 gives length 50 and the point (30-6, 40-8) = (24,32). Coincident points
// return `to`.
QPoint TSymbolPainter::LineEnd(QPoint from, QPoint to, int radius) {
    const double dx = from.x() - to.x(), dy = from.y() - to.y();
    const double length = std::hypot(dx, dy);
    if (length == 0.0) return to;
    const long r = std::lround(static_cast<double>(radius));
    return QPoint(to.x() + static_cast<int>(std::lround(dx * r / length)),
                  to.y() + static_cast<int>(std::lround(dy * r / length)));
}

// A nonzero shift moves both ends sideways by `shift` pixels along the normal (-dy, dx) of
// from-to. The tip is then pulled back to the rim around the shifted end. A zero-length line keeps
// its end and gets no head.
TArrow TSymbolPainter::Arrow(QPointF from, QPointF to, int targetRadius, const QColor& colour,
                             bool dashed, int shift) {
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    const double length = std::hypot(dx, dy);
    if (length > 0.0 && shift != 0) {
        const QPointF normal(-dy / length * shift, dx / length * shift);
        from += normal;
        to += normal;
    }
    const QPointF end =
        length == 0.0 ? to : QPointF(LineEnd(from.toPoint(), to.toPoint(), targetRadius));
    return TArrow{from, end, colour, dashed, length != 0.0};
}

QRect TArrow::Bounds() const {
    // The arrowhead lies within ArrowSide of the tip; the pen and antialiasing add 2 pixels.
    constexpr double Margin = ArrowSide + 3.0;
    const double left = std::min(From.x(), End.x()) - Margin;
    const double top = std::min(From.y(), End.y()) - Margin;
    const double right = std::max(From.x(), End.x()) + Margin;
    const double bottom = std::max(From.y(), End.y()) + Margin;
    return QRect(QPoint(static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top))),
                 QPoint(static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom))));
}

void TSymbolPainter::DrawArrow(QPainter& painter, const TArrow& arrow) {
    const QPointF from = arrow.From, end = arrow.End;
    // The flat cap ends the line exactly at the tip instead of letting it run past under the
    // arrowhead.
    painter.setPen(QPen(arrow.Colour, 2, arrow.Dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap,
                        Qt::MiterJoin));
    painter.drawLine(from, end);
    if (!arrow.Head) return;
    // The angle points from the tip back along the line. The two base corners lie ArrowSide away
    // at plus and minus ArrowAngle from it.
    const double angle = std::atan2(from.y() - end.y(), from.x() - end.x());
    const QPointF a(end.x() + ArrowSide * std::cos(angle + ArrowAngle),
                    end.y() + ArrowSide * std::sin(angle + ArrowAngle));
    const QPointF b(end.x() + ArrowSide * std::cos(angle - ArrowAngle),
                    end.y() + ArrowSide * std::sin(angle - ArrowAngle));
    painter.setPen(QPen(arrow.Colour, 1));
    painter.setBrush(arrow.Colour);
    const QPointF head[3] = {end, a, b};
    painter.drawPolygon(head, 3);
}

void TSymbolPainter::DrawArrow(QPainter& painter, QPointF from, QPointF to, int targetRadius,
                               const QColor& colour, bool dashed, int shift) {
    DrawArrow(painter, Arrow(from, to, targetRadius, colour, dashed, shift));
}

// Appends to `arrows` without clearing it. For each line, it counts how many lines share its
// reactant (roles) and how many of them come earlier (index). These pick a sideways shift so
// parallel lines do not overlap.
void TSymbolPainter::CollectArrows(const TReaction& reaction, std::vector<TArrow>& arrows) {
    CollectLines(reaction, lines_);
    const QPoint centre = SymbolCentre(reaction);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const TLine& line = lines_[i];
        // A reactant that meets the step in several roles gets side-by-side lines.
        int roles = 0, index = 0;
        for (size_t j = 0; j < lines_.size(); ++j)
            if (lines_[j].Reactant == line.Reactant) {
                ++roles;
                if (j < i) ++index;
            }
        int shift = 0;
        if (roles > 1) {
            // Shifts alternate sides and grow by 2. Example: a reactant that is both substrate and
            // modifier gets 2 for the first line and -2 for the second. A sixth or later line
            // takes -6.
            static constexpr int Shifts[] = {2, -2, 4, -4, 6, -6};
            shift = Shifts[std::min(index, 5)];
            // Opposite directions already flip the side; keep each line on its own side.
            if (!line.TowardsReaction) shift = -shift;
        }
        const QPoint other = SymbolCentre(*line.Reactant);
        // Lines towards the reaction stop at the reaction's rim. Product lines start at its centre
        // and stop at the product's rim.
        if (line.TowardsReaction)
            arrows.push_back(
                Arrow(other, centre, reaction.SymbolSize / 2, line.Colour, line.Dashed, shift));
        else
            arrows.push_back(Arrow(centre, other, line.Reactant->SymbolSize / 2, line.Colour,
                                   line.Dashed, shift));
    }
}

// Arrows whose padded bounds miss `area` are skipped, so a partial repaint draws only what it
// needs.
void TSymbolPainter::DrawConnections(QPainter& painter, const TReaction& reaction,
                                     const QRect& area) {
    arrows_.clear();
    CollectArrows(reaction, arrows_);
    for (const TArrow& arrow : arrows_)
        if (arrow.Bounds().intersects(area)) DrawArrow(painter, arrow);
}

void TSymbolPainter::DrawGrid(QPainter& painter, const QRect& area, int spacing,
                              QPoint origin) const {
    if (spacing <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(RgbColour(0x808080), 1));
    std::vector<QPoint> dots;
    // The first multiple of the spacing (counted from the origin) at or after each edge.
    auto first = [spacing](int edge, int o) {
        // The double modulo keeps the offset in 0 to spacing-1 for edges left of the origin.
        // Spacing 10, origin 3: edge 25 gives offset 2 and first dot 33; edge -5 gives offset 2
        // and first dot 3.
        const int offset = ((edge - o) % spacing + spacing) % spacing;
        return offset == 0 ? edge : edge + spacing - offset;
    };
    const int x0 = first(area.left(), origin.x());
    const int y0 = first(area.top(), origin.y());
    for (int y = y0; y <= area.bottom(); y += spacing)
        for (int x = x0; x <= area.right(); x += spacing)
            dots.emplace_back(x, y);
    painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
    painter.restore();
}

// Four navy 5x5 squares filling the inner corners of the symbol's square.
void TSymbolPainter::DrawCornerMarks(QPainter& painter, const TSymbol& symbol) const {
    const int s = symbol.SymbolSize;
    const QColor navy = RgbColour(0x000080);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (QPoint corner : {QPoint(0, 0), QPoint(s - 5, 0), QPoint(0, s - 5), QPoint(s - 5, s - 5)})
        painter.fillRect(QRect(QPoint(symbol.Left, symbol.Top) + corner, QSize(5, 5)), navy);
    painter.restore();
}

// The marks lie inside the symbol's square, so its bounds are just that square.
QRect TSymbolPainter::CornerMarksBounds(const TSymbol& symbol) {
    return QRect(symbol.Left, symbol.Top, symbol.SymbolSize, symbol.SymbolSize);
}

QRect TSymbolPainter::HandlesBounds(const TSymbol& symbol) {
    // The handles reach 5 pixels beyond the square on every side.
    return QRect(symbol.Left - 6, symbol.Top - 6, symbol.SymbolSize + 12, symbol.SymbolSize + 12);
}

// Eight 5x5 handles surround the square: the corner handles sit just outside it, and mx and my are
// the centre minus 2 so the middle handles straddle it. The dotted frame hugs the square one pixel
// outside, from Left-1 to Left+s.
void TSymbolPainter::DrawHandles(QPainter& painter, const TSymbol& symbol) const {
    const int s = symbol.SymbolSize;
    const int l = symbol.Left - 5, t = symbol.Top - 5, r = symbol.Left + s, b = symbol.Top + s;
    const int mx = symbol.Left + s / 2 - 2, my = symbol.Top + s / 2 - 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(symbol.Left - 1, symbol.Top - 1, s + 1, s + 1));
    for (QPoint p : {QPoint(l, t), QPoint(mx, t), QPoint(r, t), QPoint(l, my), QPoint(r, my),
                     QPoint(l, b), QPoint(mx, b), QPoint(r, b)})
        painter.fillRect(QRect(p, QSize(5, 5)), Qt::black);
    painter.restore();
}

} // namespace kr
