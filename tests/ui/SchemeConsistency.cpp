/*
 * Checks the structure of a reaction scheme and returns each fault found as one line of text. A
 * private checker first maps every reactant and reaction held by the layers to its layer index.
 * That map serves both as the set of symbols belonging to the scheme and as the lookup of their
 * layers. Run then checks layer names, symbol names, and each reactant and reaction layer by
 * layer. It keeps appending faults instead of stopping at the first one.
 */
#include "SchemeConsistency.h"

#include <algorithm>
#include <map>
#include <set>

namespace kr::testing_support {
namespace {

class TChecker {
public:
    // Records the layer index of each reactant and reaction; a symbol listed in two layers keeps
    // the later index.
    explicit TChecker(const TReactionScheme& scheme) : scheme_(scheme) {
        for (size_t i = 0; i < scheme.Layers.size(); ++i) {
            for (const auto& r : scheme.Layers[i]->Reactants)
                layerOf_[r.get()] = i;
            for (const auto& r : scheme.Layers[i]->Reactions)
                layerOf_[r.get()] = i;
        }
    }

    // Order: layer names, symbol names, then in each layer its reactants before its reactions.
    // faults_ only grows, so each checker runs once.
    std::vector<std::string> Run() {
        CheckLayerNames();
        CheckSymbolNames();
        for (size_t i = 0; i < scheme_.Layers.size(); ++i) {
            for (const auto& r : scheme_.Layers[i]->Reactants)
                CheckReactant(*r);
            for (const auto& r : scheme_.Layers[i]->Reactions)
                CheckReaction(*r, i);
        }
        return faults_;
    }

private:
    // Each fault line starts with the symbol's name and a colon.
    void Fault(const TSymbol& symbol, const std::string& what) {
        faults_.push_back(symbol.SymbolName + ": " + what);
    }
    // Only reactants and reactions held by some layer are live; equations count, because they are
    // held among the reactions.
    bool Live(const TSymbol* s) const { return layerOf_.contains(s); }

    void CheckLayerNames() {
        std::set<std::string> names;
        for (const auto& layer : scheme_.Layers) {
            // An unnamed layer gets its own fault and still takes part in the duplicate check.
            if (layer->Name.empty()) faults_.push_back("a layer without a name");
            if (!names.insert(layer->Name).second)
                faults_.push_back("two layers named " + layer->Name);
        }
    }

    // Reactants (not shortcuts) and reactions share one name space.
    void CheckSymbolNames() {
        std::set<std::string> names;
        auto note = [&](const TSymbol& s) {
            if (s.SymbolName.empty()) faults_.push_back("a " + s.SymbolType + " without a name");
            if (!names.insert(s.SymbolName).second)
                faults_.push_back("two symbols named " + s.SymbolName);
        };
        for (const auto& layer : scheme_.Layers) {
            for (const auto& r : layer->Reactants)
                if (r->symbolClass() != SymbolClass::Shortcut) note(*r);
            for (const auto& r : layer->Reactions)
                note(*r);
        }
    }

    void CheckReactant(const TReactant& r) {
        // For a shortcut, the else-if chain reports only the first problem found: a target outside
        // the scheme, a target that is itself a shortcut, or a name unlike the target's. A null
        // target passes.
        if (r.symbolClass() == SymbolClass::Shortcut) {
            const TReactant* target = static_cast<const TShortcut&>(r).Target;
            if (target && !Live(target))
                Fault(r, "shortcut target is not in the scheme");
            else if (target && target->symbolClass() == SymbolClass::Shortcut)
                Fault(r, "shortcut to a shortcut");
            else if (target && target->SymbolName != r.SymbolName)
                Fault(r, "shortcut named unlike its target " + target->SymbolName);
        }
        // Bound must be true exactly when a defining equation is set.
        if (r.Bound != (r.DefiningEquation != nullptr))
            Fault(r, "bound flag disagrees with its defining equation");
        const TMathematicalEquation* e = r.DefiningEquation;
        // Reactants without a defining equation are done here. Each later fault returns at once,
        // so an equation that is missing or not algebraic is not also reported as failing to list
        // the reactant.
        if (!e) return;
        if (!Live(e)) return Fault(r, "defining equation is not in the scheme");
        if (e->Kind != EquationKind::AlgebraicEquation)
            return Fault(r, "defined by " + e->SymbolName + ", not an algebraic equation");
        // The product itself, or (bound through a shortcut) a shortcut of the same name.
        const bool listed = std::any_of(e->Products.begin(), e->Products.end(), [&](auto* p) {
            return p == &r ||
                   (p->symbolClass() == SymbolClass::Shortcut && p->SymbolName == r.SymbolName);
        });
        if (!listed) Fault(r, "defined by " + e->SymbolName + ", which does not list it");
    }

    // Checks one member of a reaction in order: it is in the scheme, it is of the reactant family,
    // and it is on the reaction's layer. The first two stop the check, and at() cannot miss
    // because Live has already confirmed the key.
    void CheckMember(const TReaction& reaction, size_t layer, const TReactant* r,
                     const std::string& role) {
        if (!Live(r)) return Fault(reaction, role + " is not in the scheme");
        if (r->family() != SymbolFamily::Reactant)
            return Fault(reaction, role + " " + r->SymbolName + " is no reactant");
        if (layerOf_.at(r) != layer)
            Fault(reaction, role + " " + r->SymbolName + " is on another layer");
    }

    // Null and non-live pointers are skipped and left to CheckMember. Each repeat after the first
    // is a fault, so a symbol listed three times gives two faults.
    template <class T>
    void NoDuplicates(const TReaction& reaction, const std::vector<T*>& list,
                      const std::string& role) {
        std::set<const T*> seen;
        for (const T* p : list)
            if (p && Live(p) && !seen.insert(p).second)
                Fault(reaction, role + " " + p->SymbolName + " listed twice");
    }

    // Products are checked for every kind of reaction. A mass-action step then checks its
    // substrates and stops, and any other reaction class is treated as a mathematical equation.
    void CheckReaction(const TReaction& reaction, size_t layer) {
        for (const TReactant* p : reaction.Products)
            CheckMember(reaction, layer, p, "product");
        NoDuplicates(reaction, reaction.Products, "product");
        if (reaction.symbolClass() == SymbolClass::MassAction) {
            const auto& step = static_cast<const TMassAction&>(reaction);
            for (const TReactant* s : step.Substrates)
                CheckMember(reaction, layer, s, "substrate");
            NoDuplicates(reaction, step.Substrates, "substrate");
            return;
        }
        const auto& e = static_cast<const TMathematicalEquation&>(reaction);
        std::vector<const TReactant*> substrates, modifiers;
        // Empty slots are skipped, and only live symbols go into the lists used for the duplicate
        // and overlap checks.
        for (const TReactant* s : e.SubstrateSlots)
            if (s) {
                CheckMember(reaction, layer, s, "substrate slot");
                if (Live(s)) substrates.push_back(s);
            }
        for (const TModifierSlot& m : e.ModifierSlots)
            if (m.Symbol) {
                CheckMember(reaction, layer, m.Symbol, "modifier slot");
                if (Live(m.Symbol)) modifiers.push_back(m.Symbol);
            }
        // Switcher slots are checked only for membership, not for duplicates or overlap.
        for (const TSwitcherSlot& s : e.SwitcherSlots)
            if (s.Symbol) CheckMember(reaction, layer, s.Symbol, "switcher slot");
        NoDuplicates(reaction, substrates, "substrate slot");
        NoDuplicates(reaction, modifiers, "modifier slot");
        for (const TReactant* s : substrates)
            if (std::find(modifiers.begin(), modifiers.end(), s) != modifiers.end())
                Fault(reaction, s->SymbolName + " is substrate and modifier");
        // Only algebraic equations reach here: at most one product, and each live product's
        // DefiningEquation must point back to this equation, matching the check in CheckReactant.
        if (e.Kind != EquationKind::AlgebraicEquation) return;
        if (e.Products.size() > 1) Fault(reaction, "algebraic equation with several products");
        for (const TReactant* p : e.Products)
            if (Live(p) && p->DefiningEquation != &e)
                Fault(reaction, "product " + p->SymbolName + " is not bound to it");
    }

    // Held by reference, so the checker must not outlive the scheme; SchemeFaults keeps it to a
    // single call.
    const TReactionScheme& scheme_;
    std::map<const TSymbol*, size_t> layerOf_;
    std::vector<std::string> faults_;
};

} // namespace

// A new checker for each call, so no faults or layer map carry over between schemes.
std::vector<std::string> SchemeFaults(const TReactionScheme& scheme) {
    return TChecker(scheme).Run();
}

} // namespace kr::testing_support
