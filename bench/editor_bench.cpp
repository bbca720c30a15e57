// Full repaint of a layer with 2 000 symbols and 3 000 connections (goal: under 50 ms).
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

void BM_RepaintLayer(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "editor_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    TBenchHost host;
    kr::TLayer& layer = host.scheme.AddLayer("Layer 1");
    // 1 000 reactants and 1 000 mass-action steps on a 50 x 40 grid of 80-pixel cells; each
    // step has one substrate and two products: 3 000 connections.
    std::vector<kr::TReactant*> reactants;
    for (int i = 0; i < 2000; ++i) {
        const int x = (i % 50) * 80, y = (i / 50) * 80;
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
    kr::TSymbolHint hint;
    kr::TEditAreaFrame area(layer, host, hint);
    const QRect whole(0, 0, 50 * 80, 40 * 80);
    QImage image(whole.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        area.PaintLayer(painter, whole);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RepaintLayer)->Unit(benchmark::kMillisecond);

} // namespace
