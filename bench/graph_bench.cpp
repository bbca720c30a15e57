// Drawing a large time course in the graph window: one run of 1 000 000 output rows
// and five variables, the whole chart redrawn at full range and after a zoom.
// Run on Qt's offscreen platform: QT_QPA_PLATFORM=offscreen ./graph_bench
#include "platform/Interaction.h"
#include "results/CalculationData.h"
#include "ui/results/GraphPreferences.h"
#include "ui/results/TimeCourseGraphForm.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// 1 000 000 rows times 5 variables gives 5 000 000 plotted points per full redraw.
constexpr int Rows = 1000000;
constexpr int Variables = 5;

// Damped oscillations, so that every pixel column holds many different values.
void FillData(kr::TCalculationData& data) {
    data.RunCount = 1;
    // Column 0 holds time, followed by the five variables, so ColumnCount is 6.
    data.ColumnCount = Variables + 1;
    data.ColumnNames = {"Time"};
    for (int v = 1; v <= Variables; ++v)
        data.ColumnNames.push_back("X" + std::to_string(v));
    // The name list grows past ColumnCount with these five names; only the first six columns
    // receive values below.
    for (const char* check : {"CHKMAL_E", "CHKMAL_ES", "CHKMAL_EP", "CHKMAL_P", "CHKMAL_S"})
        data.ColumnNames.push_back(check);
    data.SetEndTime(1000.0);
    // The loop fills rows 0 to Rows - 1, so the time step is 1000 / 999999 and the last row lands
    // exactly on the end time 1000.
    data.SetPlotPoints(Rows - 1);
    data.AllocateCalcData();
    for (int row = 0; row < Rows; ++row) {
        double t = row * 1000.0 / (Rows - 1);
        data.SetCalcValue(0, 0, t, row);
        for (int v = 1; v <= Variables; ++v)
            data.SetCalcValue(0, v, v + std::exp(-t / 400.0) * std::sin(t * v * 0.37), row);
    }
    data.CalcStatus = kr::CalcStatusKind::Completed;
}

// form is declared last, so it is destroyed before the data, preference and interaction it was
// built from. Its source points at data.
struct Window {
    kr::RecordingInteraction ui;
    kr::TCalculationData data;
    kr::TTimeCourseGraphPreference preference;
    std::unique_ptr<kr::TTimeCourseGraphForm> form;

    Window() {
        FillData(data);
        for (int v = 1; v <= Variables; ++v)
            preference.GraphVariables.push_back(data.ColumnNames[v]);
        // Selection comes after all five variable names are pushed, so every one of them is drawn.
        preference.SelectAll();
        kr::TResultSource source;
        source.Data = &data;
        source.Captions = {"Sheet1"};
        form = std::make_unique<kr::TTimeCourseGraphForm>(source, preference, ui);
        form->resize(1200, 800);
        form->show();
        // Built once here, so that ActiveChart has a chart before any benchmark asks for it.
        form->RebuildGraph();
    }
};

// Made on first use and released before the application object goes.
std::unique_ptr<Window> shared;

// Called from main after the benchmarks, so the widgets go before the QApplication that owns their
// platform.
void ResetSharedWindow() {
    shared.reset();
}

Window& SharedWindow() {
    // The first benchmark pays for building the window, before its timed loop starts.
    if (!shared) shared = std::make_unique<Window>();
    return *shared;
}

void BM_RebuildGraph(benchmark::State& state) {
    Window& window = SharedWindow();
    for (auto _ : state)
        window.form->RebuildGraph();
    // Each iteration counts Rows * Variables = 5 000 000 items.
    state.SetItemsProcessed(state.iterations() * Rows * Variables);
}
BENCHMARK(BM_RebuildGraph)->Unit(benchmark::kMillisecond);

void BM_RedrawFullRange(benchmark::State& state) {
    Window& window = SharedWindow();
    kr::TExtChart* chart = window.form->ActiveChart();
    // The axes are reset first, because the window is shared and keeps whatever range the earlier
    // benchmarks left.
    window.form->ApplyAxisSettings(0);
    for (auto _ : state)
        chart->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points"] = Rows * Variables;
}
BENCHMARK(BM_RedrawFullRange)->Unit(benchmark::kMillisecond);

void BM_RedrawZoomed(benchmark::State& state) {
    Window& window = SharedWindow();
    kr::TExtChart* chart = window.form->ActiveChart();
    window.form->ApplyAxisSettings(0);
    // For an axis rect 1000 pixels wide, the zoom spans pixels 450 to 550 from its left, inset 20
    // pixels at the top and bottom.
    QRect area = chart->axisRect()->rect();
    // A rectangle over the middle tenth of the time axis.
    chart->ZoomToRect(QRect(area.left() + area.width() * 45 / 100, area.top() + 20,
                            area.width() / 10, area.height() - 40));
    for (auto _ : state)
        chart->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_RedrawZoomed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Checked before QApplication exists, since the platform plugin is chosen when it is
    // constructed. A platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Runs after QApplication, which removes the Qt arguments it recognises from argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ResetSharedWindow();
    return 0;
}
