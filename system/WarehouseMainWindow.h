#pragma once

#include "core/widgets/ButtonPainter.h"
#include "core/widgets/MainGroupBar.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_WarehouseMainWindow.h"

#include <QImage>

class QMenu;

// The main window of the warehouse edition: a launcher. Six label buttons
// pop up the menus, the group bar on the left selects a page of picture
// buttons, and every menu item and button opens a window by name, starts a
// plug-in, an outside program or an administrative routine.
class WarehouseMainWindow : public WindowBase {
    Q_OBJECT
public:
    WarehouseMainWindow();

    // The pop-up menu of that name (Menu_系统管理, Menu_入库报表, ...), or null.
    QMenu* menu(const QString& name) const;

protected:
    void onCreate() override;
    void onFirstActivate() override;
    bool onMayClose() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void addFlowItems(QMenu* menu);
    void paintPageButtons();
    void setUpGroupBar();
    void onGroupBarPress(int x, int y);
    void popUp(QPushButton* button, QMenu* menu);
    void layOut();
    void paintPageBackground();

    Ui::WarehouseMainWindow ui;
    MainGroupBar m_groupBar;
    ButtonPainter m_buttonPainter;
    QImage m_backgroundStrip;
};

// The may-close question of the warehouse edition: on Yes the exit is
// logged and the program ends (true: the window may close).
bool ConfirmWarehouseExit();
// Menu 系统管理 > 重新登录: logged, a new copy starts, this one ends.
void Relogin();
