#include "documents/EntryHeader.h"

#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "documents/StockEntryData.h"
#include "platform/runtime/WindowRuntime.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

bool StartEntryHeader(DocumentKind kind, QDateTimeEdit* date, QLineEdit* number, QLineEdit* handler,
                      bool rememberedDate)
{
    Runtime& rt = Runtime::instance();
    date->setDate(rt.today());
    if (rememberedDate)
        LoadLastDocDate(date);
    handler->setText(gCurrentUser.Employee.name);
    if (const std::optional<QString> drawn = DrawDocumentNumber(kind, rt.today())) {
        number->setText(*drawn);
        return true;
    }
    rt.message(QStringLiteral("生成单据编号出错：") + gConnection.firstErrorText(), MB_ICONWARNING);
    return false;
}

bool FillGrantedWarehouses(QComboBox* combo)
{
    return FillComboFromTable(combo, GrantedWarehousesSql(), true, {gCurrentUser.Employee.code});
}
