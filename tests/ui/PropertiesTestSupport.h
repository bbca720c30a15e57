#pragma once

#include "document/Document.h"
#include "model/ReactionScheme.h"
#include "platform/Interaction.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace kr::test {

// Reads one of the project's example documents into `scheme`.
inline void LoadExample(TReactionScheme& scheme, const std::string& name) {
    RecordingInteraction ui;
    TDocumentContext context{ui};
    TDocumentReadResult result =
        ReadDocument(scheme, std::filesystem::path(KR_SOURCE_DIR) / "examples" / name, context);
    ASSERT_TRUE(result.Ok) << result.Cause;
}

inline TSymbol* FindSymbol(const TReactionScheme& scheme, const std::string& name) {
    for (const auto& layer : scheme.Layers) {
        for (const auto& r : layer->Reactants)
            if (r->SymbolName == name && r->symbolClass() != SymbolClass::Shortcut) return r.get();
        for (const auto& r : layer->Reactions)
            if (r->SymbolName == name) return r.get();
    }
    return nullptr;
}

// The line editor open in a grid, or null.
inline QLineEdit* OpenLineEditor(QTableWidget& grid) {
    // Closed editors are deleted later; let them go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return grid.viewport()->findChild<QLineEdit*>();
}

// The editor a refused value reopens once the grid has closed the old one.
inline QLineEdit* ReopenedEditor(QTableWidget& grid) {
    QLineEdit* editor = nullptr;
    (void)QTest::qWaitFor([&] { return (editor = OpenLineEditor(grid)) != nullptr; }, 1000);
    return editor;
}

// Opens the editor of a cell with a double click, as a user does.
inline QLineEdit* DoubleClickCell(QTableWidget& grid, int row, int column) {
    QRect cell = grid.visualItemRect(grid.item(row, column));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    return OpenLineEditor(grid);
}

// Replaces the text of the open editor by typing and ends the edit with Enter.
inline void TypeAndEnter(QLineEdit& editor, const QString& text) {
    editor.selectAll();
    QTest::keyClick(&editor, Qt::Key_Delete);
    QTest::keyClicks(&editor, text);
    QTest::keyClick(&editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace kr::test
