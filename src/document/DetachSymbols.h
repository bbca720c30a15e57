#pragma once

#include "model/ReactionScheme.h"

#include <string>
#include <vector>

namespace kr {

// Time stamps for detached symbol types.
class TTimeStampSource {
public:
    virtual ~TTimeStampSource() = default;
    // The current date and time as the user reads them: short date, a blank, long time.
    virtual std::string Now() = 0;
    // Waits long enough for the next stamp to differ from the previous one.
    virtual void Wait() = 0;
};

// The clock of the system in the user's regional format.
class TSystemTimeStamps : public TTimeStampSource {
public:
    std::string Now() override;
    void Wait() override;
};

// Fill colour of an equation-defined symbol whose type no library defines any more.
Colour UndefinedEquationColour(EquationKind kind, Colour current);

// Gives every reaction-family symbol of `symbolType` on `layers`, in list order, a type
// of its own: symbolType + " - " + time stamp. Its definition stays with the symbol but
// no longer matches a library entry. Returns how many symbols were detached.
int DetachSymbols(const std::vector<TLayer*>& layers, const std::string& symbolType,
                  TTimeStampSource& clock);
int DetachSymbols(TReactionScheme& scheme, const std::string& symbolType, TTimeStampSource& clock);

} // namespace kr
