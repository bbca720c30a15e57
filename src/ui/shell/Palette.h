#pragma once

#include <pugixml.hpp>

#include <QListWidget>

#include <vector>

namespace kr {

class TLibraries;

// One palette of the side bar: an entry per template, labelled with its SymbolType and
// marked with the colour its symbols take. Choosing an entry starts placement.
class TPalette : public QListWidget {
    Q_OBJECT

public:
    explicit TPalette(QWidget* parent = nullptr);

    // Replaces the entries; each is a SymbolData element of one of the documents.
    void SetEntries(const std::vector<pugi::xml_node>& entries, const TLibraries& libraries);
    pugi::xml_node Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }
    int EntryCount() const { return static_cast<int>(entries_.size()); }
    // The row of the entry of `symbolType`, or -1.
    int IndexOf(const QString& symbolType) const;
    // Pixels one wheel notch scrolls the palette; 0 leaves the wheel without effect.
    void SetWheelStep(int pixels) { wheelStep_ = pixels; }
    int WheelStep() const { return wheelStep_; }

signals:
    void EntryChosen(pugi::xml_node entry);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // No entry is drawn under the pointer any more (it left, or placement took it away).
    void ClearHover();

    std::vector<pugi::xml_node> entries_;
    int wheelStep_ = 0;
    int wheelRest_ = 0; // angle of a partial notch, from high-resolution wheels
};

} // namespace kr
