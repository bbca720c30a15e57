#pragma once

#include "document/OpenDocument.h"
#include "ui/common/QtInteraction.h"

namespace kr {

// The program's interaction: the questions about unsaved changes and about a file changed by
// another program offer Yes, No and Cancel; every other question Yes and Cancel.
class TShellInteraction : public QtInteraction {
public:
    using QtInteraction::QtInteraction;
    Answer ask(const std::string& message) override {
        if (message.rfind("\r\nDo you want to save changes made to ", 0) == 0 ||
            message.find(messages::ChangedOnDiskWords) != std::string::npos)
            return askYesNoCancel(message);
        return QtInteraction::ask(message);
    }
};

} // namespace kr
