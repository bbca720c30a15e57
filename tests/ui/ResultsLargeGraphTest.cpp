// The time-course graph of a model with many variables: short axis titles, the legend beside
// the plot or, when it would not fit, the scrollable list of variables, where lines are shown
// and hidden.
#include "ResultsFixture.h"

#include "platform/FileIO.h"
#include "ui/results/AxisTitle.h"
#include "ui/results/VariableListPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "../../bench/SyntheticModel.h"

namespace kr::test {
namespace {

// Axis titles (the time-course graph and the Virtual Lab's live graph): lines of at most
// height / 6 characters, ended after the name that outgrew the line; past the allowed number
// of lines, a count.
TEST(AxisTitleTest, NamesAreBrokenIntoLinesAsTheHeightRequires) {
    struct Case {
        QStringList Names;
        int Height, MaxLines;
        QString Title;
    };
    const Case cases[] = {
        {{"A", "B", "C"}, 600, 2, "A, B, C"},
        {{"ABCDEFGH", "IJ", "KL"}, 60, 2, "ABCDEFGH, IJ, \nKL"},
        {{"ABCDEFGHIJ"}, 60, 2, "ABCDEFGHIJ"}, // a title ending at a break ends with the name
        {{"ABCDEFGHIJ", "KL"}, 60, 2, "ABCDEFGHIJ, \nKL"},
        {{"ABCDEFGHIJ", "KLMNOPQRST", "UV"}, 60, 2, "3 variables"},
        {{"ABCDEFGHIJ", "KLMNOPQRST", "UV"}, 60, 3, "ABCDEFGHIJ, \nKLMNOPQRST, \nUV"},
        {{}, 600, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildAxisTitle(c.Names, c.Height, c.MaxLines), c.Title)
            << c.Names.join(",").toStdString();
}

class ResultsLargeGraphTest : public ResultsFixture {
protected:
    // `species` variables; the first two have names that differ only by underscores.
    TTimeCourseGraphForm* ShowAll(int species) {
        bench::BuildSyntheticScheme(dataset.Scheme, species, species);
        dataset.Scheme.Layers[0]->Reactants[0]->SymbolName = "K_1_0";
        dataset.Scheme.Layers[0]->Reactants[1]->SymbolName = "K10";
        CalculateAndClose("1", 50);
        windows->ShowGraph(true);
        TTimeCourseGraphForm* graph = windows->GraphForm();
        if (!graph) return nullptr;
        graph->resize(1400, 900);
        QCoreApplication::processEvents();
        return graph;
    }
    // The list row of a variable.
    static int Row(TVariableListPanel& list, const QString& name) {
        for (int row = 0; row < list.List()->count(); ++row)
            if (list.List()->item(row)->text() == name) return row;
        return -1;
    }
};

TEST_F(ResultsLargeGraphTest, ManyVariablesGetAShortTitleAndTheListAsLegend) {
    TTimeCourseGraphForm* graph = ShowAll(150);
    ASSERT_NE(graph, nullptr);
    TExtChart* chart = graph->ActiveChart();
    EXPECT_EQ(chart->yAxis->label(), "150 variables");
    // Nothing forces the window wider than a screen.
    EXPECT_LT(graph->minimumSizeHint().width(), 1000);
    // 150 entries do not fit beside the plot: the list names them, as written.
    EXPECT_FALSE(chart->legend->visible());
    TVariableListPanel* list = graph->VariableList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->List()->count(), 150);
    const int underscored = Row(*list, "K_1_0"), plain = Row(*list, "K10"), s6 = Row(*list, "S6");
    ASSERT_GE(underscored, 0);
    ASSERT_GE(plain, 0);
    ASSERT_GE(s6, 0);
    EXPECT_EQ(list->CountLine()->text(), "150 of 150 shown");

    // The filter finds names; "None" hides what it lets through.
    list->Filter()->setText("K");
    EXPECT_FALSE(list->List()->item(underscored)->isHidden());
    EXPECT_TRUE(list->List()->item(s6)->isHidden());
    list->Filter()->clear();
    list->SetAllShown(false);
    EXPECT_EQ(windows->Preferences().TimeCourse.LeftAxisVariables.size(), 0u);
    chart = graph->ActiveChart();
    EXPECT_FALSE(graph->Series(0, 0)->visible());

    // Three lines chosen in the list: their names title the axis and the legend stands
    // beside the plot, clear of the data.
    for (int row : {underscored, plain, s6})
        list->List()->item(row)->setCheckState(Qt::Checked);
    chart = graph->ActiveChart();
    EXPECT_TRUE(graph->Series(0, underscored)->visible());
    EXPECT_FALSE(graph->Series(0, Row(*list, "S7"))->visible());
    const QStringList title = chart->yAxis->label().split(", ");
    EXPECT_EQ(title.size(), 3);
    for (const char* name : {"K_1_0", "K10", "S6"})
        EXPECT_TRUE(title.contains(name)) << chart->yAxis->label().toStdString();
    EXPECT_EQ(list->CountLine()->text(), "3 of 150 shown");
    chart->replot();
    EXPECT_TRUE(chart->legend->visible());
    EXPECT_TRUE(chart->LegendBeside());
    EXPECT_EQ(chart->legend->itemCount(), 3);
    EXPECT_FALSE(chart->axisRect()->outerRect().intersects(chart->legend->outerRect()));
    QCPAbstractLegendItem* entry = chart->legend->itemWithPlottable(graph->Series(0, underscored));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->outerRect().height() - entry->rect().height(), 3); // room for underscores

    // The choice outlives the window.
    windows->CloseAll();
    windows->ShowGraph(false);
    std::vector<std::string> left = windows->Preferences().TimeCourse.LeftAxisVariables;
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"K10", "K_1_0", "S6"}));
}

TEST_F(ResultsLargeGraphTest, VectorPicturesHaveTheBackgroundOfTheBitmaps) {
    TTimeCourseGraphForm* graph = ShowAll(4);
    ASSERT_NE(graph, nullptr);
    const QString window = graph->ActiveChart()->palette().window().color().name();
    for (const char* name : {"graph.svg", "graph.png"}) {
        ASSERT_TRUE(graph->SaveActiveChart(PathOf(name))) << name;
    }
    const std::string svg = ReadWholeFile(folder->path() / "graph.svg");
    EXPECT_NE(svg.find("fill=\"#ffffff\""), std::string::npos);
    if (window != "#ffffff") {
        EXPECT_EQ(svg.find(window.toStdString()), std::string::npos) << svg;
    }
    QImage png(PathOf("graph.png"));
    EXPECT_EQ(png.pixelColor(2, 2), QColor(Qt::white));
    // A few lines keep their names on the axis and the legend beside the plot.
    EXPECT_EQ(graph->ActiveChart()->yAxis->label().split(", ").size(), 4);
    EXPECT_TRUE(graph->ActiveChart()->LegendBeside());
}

} // namespace
} // namespace kr::test
