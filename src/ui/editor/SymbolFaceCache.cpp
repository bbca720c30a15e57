// The cache of finished symbol-face pictures.
#include "ui/editor/SymbolFaceCache.h"

namespace kr {

// A hit stamps the entry with the current repaint number, and that stamp is what keeps the picture
// through the next EndRepaint. A miss changes nothing.
const QImage* TSymbolFaceCache::Find(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.LastUse = repaint_;
    return &it->second.Image;
}

// For a new key, operator[] creates an entry whose null image counts zero bytes. Subtracting the
// old size before the move therefore keeps bytes_ right for both new and replaced pictures.
const QImage& TSymbolFaceCache::Insert(const std::string& key, QImage image) {
    TEntry& entry = entries_[key];
    bytes_ -= static_cast<std::size_t>(entry.Image.sizeInBytes());
    entry.Image = std::move(image);
    entry.LastUse = repaint_;
    bytes_ += static_cast<std::size_t>(entry.Image.sizeInBytes());
    return entry.Image;
}

// Eviction runs only when over budget. It then drops every picture not stamped by this repaint,
// even if the survivors alone still exceed the budget. Advancing the counter afterwards leaves no
// picture marked for the next repaint.
void TSymbolFaceCache::EndRepaint() {
    if (bytes_ > budget_) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.LastUse == repaint_) {
                ++it;
                continue;
            }
            bytes_ -= static_cast<std::size_t>(it->second.Image.sizeInBytes());
            it = entries_.erase(it);
        }
    }
    ++repaint_;
}

} // namespace kr
