// Pictures of the property windows for the documentation: written only when
// KR_SCREENSHOT_DIR names a folder, e.g.
//   KR_SCREENSHOT_DIR=docs/screenshots build/bin/test_ui --gtest_filter='Screenshots.*'
#include "PropertiesTestSupport.h"

#include "document/Libraries.h"
#include "platform/Folders.h"
#include "settings/Options.h"
#include "ui/dialogs/LibraryManagerDialog.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/properties/GlobalParameterPanel.h"
#include "ui/properties/PropertySheet.h"
#include "ui/properties/SymbolListDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QTabWidget>

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// Every test here is skipped unless KR_SCREENSHOT_DIR is set.
class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        QByteArray dir = qgetenv("KR_SCREENSHOT_DIR");
        // Skipping inside SetUp also skips the test body.
        if (dir.isEmpty()) GTEST_SKIP() << "KR_SCREENSHOT_DIR is not set";
        folder = QString::fromLocal8Bit(dir);
        LoadExample(scheme, "EnzymeReaction.krm");
    }
    // Waiting for the window to be exposed and running pending events lets the grab capture
    // laid-out, painted pixels. A failed ASSERT here only leaves Save.
    void Save(QWidget& widget, const QString& name) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        QCoreApplication::processEvents();
        ASSERT_TRUE(widget.grab().save(folder + "/" + name));
    }

    QString folder;
    TReactionScheme scheme;
    RecordingInteraction ui;
};

TEST_F(Screenshots, PropertySheets) {
    const std::pair<const char*, const char*> kinds[] = {{"S", "property-reactant.png"},
                                                         {"Binding", "property-mass-action.png"}};
    for (const auto& [symbol, file] : kinds) {
        // side owns the layout, sheet and panel through Qt parenting, so each pass builds and
        // destroys a fresh set.
        QWidget side;
        auto* layout = new QVBoxLayout(&side);
        auto* sheet = new TPropertySheet(scheme, ui);
        auto* panel = new TGlobalParameterPanel(scheme, ui);
        layout->addWidget(sheet, 1);
        // Stretch factors 1 and 2 give the panel twice the sheet's share of the spare height.
        layout->addWidget(panel, 2);
        sheet->ShowSymbol(FindSymbol(scheme, symbol));
        side.resize(240, 620);
        Save(side, file);
    }
    // A parameter symbol of another example, whose "Coefficient" is not shown.
    TReactionScheme other;
    LoadExample(other, "TwoLayerCompartment.krm");
    TPropertySheet sheet(other, ui);
    sheet.ShowSymbol(FindSymbol(other, "Cell"));
    sheet.resize(240, 200);
    Save(sheet, "property-compartment.png");
}

TEST_F(Screenshots, SymbolList) {
    TLibraries libraries;
    libraries.LoadStandardSymbols(fs::path(KR_SOURCE_DIR) / "resources" / "StandardSymbols.krm",
                                  ui);
    // The list covers the scheme's symbols over the standard palette types and is filled by Build
    // before the grab.
    TSymbolListDialog dialog(scheme, libraries.StandardPaletteTypes(), ui);
    dialog.Build();
    Save(dialog, "symbol-list.png");
}

TEST_F(Screenshots, OptionsAndLibraryManager) {
    TPrivateFolder temp(::testing::TempDir(), "kr-shots-");
    Folders folders;
    folders.configuration = temp.path() / "config";
    folders.documents = temp.path() / "Documents";
    fs::create_directories(folders.documents);
    // Unlike the options tests, the compiler search comes from the environment.
    TCompilerSearch search = TCompilerSearch::FromEnvironment();
    TOptions options(folders, ui, search);
    TNumericalSettings numerical;
    TOptionsDialog dialog(options, numerical, ui);
    // The second tab is selected for the picture.
    dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
    Save(dialog, "options.png");

    TLibraries libraries;
    libraries.LoadStandardSymbols(fs::path(KR_SOURCE_DIR) / "resources" / "StandardSymbols.krm",
                                  ui);
    libraries.LoadLibraries({temp.path() / "ReactionStepLibrary.krm",
                             temp.path() / "AlgebraicEquationLibrary.krm",
                             temp.path() / "EventLibrary.krm"},
                            temp.path() / "none.rtl", ui);
    TDefinitionFields fields = NewDefinitionFields(EquationKind::ReactionStep);
    fields.Name = "Hill Uptake";
    fields.DefaultSymbolName = "HU";
    fields.NumberOfSubstrates = 1;
    fields.NumberOfKineticParameters = 3;
    fields.MathematicalEquation = "Vm*SA^n/(K^n+SA^n)";
    // The three names match NumberOfKineticParameters, 3.
    libraries.StoreDefinition(fields, {"Vm", "n", "K"});
    // The second definition reuses the fields, so it keeps DefaultSymbolName "HU" and one
    // substrate, and adds one modifier.
    fields.Name = "Inhibited Uptake";
    fields.NumberOfModifiers = 1;
    fields.NumberOfKineticParameters = 3;
    fields.MathematicalEquation = "Vm*SA/(Km+SA)/(1+MA/Ki)";
    libraries.StoreDefinition(fields, {"Vm", "Km", "Ki"});
    // Time stamps are empty and Wait returns at once.
    class : public TTimeStampSource {
        std::string Now() override { return ""; }
        void Wait() override {}
    } stamps;
    TLibraryManagerDialog manager(EquationKind::ReactionStep,
                                  TDefinitionEditContext{libraries, scheme, ui, stamps, {}});
    // Selecting the first row makes the picture show a selected entry.
    manager.List()->setCurrentRow(0);
    Save(manager, "library-manager.png");
}

} // namespace
} // namespace kr::test
