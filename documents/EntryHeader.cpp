#include "documents/EntryHeader.h"

#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "documents/StockEntryData.h"
#include "platform/runtime/WindowRuntime.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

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

QMenu* MakeReceiverMenu(QWidget* parent, QPushButton* button, QWidget* partyBox,
                        std::function<void(ReceiverKind)> pick)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("Menu"));
    QAction* staff = menu->addAction(QStringLiteral("内部人员"));
    staff->setObjectName(QStringLiteral("内部人员"));
    QAction* partner = menu->addAction(QStringLiteral("合作伙伴"));
    partner->setObjectName(QStringLiteral("合作伙伴"));
    QObject::connect(staff, &QAction::triggered, menu, [pick] { pick(ReceiverKind::Employee); });
    QObject::connect(partner, &QAction::triggered, menu, [pick] { pick(ReceiverKind::Partner); });
    QObject::connect(button, &QPushButton::clicked, menu,
                     [menu, partyBox] { menu->popup(partyBox->mapToGlobal(QPoint(0, partyBox->height()))); });
    return menu;
}
