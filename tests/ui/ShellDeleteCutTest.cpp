// Delete and Cut of every kind of symbol through the three ways a user has (Ctrl+Del, the
// context menu's Delete, Ctrl+X), each undone and redone, with the document checked after
// every step.
#include "ShellTestSupport.h"

#include "document/Document.h"
#include "document/LibraryValidation.h"

#include <QApplication>
#include <QMenu>

#include <set>

namespace kr {
namespace {

using testing_support::ShellFixture;

// Roles handed to ClickButton: ConnectButton is clicked on reactants and shortcuts, while
// SubstrateButton and ProductButton are clicked on steps to choose substrate slot 0 or the product
// side.
const TButtonRole ConnectButton{true, ConnectionRole::Substrate, 0};
const TButtonRole SubstrateButton{false, ConnectionRole::Substrate, 0};
const TButtonRole ProductButton{false, ConnectionRole::Product, 0};

// Ctrl+Del, the context menu's "&Delete", and Ctrl+X.
enum class Route { CtrlDel, ContextMenuDelete, CtrlX };

// Builds one scheme that holds every kind of symbol. Removes one symbol at a time by a chosen
// route. After each step it checks that no connection is left pointing at a reactant that is gone.
class ShellDeleteCutTest : public ShellFixture {
protected:
    // X, Y, Total, the mass-action step "Decay", the algebraic equation "Sum1" and the event
    // "Dose1" from the example; a standard step, a library step and a shortcut of X added by
    // hand, each step connected.
    void BuildScheme() {
        // The definition is stored before Start() builds the window, and the palette lookup below
        // asserts that "Uptake" is listed in palette 1. The list passed along names the one
        // kinetic parameter that the equation uses.
        TDefinitionFields fields = NewDefinitionFields(EquationKind::ReactionStep);
        fields.Name = "Uptake";
        fields.DefaultSymbolName = "U";
        fields.NumberOfSubstrates = 1;
        fields.NumberOfKineticParameters = 1;
        fields.MathematicalEquation = "Vm*SA";
        libraries.StoreDefinition(fields, {"Vm"});
        Start();
        // Mouse and key input in QTest reach the active window, so the form is activated and the
        // test waits for it first.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        dialogs.openFiles = {QString(KR_SOURCE_DIR) + "/examples/AlgebraicEvent.krm"};
        Trigger("OpenAction");
        // The example brings three reactions (Decay, Sum1, Dose1). The two steps placed below make
        // five.
        ASSERT_EQ(Layer().Reactions.size(), 3u);

        Place(0, "Michaelis-Menten", {560, 300});
        TPalette* library = form->Palette(1);
        const int row = library->IndexOf("Uptake");
        ASSERT_GE(row, 0);
        // A library entry is placed by hand: PlacePaletteEntry starts placement, the move brings
        // the pointer in, and the click at 760,300 puts the step down.
        form->PlacePaletteEntry(library->Entry(row));
        QTest::mouseMove(View(), {760, 300});
        QTest::mouseClick(View(), Qt::LeftButton, {}, {760, 300});
        // The shortcut needs X selected. The click at 560,120 drops it, so the reactants go from
        // three to four.
        Area().Select(Named("X"));
        Trigger("CreateShortcutAction");
        QTest::mouseClick(View(), Qt::LeftButton, {}, {560, 120});
        ASSERT_EQ(Layer().Reactants.size(), 4u);
        ASSERT_EQ(Layer().Reactions.size(), 5u);

        // Indexes follow the order of placement: the standard step first, the library step second.
        // Their names are generated, so they are read here and kept as strings for the lookups
        // later.
        TSymbol* standard = Layer().Reactions[3].get();
        TSymbol* fromLibrary = Layer().Reactions[4].get();
        standardName = standard->SymbolName;
        libraryName = fromLibrary->SymbolName;
        // Both steps are mathematical equations, so the casts hold. Kind tells the standard step
        // from the library one.
        ASSERT_EQ(static_cast<TMathematicalEquation*>(standard)->Kind,
                  EquationKind::StandardReactionStep);
        ASSERT_EQ(static_cast<TMathematicalEquation*>(fromLibrary)->Kind,
                  EquationKind::ReactionStep);
        TSymbol* shortcut = Layer().Reactants[3].get();
        // Each of the reactant X, its shortcut and Y ends up in a slot or product list. Deleting
        // any of them therefore has to clear a pointer inside a step.
        Connect(*shortcut, ConnectButton, *standard, SubstrateButton);
        Connect(*standard, ProductButton, *Named("Y"), ConnectButton);
        Connect(*Named("X"), ConnectButton, *fromLibrary, SubstrateButton);
        Connect(*fromLibrary, ProductButton, *Named("Y"), ConnectButton);
        // Confirms that the clicks landed in slot 0 and did not leave the connection pending.
        ASSERT_EQ(static_cast<TMathematicalEquation*>(standard)->SubstrateSlots[0], shortcut);
        ASSERT_EQ(static_cast<TMathematicalEquation*>(fromLibrary)->SubstrateSlots[0], Named("X"));
        ASSERT_EQ(static_cast<TReaction*>(fromLibrary)->Products,
                  std::vector<TReactant*>{static_cast<TReactant*>(Named("Y"))});
        // Ends any placement or pending connection, so that the first click of a test is an
        // ordinary selection.
        Area().LeaveModes();
    }

    // Names of the two added steps. Names, not pointers, are kept because undo brings the document
    // back and the symbols are looked up anew.
    std::string standardName, libraryName;

    // A connection is made by clicking the source button and then the target button, as a user
    // does.
    void Connect(TSymbol& from, const TButtonRole& fromRole, TSymbol& to,
                 const TButtonRole& toRole) {
        ClickButton(from, fromRole);
        ClickButton(to, toRole);
    }

    // Reactants are filtered by class, so the reactant X and its shortcut, both named X, are told
    // apart. For example, Named("X", Shortcut) skips the reactant and returns the shortcut.
    // Reactions match by name alone, whatever kind is passed. Only the current layer is searched,
    // and nullptr means no match.
    TSymbol* Named(const std::string& name, SymbolClass kind = SymbolClass::Reactant) {
        for (const auto& r : Layer().Reactants)
            if (r->SymbolName == name && r->symbolClass() == kind) return r.get();
        for (const auto& r : Layer().Reactions)
            if (r->SymbolName == name) return r.get();
        return nullptr;
    }

    // Serialized document used as a snapshot; equal text means an equal scheme.
    std::string Text() { return FormatDocument(dataset->Scheme, dataset->Numerical, ui); }

    // Every connection and shortcut target points at a reactant that is on a layer.
    void ExpectConsistent() {
        // Gathers reactants from every layer, because a shortcut or connection may point across
        // layers.
        std::set<const TReactant*> live;
        for (const auto& layer : dataset->Scheme.Layers)
            for (const auto& r : layer->Reactants)
                live.insert(r.get());
        // A null pointer stands for an empty slot and is accepted.
        auto check = [&](const TReactant* r, const std::string& owner) {
            EXPECT_TRUE(r == nullptr || live.count(r)) << "dangling connection of " << owner;
        };
        for (const auto& layer : dataset->Scheme.Layers) {
            for (const auto& r : layer->Reactants)
                if (r->symbolClass() == SymbolClass::Shortcut)
                    check(static_cast<TShortcut&>(*r).Target, r->SymbolName);
            for (const auto& reaction : layer->Reactions) {
                for (const TReactant* p : reaction->Products)
                    check(p, reaction->SymbolName);
                // Mass-action steps keep a plain substrate list. Every other reaction is treated
                // as a mathematical equation with substrate, modifier and switcher slots, and the
                // continue keeps the cast below away from mass-action steps.
                if (reaction->symbolClass() == SymbolClass::MassAction) {
                    for (const TReactant* s : static_cast<TMassAction&>(*reaction).Substrates)
                        check(s, reaction->SymbolName);
                    continue;
                }
                auto& equation = static_cast<TMathematicalEquation&>(*reaction);
                for (const TReactant* s : equation.SubstrateSlots)
                    check(s, reaction->SymbolName);
                for (const TModifierSlot& m : equation.ModifierSlots)
                    check(m.Symbol, reaction->SymbolName);
                for (const TSwitcherSlot& s : equation.SwitcherSlots)
                    check(s.Symbol, reaction->SymbolName);
            }
        }
    }

    void Remove(TSymbol& symbol, Route route) {
        // A closed context menu can leave no window active; keys reach the active one.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Gives the edit area keyboard focus, so the shortcut keys act on its selection.
        Area().setFocus();
        switch (route) {
        case Route::CtrlDel:
            // The asserted selection proves the click hit this symbol and not a neighbour before
            // the key acts on it.
            QTest::mouseClick(View(), Qt::LeftButton, {}, FaceOf(symbol));
            ASSERT_EQ(Area().SelectedSymbol(), &symbol);
            QTest::keyClick(form->windowHandle(), Qt::Key_Delete, Qt::ControlModifier);
            break;
        case Route::ContextMenuDelete: {
            QTest::mouseClick(View(), Qt::RightButton, {}, FaceOf(symbol));
            // The right click leaves the context menu open as the active popup. Its Delete entry
            // is found by its text.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* remove = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == "&Delete") remove = a;
            ASSERT_NE(remove, nullptr);
            ASSERT_TRUE(remove->isEnabled());
            // Chosen as a click on the entry does: the menu closes, the action runs.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
            break;
        }
        case Route::CtrlX:
            QTest::mouseClick(View(), Qt::LeftButton, {}, FaceOf(symbol));
            ASSERT_EQ(Area().SelectedSymbol(), &symbol);
            QTest::keyClick(form->windowHandle(), Qt::Key_X, Qt::ControlModifier);
            break;
        }
        // Lets queued work from the key or menu finish before the caller checks the document.
        QCoreApplication::processEvents();
    }
};

TEST_F(ShellDeleteCutTest, EveryKindIsRemovedUndoneAndRedoneByEveryRoute) {
    BuildScheme();
    // Every case must come back to exactly this text after undo.
    const std::string built = Text();
    struct Case {
        std::string name;
        SymbolClass kind;
    };
    // X appears twice, once as the reactant and once as its shortcut. The four mathematical
    // equations cover a standard step, a library step, an algebraic equation and an event.
    const Case cases[] = {{"X", SymbolClass::Reactant},
                          {"Y", SymbolClass::Reactant},
                          {"X", SymbolClass::Shortcut},
                          {"Decay", SymbolClass::MassAction},
                          {standardName, SymbolClass::MathematicalEquation},
                          {libraryName, SymbolClass::MathematicalEquation},
                          {"Sum1", SymbolClass::MathematicalEquation},
                          {"Dose1", SymbolClass::MathematicalEquation}};
    for (const Case& c : cases)
        for (Route route : {Route::CtrlDel, Route::ContextMenuDelete, Route::CtrlX}) {
            // The route is printed as its enum position: 0 Ctrl+Del, 1 menu Delete, 2 Ctrl+X.
            SCOPED_TRACE(c.name + " by route " + std::to_string(static_cast<int>(route)));
            // Looked up again on each round, because undo has brought the document back.
            TSymbol* symbol = Named(c.name, c.kind);
            ASSERT_NE(symbol, nullptr);
            const size_t before = dataset->Scheme.SymbolCount();
            Remove(*symbol, route);
            // Exactly one symbol fewer: removing a reactant does not take its connected steps with
            // it. On failure the last error shown is printed.
            EXPECT_EQ(dataset->Scheme.SymbolCount(), before - 1)
                << (ui.errors.empty() ? std::string() : ui.errors.back());
            EXPECT_EQ(Named(c.name, c.kind), nullptr);
            ExpectConsistent();
            const std::string removed = Text();
            EXPECT_NE(removed, built);
            // Only Cut fills the clipboard. Delete leaves Paste disabled, which holds because the
            // clipboard file of an earlier cut is removed below.
            EXPECT_EQ(Enabled("PasteAction"), route == Route::CtrlX);

            // Undo, redo and undo again must give the exact earlier texts, so the history keeps
            // both states.
            Trigger("UndoAction");
            ExpectConsistent();
            EXPECT_EQ(Text(), built);
            Trigger("RedoAction");
            ExpectConsistent();
            EXPECT_EQ(Text(), removed);
            Trigger("UndoAction");
            EXPECT_EQ(Text(), built);
            if (route == Route::CtrlX) {
                // What was cut comes back by Paste, connected to what it was connected to
                // when those came along (here: alone).
                Trigger("PasteAction");
                // Paste starts a placement, and the click at 900,500 drops the copy. The original
                // is back from undo, so the count is one above before.
                QTest::mouseClick(View(), Qt::LeftButton, {}, {900, 500});
                EXPECT_EQ(dataset->Scheme.SymbolCount(), before + 1);
                ExpectConsistent();
                Trigger("UndoAction");
                EXPECT_EQ(Text(), built);
                // Without this, the next Delete route would find Paste enabled by this cut.
                std::filesystem::remove(form->ClipboardPath());
            }
        }
}

TEST_F(ShellDeleteCutTest, ASelectionOfEveryKindGoesAtOnceAndComesBack) {
    BuildScheme();
    const std::string built = Text();
    Trigger("SelectAllAction");
    // The selection covers every symbol of the scheme, so the cut must leave zero.
    ASSERT_EQ(Area().MultipleSelection().size(), dataset->Scheme.SymbolCount());
    QTest::keyClick(View(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(dataset->Scheme.SymbolCount(), 0u);
    Trigger("UndoAction");
    ExpectConsistent();
    EXPECT_EQ(Text(), built);
    Trigger("SelectAllAction");
    QTest::keyClick(View(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dataset->Scheme.SymbolCount(), 0u);
    // Redo after undo must empty the scheme again, not restore a partial state.
    Trigger("UndoAction");
    Trigger("RedoAction");
    EXPECT_EQ(dataset->Scheme.SymbolCount(), 0u);
    Trigger("UndoAction");
    EXPECT_EQ(Text(), built);
}

} // namespace
} // namespace kr
