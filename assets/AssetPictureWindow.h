#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_AssetPictureWindow.h"

#include <functional>

// Adds or replaces one picture of the asset card: reads the chosen file,
// stores it as JPEG and hands it with its description to the card. Opened
// by OpenAssetPictureWindow (hand-over pictureMode: 1 add, 0 replace;
// pictureDescription: the description it starts with).
class AssetPictureWindow : public WindowBase {
    Q_OBJECT
public:
    AssetPictureWindow();

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void choosePicture();
    void confirm();

    int m_mode = 0;
    std::function<void(const QByteArray&, const QString&)> m_store;

    Ui::AssetPictureWindow ui;
};
