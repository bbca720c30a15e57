#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace kr {

// Finished pictures of symbol faces, each under a key that holds everything deciding its look
// (size, colours, labels, buttons, the pending mark, the pixel ratio), so that a repaint copies
// one picture per symbol instead of drawing circle, labels and buttons again. A changed symbol
// simply gets a new key; pictures no repaint asked for are dropped once the cache outgrows
// its budget.
class TSymbolFaceCache {
public:
    explicit TSymbolFaceCache(std::size_t budgetBytes = 64u << 20) : budget_(budgetBytes) {}

    // The picture stored under `key`, or null; marks it as used by the current repaint.
    const QImage* Find(const std::string& key);
    // Stores a picture under `key` and returns the stored one.
    const QImage& Insert(const std::string& key, QImage image);
    // Ends one repaint: over budget, every picture this repaint did not use is dropped.
    void EndRepaint();

    std::size_t Size() const { return entries_.size(); }
    std::size_t Bytes() const { return bytes_; }

private:
    struct TEntry {
        QImage Image;
        std::uint64_t LastUse = 0;
    };

    std::unordered_map<std::string, TEntry> entries_;
    std::uint64_t repaint_ = 0;
    std::size_t bytes_ = 0;
    std::size_t budget_;
};

} // namespace kr
