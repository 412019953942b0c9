#pragma once
// Opening a stored document in the review window of its kind. The kind
// arrives as the text of its number ("1" to "14") from a grid cell and is
// compared exactly. A review window exists once and keeps the document it
// was opened with: while it is open, another document of its kind is
// refused with "正在查看其它单据,请处理完后再操作!" and the open window
// comes up unchanged.

#include <QString>

// The review window of a kind text; empty for "4", "6" and any text that
// is no kind. Kind "14" (the loss report) has a view-only window.
QString ReviewWindowName(const QString& kind);

// The document lists' opener (double-click, 查看明细): kind "6" previews the
// stocktake report, kinds with a review window open it with the number
// handed over (ApprovalHandOver::documentNumber), others do nothing.
void OpenDocForAudit(const QString& kind, const QString& number);

// The to-do list's opener: kinds "1", "2", "3", "5" and "7" to "13" as
// OpenDocForAudit; any other text does nothing.
void OpenPendingDocumentOf(const QString& kind, const QString& number);
