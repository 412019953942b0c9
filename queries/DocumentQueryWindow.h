#pragma once
// 单据查询: the kind group, warehouse and date range of a document list. The
// hand-over's query mode says which list it serves: 1 every document
// (DocumentListWindow), 2 the user's own (MyDocumentsWindow).

#include "platform/runtime/WindowRuntime.h"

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
    int m_mode = 1;
};
