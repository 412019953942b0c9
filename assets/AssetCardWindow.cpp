#include "assets/AssetCardWindow.h"

WB_REGISTER_WINDOW(AssetCardWindow);

AssetCardWindow::AssetCardWindow() : WindowBase(QStringLiteral("AssetCardWindow"))
{
    setupForm(ui);
}

void AssetCardWindow::onCreate() {}

void AssetCardWindow::onFirstActivate() {}

void AssetCardWindow::onDestroy() {}
