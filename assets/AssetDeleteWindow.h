#pragma once

#include "assets/AssetMovementShell.h"

#include "ui_AssetDeleteWindow.h"

#include <functional>
#include <optional>

// Asks, then takes the asset out of the register (状态 2) and writes its
// 删除日志 row in one transaction. Returns without an outcome, and without
// calling done, when the user answers No; otherwise the outcome (1 deleted,
// 0 not, after its message), which done, when given, receives too.
std::optional<int> DeleteAsset(const QString& assetNumber, const QString& assetName, const QString& operatorName,
                               const QString& reason, const std::function<void(int)>& done = {});

// Deletes one asset, modally. The asset's number and name come from the
// opener's hand-over (assetNumber, assetName); the window's result is 1
// after a deletion.
class AssetDeleteWindow : public AssetSummaryWindow {
    Q_OBJECT
public:
    AssetDeleteWindow();

protected:
    void onCreate() override;

private:
    void deleteClicked();

    QString m_assetName;
    Ui::AssetDeleteWindow ui;
};
