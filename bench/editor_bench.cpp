// Repaint of a layer with 2 000 symbols and 3 000 connections (goal: under 50 ms for the whole
// layer): BM_RepaintLayer paints all of it, BM_RepaintVisibleArea the part a 1200 x 800 window
// shows, scrolled into the middle of the layer, as the edit area's paint event does. The edit
// area keeps painted tiles and symbol faces between repaints; the *FirstTime cases paint with
// a new edit area every time (nothing stored yet), the *AfterMove cases move one symbol
// before each repaint (only the tiles its face and lines touch are drawn afresh).
// With KR_BENCH_IMAGE_DIR set, the two pictures are written there as PNG files once, so that
// the look can be compared before and after a change (e.g. with ImageMagick's compare).
#include "document/ConnectionProtocol.h"
#include "document/Libraries.h"
#include "document/OpenDocument.h"
#include "ui/editor/EditArea.h"
#include "ui/editor/SymbolHint.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A host that only serves the scheme to paint.
class TBenchHost : public kr::TEditAreaHost {
public:
    kr::TReactionScheme scheme;
    kr::RecordingInteraction ui;
    kr::TLibraries libraries;
    kr::TNumericalSettings numerical;
    kr::TOpenDocument document{scheme, numerical, "/tmp", ui};
    kr::TConnectionProtocol protocol{document};
    kr::TCopyGeometry geometry;
    bool paste = false;
    kr::TReactionScheme& Scheme() override { return scheme; }
    kr::Interaction& UI() override { return ui; }
    const kr::TLibraries& Libraries() const override { return libraries; }
    std::filesystem::path ClipboardPath() const override { return "/nonexistent"; }
    void TakeSnapshot() override {}
    void MarkModified() override {}
    void SymbolsChanged() override {}
    void SelectionChanged(kr::TSymbol*) override {}
    void ShowStatus(const QString&) override {}
    bool CommandGuard() override { return true; }
    bool SymbolHintEnabled() const override { return false; }
    std::optional<int> AskNumberOfSymbols(QPoint) override { return 1; }
    void ShowContextMenu(kr::TEditAreaFrame&, QPoint) override {}
    void EndShortcutHighlight() override {}
    bool ShortcutsHighlighted() const override { return false; }
    kr::TCopyGeometry& CopyGeometry() override { return geometry; }
    bool& PasteMode() override { return paste; }
    kr::TConnectionProtocol& Connections() override { return protocol; }
};

constexpr int Columns = 50, Rows = 40, Cell = 80;

// The application, the layer and its edit area, built once for every benchmark.
struct TLargeLayer {
    TBenchHost host;
    kr::TSymbolHint hint;
    std::unique_ptr<kr::TEditAreaFrame> area;

    kr::TLayer* layer = nullptr;

    TLargeLayer() {
        layer = &host.scheme.AddLayer("Layer 1");
        kr::TLayer& layer = *this->layer;
        // 1 000 reactants and 1 000 mass-action steps on a 50 x 40 grid of 80-pixel cells;
        // each step has one substrate and two products: 3 000 connections.
        std::vector<kr::TReactant*> reactants;
        for (int i = 0; i < Columns * Rows; ++i) {
            const int x = (i % Columns) * Cell, y = (i / Columns) * Cell;
            if (i % 2 == 0) {
                auto r = std::make_unique<kr::TReactant>("Reactant");
                r->SymbolName = "X" + std::to_string(i);
                r->Left = x;
                r->Top = y;
                r->FillColour = 0x008080;
                r->LocalParameters = {{"Concentration", "1"}, {"Coefficient", "1"}};
                reactants.push_back(r.get());
                layer.Reactants.push_back(std::move(r));
            } else {
                auto m = std::make_unique<kr::TMassAction>("Mass Action");
                m->SymbolName = "MA" + std::to_string(i);
                m->Left = x;
                m->Top = y;
                m->FillColour = 0x800000;
                layer.Reactions.push_back(std::move(m));
            }
        }
        for (size_t i = 0; i < layer.Reactions.size(); ++i) {
            auto& m = static_cast<kr::TMassAction&>(*layer.Reactions[i]);
            m.Substrates.push_back(reactants[i]);
            m.Products.push_back(reactants[(i + 1) % reactants.size()]);
            m.Products.push_back(reactants[(i + 51) % reactants.size()]);
        }
        area = std::make_unique<kr::TEditAreaFrame>(layer, host, hint);
    }

    static TLargeLayer& Instance() {
        static int argc = 1;
        static char name[] = "editor_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
        static TLargeLayer layer;
        return layer;
    }
};

// Paints the part `layerArea` of the layer into `image` as the edit area's paint event does:
// background, then the layer translated by the scroll offset.
void Repaint(kr::TEditAreaFrame& area, QImage& image, const QRect& layerArea) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-layerArea.topLeft());
    area.PaintLayer(painter, layerArea);
    painter.end();
}

void SaveOnRequest(const QImage& image, const char* name) {
    const QByteArray folder = qgetenv("KR_BENCH_IMAGE_DIR");
    if (!folder.isEmpty()) image.save(QString::fromLocal8Bit(folder) + "/" + name);
}

enum class TBefore { Nothing, NewEditArea, MoveOneSymbol };

void RunRepaint(benchmark::State& state, const QRect& layerArea, TBefore before,
                const char* imageName = nullptr) {
    TLargeLayer& large = TLargeLayer::Instance();
    QImage image(layerArea.size(), QImage::Format_ARGB32_Premultiplied);
    Repaint(*large.area, image, layerArea);
    // A reactant in the middle of the visible area, moved by one pixel back and forth.
    kr::TSymbol& moved = *large.layer->Reactants[(1210 / Cell + 5) * Columns / 2 + 25 / 2 + 5];
    int step = 1;
    for (auto _ : state) {
        if (before == TBefore::NewEditArea) {
            state.PauseTiming();
            large.area = std::make_unique<kr::TEditAreaFrame>(*large.layer, large.host, large.hint);
            state.ResumeTiming();
        } else if (before == TBefore::MoveOneSymbol) {
            moved.Left += step;
            step = -step;
        }
        Repaint(*large.area, image, layerArea);
        benchmark::DoNotOptimize(image.bits());
    }
    if (step < 0) moved.Left -= 1; // back where it was for the next benchmark
    state.counters["tiles drawn"] = large.area->TilesRedrawn();
    if (imageName) SaveOnRequest(image, imageName);
}

const QRect WholeLayer(0, 0, Columns* Cell, Rows* Cell);
// A maximised window's edit area, scrolled to an odd offset in the middle of the layer.
const QRect VisibleArea(1530, 1210, 1200, 800);

void BM_RepaintLayer(benchmark::State& state) {
    RunRepaint(state, WholeLayer, TBefore::Nothing, "editor-layer.png");
}
BENCHMARK(BM_RepaintLayer)->Unit(benchmark::kMillisecond);

void BM_RepaintLayerFirstTime(benchmark::State& state) {
    RunRepaint(state, WholeLayer, TBefore::NewEditArea);
}
BENCHMARK(BM_RepaintLayerFirstTime)->Unit(benchmark::kMillisecond);

void BM_RepaintLayerAfterMove(benchmark::State& state) {
    RunRepaint(state, WholeLayer, TBefore::MoveOneSymbol);
}
BENCHMARK(BM_RepaintLayerAfterMove)->Unit(benchmark::kMillisecond);

void BM_RepaintVisibleArea(benchmark::State& state) {
    RunRepaint(state, VisibleArea, TBefore::Nothing, "editor-visible.png");
}
BENCHMARK(BM_RepaintVisibleArea)->Unit(benchmark::kMillisecond);

void BM_RepaintVisibleAreaFirstTime(benchmark::State& state) {
    RunRepaint(state, VisibleArea, TBefore::NewEditArea);
}
BENCHMARK(BM_RepaintVisibleAreaFirstTime)->Unit(benchmark::kMillisecond);

void BM_RepaintVisibleAreaAfterMove(benchmark::State& state) {
    RunRepaint(state, VisibleArea, TBefore::MoveOneSymbol);
}
BENCHMARK(BM_RepaintVisibleAreaAfterMove)->Unit(benchmark::kMillisecond);

} // namespace
