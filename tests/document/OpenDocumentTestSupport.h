#pragma once
// A small editor around TOpenDocument for the undo, document and connection tests.

#include "DocumentTestSupport.h"

#include "document/OpenDocument.h"

#include <deque>
#include <memory>

namespace kr::test {

// Answers questions from a script (then with the fallback) and keeps every message.
class TScriptedInteraction : public RecordingInteraction {
public:
    explicit TScriptedInteraction(Answer fallback = Answer::Yes) : RecordingInteraction(fallback) {}
    Answer ask(const std::string& message) override {
        Answer fallback = RecordingInteraction::ask(message);
        if (script.empty()) return fallback;
        Answer answer = script.front();
        script.pop_front();
        return answer;
    }
    std::deque<Answer> script;
};

class TOpenDocumentFixture {
public:
    TOpenDocumentFixture() : document(scheme, numerical, folder / "", ui) {
        document.New();
        auto reactant = CreateSymbolOfType("Reactant");
        reactant->SymbolName = "X";
        reactant->LocalParameters = {{"Concentration", "0.5", false}, {"Coefficient", "1", false}};
        template_ = std::move(reactant);
    }

    TLayer& layer(size_t index = 0) { return *scheme.Layers.at(index); }
    // Places a reactant the way the editor does: a snapshot first, then the symbol.
    TSymbol& Place(int x, int y, size_t layerIndex = 0) {
        document.TakeSnapshot(View(layerIndex));
        return scheme.CreateSymbol(layer(layerIndex), *template_, x, y);
    }
    TEditorView View(size_t layerIndex = 0, std::vector<TSymbol*> selection = {}) {
        TEditorView view;
        view.ActivePage = static_cast<int>(layerIndex);
        view.Selection = std::move(selection);
        return view;
    }
    std::vector<std::string> Names(size_t layerIndex = 0) {
        std::vector<std::string> names;
        for (auto& reactant : layer(layerIndex).Reactants)
            names.push_back(reactant->SymbolName);
        for (auto& reaction : layer(layerIndex).Reactions)
            names.push_back(reaction->SymbolName);
        return names;
    }

    TTempFolder folder;
    TScriptedInteraction ui;
    TReactionScheme scheme;
    TNumericalSettings numerical;
    TOpenDocument document;

private:
    std::unique_ptr<TSymbol> template_;
};

} // namespace kr::test
