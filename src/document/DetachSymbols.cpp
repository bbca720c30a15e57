/*
 * Gives every reaction of a chosen symbol type its own type name by appending a time stamp, and
 * sets the fill colour of mathematical equations according to their kind. The clock is passed in;
 * TSystemTimeStamps is the one that uses the system clock and a real wait.
 */
#include "document/DetachSymbols.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace kr {

std::string TSystemTimeStamps::Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    // Local date and time in the locale's representation. strftime returns 0 when the buffer is
    // too small, which gives an empty string.
    size_t length = std::strftime(buffer, sizeof buffer, "%x %X", &local);
    return std::string(buffer, length);
}

void TSystemTimeStamps::Wait() {
    // Stamps have a resolution of one second; waiting a little longer makes each unique.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
}

Colour UndefinedEquationColour(EquationKind kind, Colour current) {
    switch (kind) {
    case EquationKind::ReactionStep:
        return 0xA6CAF0;
    case EquationKind::AlgebraicEquation:
        return 0xFFA500;
    case EquationKind::Event:
        return 0xB886FB;
    // Kinds without a colour of their own keep the current one.
    default:
        return current;
    }
}

int DetachSymbols(const std::vector<TLayer*>& layers, const std::string& symbolType,
                  TTimeStampSource& clock) {
    int detached = 0;
    for (TLayer* layer : layers) {
        for (auto& reaction : layer->Reactions) {
            if (reaction->SymbolType != symbolType) continue;
            // Waits between stamps but not before the first one, so N matching symbols take N - 1
            // waits.
            if (detached > 0) clock.Wait();
            // Type "Enzyme" becomes "Enzyme - " followed by the stamp. Only reactions are looked
            // at; reactants of that type are left unchanged.
            reaction->SymbolType = symbolType + " - " + clock.Now();
            if (auto* equation = dynamic_cast<TMathematicalEquation*>(reaction.get()))
                equation->FillColour =
                    UndefinedEquationColour(equation->Kind, equation->FillColour);
            ++detached;
        }
    }
    return detached;
}

int DetachSymbols(TReactionScheme& scheme, const std::string& symbolType, TTimeStampSource& clock) {
    // Takes every layer of the scheme, in order.
    std::vector<TLayer*> layers;
    for (auto& layer : scheme.Layers)
        layers.push_back(layer.get());
    return DetachSymbols(layers, symbolType, clock);
}

} // namespace kr
