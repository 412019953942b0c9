#pragma once

#include "masterdata/GoodsData.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_PackageEditWindow.h"

// Adds a package or changes one, with its content lines; the content goods
// come from the goods picker.
class PackageEditWindow : public WindowBase {
    Q_OBJECT
public:
    PackageEditWindow();

    const GoodsRecord& record() const { return m_record; }
    GridObject& contentGrid() { return m_grid; }

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void load();
    // True when the row was stored.
    bool save();
    bool InsertPackage();
    bool UpdatePackage();
    // The content lines, or nullopt when a quantity is not a number (said).
    std::optional<std::vector<PackageLine>> readLines();
    void addContent();
    // The picker's routine: one handed-over goods item.
    void contentPicked(const QStringList& texts);
    void removeLine();
    void clearLines();
    // 保存并添加 after a save that held: a new row of the same category.
    void startNext();

    Ui::PackageEditWindow ui;
    GoodsRecord m_record;
    GridObject m_grid;
    RecordsetObject m_lines;
};
