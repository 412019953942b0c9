#pragma once
// The document lists: 单据查询 (every document the user may see) and 我的单据
// (the documents the user handled). One window shape serves both, each
// registered under its own name; only the user's list has the 未处理 branch,
// and only the whole list reverses and deletes.

#include "documents/DocumentKinds.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"
#include "queries/DocumentQueryData.h"

#include "ui_DocumentListWindow.h"

class QLabel;
class QMenu;

class DocumentListWindow : public WindowBase {
    Q_OBJECT
public:
    explicit DocumentListWindow(DocListMode mode);

    GridObject& grid() { return m_grid; }
    // The status bar's 金额总计 pane.
    QString totalText() const;

    // Lists the kind group of the last 查询 (processed documents) again.
    void refresh();
    // A tool-bar button by its caption.
    void toolbarClick(const QString& caption);
    // The goods of the selected documents, or of every listed one.
    void SummariseDocumentGoods(bool allRows = false);
    // A new issue document of that kind, its lines from the selected
    // documents.
    void preloadIssue(DocumentKind kind);

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void buildToolbar();
    void buildMenu();
    void buildTree();
    void treeItemChanged();
    void searchChanged(const QString& text);
    void load(const BoundQuery& query);
    void afterDataRefresh();
    void gridDoubleClick();
    void openCurrent();
    void deleteOrReverse(bool reverse);
    bool ownDocumentsOnly() const;
    QStringList documentNumbers(bool allRows) const;

    Ui::DocumentListWindow ui;
    DocListMode m_mode;
    GridObject m_grid;
    RecordsetObject m_list;
    BoundQuery m_shown;  // the query the grid shows, run again after a change
    QMenu* m_menu = nullptr;
    QLabel* m_totalPane = nullptr;
};
