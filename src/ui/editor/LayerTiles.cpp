// The tiles of the painted layer: which tiles a repaint may copy and which it draws afresh.
#include "ui/editor/LayerTiles.h"

#include <QPainter>

#include <algorithm>

namespace kr {

namespace {

// The tile holding layer coordinate v (rounding towards minus infinity).
int TileOf(int v) {
    // Plain division rounds towards zero, so negative values take the other branch. With a
    // TileSize of 256, -1 and -256 give tile -1, -257 gives -2, and 255 gives 0.
    return v >= 0 ? v / TLayerTiles::TileSize : -((-v - 1) / TLayerTiles::TileSize) - 1;
}

// The column goes in the high 32 bits and the row in the low 32. The casts through uint32 keep
// negative tile numbers distinct.
std::uint64_t TileId(int tx, int ty) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(tx)) << 32) |
           static_cast<std::uint32_t>(ty);
}

// Each key is stored with a length prefix, so a concatenation of keys cannot match a different
// split of the same bytes.
void AppendLength(std::string& to, std::size_t length) {
    const auto n = static_cast<std::uint32_t>(length);
    to.append(reinterpret_cast<const char*>(&n), sizeof n);
}

} // namespace

// Widens the area to whole tiles. The area (10, 10, 300×20) has right edge 309, which lies in tile
// 1, so it yields (0, 0, 512×256). An empty area yields an empty rectangle.
QRect TLayerTiles::Cover(const QRect& area) {
    if (area.isEmpty()) return {};
    const int tx0 = TileOf(area.left()), tx1 = TileOf(area.right());
    const int ty0 = TileOf(area.top()), ty1 = TileOf(area.bottom());
    return QRect(tx0 * TileSize, ty0 * TileSize, (tx1 - tx0 + 1) * TileSize,
                 (ty1 - ty0 + 1) * TileSize);
}

// Each repaint must start with Begin. It drops the previous repaint's list before Add is called.
void TLayerTiles::Begin(std::string_view background) {
    items_.clear();
    keys_.clear();
    background_.assign(background);
}

void TLayerTiles::Add(const QRect& bounds, std::string_view key, int index) {
    // All keys share one buffer. An item keeps its key's offset and length, so the key is copied
    // and the caller may reuse its string.
    items_.push_back({bounds, keys_.size(), key.size(), index});
    keys_.append(key);
}

void TLayerTiles::Paint(QPainter& painter, const QRect& area, const TPictureTarget& target,
                        const std::function<void(QPainter&, const QRect&, int)>& draw) {
    // The counter is reset before the empty check, so an empty repaint reports zero redrawn tiles.
    redrawn_ = 0;
    if (area.isEmpty()) return;
    const int tx0 = TileOf(area.left()), tx1 = TileOf(area.right());
    const int ty0 = TileOf(area.top()), ty1 = TileOf(area.bottom());
    const int columns = tx1 - tx0 + 1, rows = ty1 - ty0 + 1;
    const auto count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    // The buffers only grow and are cleared for reuse, keeping their capacity between repaints.
    if (contents_.size() < count) contents_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string& content = contents_[i];
        content.clear();
        // The content starts with the device ratio and DPI, so a target change forces a redraw
        // even when every key is the same.
        for (int v : {target.Ratio, target.DpiX, target.DpiY})
            content.append(reinterpret_cast<const char*>(&v), sizeof v);
        AppendLength(content, background_.size());
        content.append(background_);
    }
    // Each tile's content: the keys of the things touching it, in drawing order.
    const QRect cover = Cover(area);
    for (const TItem& item : items_) {
        const QRect& b = item.Bounds;
        if (!b.intersects(cover)) continue;
        // The item's tile range is clipped to the repainted tiles; those outside are not touched
        // this time.
        const int x0 = std::max(tx0, TileOf(b.left())), x1 = std::min(tx1, TileOf(b.right()));
        const int y0 = std::max(ty0, TileOf(b.top())), y1 = std::min(ty1, TileOf(b.bottom()));
        const std::string_view key(keys_.data() + item.KeyOffset, item.KeyLength);
        for (int ty = y0; ty <= y1; ++ty)
            for (int tx = x0; tx <= x1; ++tx) {
                std::string& content =
                    contents_[static_cast<std::size_t>((ty - ty0) * columns + (tx - tx0))];
                AppendLength(content, key.size());
                content.append(key);
            }
    }
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            std::string& content =
                contents_[static_cast<std::size_t>((ty - ty0) * columns + (tx - tx0))];
            const QRect rect(tx * TileSize, ty * TileSize, TileSize, TileSize);
            TTile& tile = tiles_[TileId(tx, ty)];
            tile.LastUse = repaint_;
            // A tile is redrawn when it has no image yet or when its key list differs from the one
            // it was drawn with.
            if (tile.Image.isNull() || tile.Content != content) {
                ++redrawn_;
                // The old image is reused unless the ratio or DPI changed, and bytes_ follows
                // every reallocation.
                if (tile.Image.isNull() || tile.Image.devicePixelRatio() != target.Ratio ||
                    tile.Image.logicalDpiX() != target.DpiX ||
                    tile.Image.logicalDpiY() != target.DpiY) {
                    bytes_ -= static_cast<std::size_t>(tile.Image.sizeInBytes());
                    // The tile is opaque: it holds the background too.
                    tile.Image = target.NewImage(rect.size(), QImage::Format_RGB32);
                    bytes_ += static_cast<std::size_t>(tile.Image.sizeInBytes());
                }
                QPainter tilePainter(&tile.Image);
                tilePainter.setRenderHints(painter.renderHints());
                tilePainter.translate(-rect.topLeft());
                // The background goes first, then every item that meets the tile, in the order Add
                // received them.
                draw(tilePainter, rect, -1);
                for (const TItem& item : items_)
                    if (item.Bounds.intersects(rect)) draw(tilePainter, rect, item.Index);
                tilePainter.end();
                // The swap stores the new content without copying. The old content goes back into
                // contents_ and is cleared next repaint.
                std::swap(tile.Content, content);
            }
            const QRect part = rect & area;
            // Image pixels are device pixels. At ratio 2, a part starting 10 units into the tile
            // starts at image pixel 20.
            const QRect source((part.topLeft() - rect.topLeft()) * target.Ratio,
                               part.size() * target.Ratio);
            painter.drawImage(part.topLeft(), tile.Image, source);
        }
    // DropUnused runs before repaint_ advances, so every tile this repaint used carries the
    // current stamp and is kept.
    DropUnused();
    ++repaint_;
}

void TLayerTiles::DropUnused() {
    // Nothing is dropped while under budget. Past it, every tile that this repaint did not use is
    // freed, even if the tiles in use alone exceed the budget.
    if (bytes_ <= budget_) return;
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (it->second.LastUse == repaint_) {
            ++it;
            continue;
        }
        bytes_ -= static_cast<std::size_t>(it->second.Image.sizeInBytes());
        it = tiles_.erase(it);
    }
}

} // namespace kr
