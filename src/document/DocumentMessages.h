/*
 * Fixed failure texts that the document and layer readers and writers pass to Interaction::error.
 * Each starts with "\r\n", and the document-level and autosave texts also end with a tab.
 */
#pragma once

namespace kr::messages {

// The texts a user sees when a document operation fails.
inline constexpr const char* LoadDocumentFailed =
    "\r\nFile I/O Error in LoadReactionSchemeDocument.\t";
inline constexpr const char* SaveDocumentFailed =
    "\r\nFile I/O Error in SaveReactionSchemeDocument.\t";
inline constexpr const char* MergeDocumentFailed =
    "\r\nFile I/O Error in MergeReactionSchemeDocument.\t";
// The layer-level texts have no trailing tab; ReadDocumentText builds its warning message with the
// same "\r\n" and tab layout.
inline constexpr const char* LoadLayerFailed = "\r\nFile I/O Error in LoadEditArea.";
inline constexpr const char* MergeLayerFailed = "\r\nFile I/O Error in MergeEditArea.";
inline constexpr const char* SaveLayerFailed = "\r\nFile I/O Error in SaveEditArea.";
inline constexpr const char* AutosaveFailed = "\r\nFile I/O Error in AutoSave.\t";
inline constexpr const char* SaveClipboardFailed = "\r\nFile I/O Error in SaveClipboard.";
inline constexpr const char* PasteFailed = "\r\nFile I/O Error.";
inline constexpr const char* NotADocument = "\r\nThis document is not a WinKINO-RAX document.\t";

} // namespace kr::messages
