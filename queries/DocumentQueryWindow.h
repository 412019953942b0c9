#pragma once
// 单据查询: the kind group, warehouse and date range of a document list. The
// hand-over's query mode (a DocListMode) says which list it serves: every
// document (DocumentListWindow) or the user's own (MyDocumentsWindow).

#include "platform/runtime/WindowRuntime.h"
#include "queries/DocumentQueryData.h"

#include "ui_DocumentQueryWindow.h"

class DocumentQueryWindow : public WindowBase {
    Q_OBJECT
public:
    DocumentQueryWindow();

protected:
    void onCreate() override;

private:
    void runQuery();

    Ui::DocumentQueryWindow ui;
    DocListMode m_mode = DocListMode::All;
};
