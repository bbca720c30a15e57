/*
 * Drives the two-click connection protocol over a small open document holding two reactants, a
 * mass action and an algebraic equation. A click on a reactant and a click on a role button of a
 * reaction or equation, in either order, make a connection. A second click of the pending family
 * is ignored, and connecting a pair that is already connected removes that connection. The tests
 * also check how the pending button is marked, undo and redo of one connection, a refused
 * connection, and clearing the pending click on cancel or deletion.
 */
#include "OpenDocumentTestSupport.h"

#include "document/ConnectionProtocol.h"

#include <gtest/gtest.h>

namespace kr::test {
namespace {

using Outcome = TConnectionProtocol::Outcome;

class ConnectionProtocolTest : public testing::Test, public TOpenDocumentFixture {
protected:
    // Members are initialised in declaration order, so the four symbols exist in the fixture's
    // layer before the protocol is built on the document.
    ConnectionProtocolTest()
        : a(AddReactant(layer(), "Reactant", "A", 10, 10)),
          k(AddReactant(layer(), "Parameter", "K", 10, 100)),
          step(AddMassAction(layer(), "Step", 100, 10, "1")),
          rule(AddEquation(layer(), "Rule", "Algebraic Equation", "R", 200, 10, "SA*2", {}, 1, 1)),
          protocol(document) {}

    TReactant& a;
    TReactant& k;
    TMassAction& step;
    TMathematicalEquation& rule;
    TConnectionProtocol protocol;
};

TEST_F(ConnectionProtocolTest, TheSecondClickOfTheOtherFamilyConnects) {
    EXPECT_EQ(protocol.PressReactant(a), Outcome::Pending);
    EXPECT_TRUE(protocol.Marked(a));
    EXPECT_EQ(protocol.PendingSymbol(), &a);
    // Buttons of the pending family are ignored and the mark stays.
    EXPECT_EQ(protocol.PressReactant(k), Outcome::Ignored);
    EXPECT_TRUE(protocol.Marked(a));
    EXPECT_FALSE(protocol.Marked(k));

    EXPECT_EQ(protocol.PressRole(step, ConnectionRole::Substrate), Outcome::Connected);
    EXPECT_EQ(step.Substrates, std::vector<TReactant*>{&a});
    EXPECT_FALSE(protocol.IsPending());
    EXPECT_FALSE(protocol.Marked(a));
    EXPECT_TRUE(document.Modified());

    // The other order: role first, then the reactant; a second connection disconnects.
    EXPECT_EQ(protocol.PressRole(step, ConnectionRole::Substrate, 3), Outcome::Pending);
    EXPECT_TRUE(protocol.Marked(step, ConnectionRole::Substrate));
    EXPECT_FALSE(protocol.Marked(step, ConnectionRole::Product));
    EXPECT_EQ(protocol.PressRole(rule, ConnectionRole::Product), Outcome::Ignored);
    // A is already a substrate of Step, so this second connection takes it away again.
    EXPECT_EQ(protocol.PressReactant(a), Outcome::Connected);
    EXPECT_TRUE(step.Substrates.empty());

    // A modifier slot of an equation is marked by its slot.
    EXPECT_EQ(protocol.PressRole(rule, ConnectionRole::Modifier, 0), Outcome::Pending);
    EXPECT_TRUE(protocol.Marked(rule, ConnectionRole::Modifier, 0));
    EXPECT_FALSE(protocol.Marked(rule, ConnectionRole::Substrate, 0));
    // K goes into modifier slot 0 of the equation, not into a list.
    EXPECT_EQ(protocol.PressReactant(k), Outcome::Connected);
    EXPECT_EQ(rule.ModifierSlots[0].Symbol, &k);
}

TEST_F(ConnectionProtocolTest, EveryConnectionIsOneUndoStep) {
    protocol.PressReactant(a);
    protocol.PressRole(rule, ConnectionRole::Product);
    ASSERT_EQ(rule.Products, std::vector<TReactant*>{&a});
    // Connecting A as a product of the equation also sets its Bound flag, which undo must clear
    // again.
    EXPECT_TRUE(a.Bound);
    ASSERT_TRUE(document.Undo(View()));
    // The restored layer holds new symbols: look them up by name.
    auto& restoredRule = static_cast<TMathematicalEquation&>(Named(scheme, "R"));
    auto& restoredA = static_cast<TReactant&>(Named(scheme, "A"));
    EXPECT_TRUE(restoredRule.Products.empty());
    EXPECT_FALSE(restoredA.Bound);
    ASSERT_TRUE(document.Redo());
    auto& again = static_cast<TMathematicalEquation&>(Named(scheme, "R"));
    ASSERT_EQ(again.Products.size(), 1u);
    EXPECT_EQ(again.Products[0]->SymbolName, "A");
    EXPECT_TRUE(again.Products[0]->Bound);
    // After redo the rebuilt A is bound again and its ReactantType reads Pool.
    EXPECT_EQ(again.Products[0]->ReactantType, "Pool");
}

TEST_F(ConnectionProtocolTest, ARefusedConnectionChangesNothing) {
    protocol.PressReactant(k);
    // K was added as a Parameter, and the protocol refuses it as a product of Step. No undo step,
    // no modified flag and no message follow, and the pending click is cleared.
    EXPECT_EQ(protocol.PressRole(step, ConnectionRole::Product), Outcome::Refused);
    EXPECT_FALSE(protocol.IsPending());
    EXPECT_TRUE(step.Products.empty());
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(document.Modified());
    EXPECT_TRUE(ui.errors.empty() && ui.informations.empty());
}

TEST_F(ConnectionProtocolTest, CancellingAndDeletingClearThePendingClick) {
    protocol.PressRole(step, ConnectionRole::Product);
    protocol.Cancel();
    EXPECT_FALSE(protocol.IsPending());
    EXPECT_FALSE(protocol.Marked(step, ConnectionRole::Product));

    protocol.PressReactant(a);
    // Deleting a symbol other than the pending one leaves the pending click in place.
    protocol.SymbolDeleted(k); // another symbol: still pending
    EXPECT_TRUE(protocol.ReactantPending());
    protocol.SymbolDeleted(a);
    EXPECT_FALSE(protocol.IsPending());
    // Deleting the pending reactant cleared it, so this role press starts a new pending click.
    EXPECT_EQ(protocol.PressRole(step, ConnectionRole::Substrate), Outcome::Pending);
}

} // namespace
} // namespace kr::test
