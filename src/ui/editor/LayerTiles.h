#pragma once

#include "ui/editor/SymbolPainter.h"

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QPainter;

namespace kr {

// The painted layer kept as square tiles of finished pixels. A repaint first lists what it
// would draw, in drawing order, each thing with a rectangle holding every pixel it may touch
// and a key holding everything that decides its look. A tile whose list of keys is the same
// as when it was last drawn is copied; any other tile is drawn afresh from the things that
// touch it. An unchanged layer so costs one copy per tile, and a change costs only the tiles
// it touches.
class TLayerTiles {
public:
    static constexpr int TileSize = 256;

    explicit TLayerTiles(std::size_t budgetBytes = 48u << 20) : budget_(budgetBytes) {}

    // The tiles a repaint of `area` uses, as one rectangle: things outside it need not be
    // listed.
    static QRect Cover(const QRect& area);
    // Starts the list of one repaint; `background` is the key of what lies under everything
    // (the background colour and the grid).
    void Begin(std::string_view background);
    // Adds one thing in drawing order; `index` is handed back to the drawing function.
    void Add(const QRect& bounds, std::string_view key, int index);
    // Paints `area` (layer coordinates) with `painter` through the tiles. `draw` draws the
    // background of a rectangle (index -1) or thing `index` with a painter in layer
    // coordinates.
    void Paint(QPainter& painter, const QRect& area, const TPictureTarget& target,
               const std::function<void(QPainter&, const QRect&, int)>& draw);

    std::size_t Size() const { return tiles_.size(); }
    std::size_t Bytes() const { return bytes_; }
    // Tiles drawn afresh by the last Paint (the others were copied).
    int Redrawn() const { return redrawn_; }

private:
    struct TItem {
        QRect Bounds;
        std::size_t KeyOffset;
        std::size_t KeyLength;
        int Index;
    };
    struct TTile {
        QImage Image;
        std::string Content;
        std::uint64_t LastUse = 0;
    };

    void DropUnused();

    std::vector<TItem> items_;
    std::string keys_;
    std::string background_;
    std::vector<std::string> contents_; // per tile of the repainted area, reused
    std::unordered_map<std::uint64_t, TTile> tiles_;
    std::uint64_t repaint_ = 0;
    std::size_t bytes_ = 0;
    std::size_t budget_;
    int redrawn_ = 0;
};

} // namespace kr
