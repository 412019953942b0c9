/*
 * Fills an entry window's header as it opens and sets up its warehouse combo, receiver menu and
 * the one extra field a kind shows. StartEntryHeader sets the date, handler and a number drawn for
 * the kind, and returns false when no number came, so the window can refuse to save. The other
 * functions each work on the widgets passed to them and share no state.
 */
#include "documents/EntryHeader.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "documents/StockEntryData.h"
#include "platform/runtime/WindowRuntime.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

bool StartEntryHeader(DocumentKind kind, QDateTimeEdit* date, QLineEdit* number, QLineEdit* handler,
                      bool rememberedDate)
{
    Runtime& rt = Runtime::instance();
    // Today goes in first, so the field holds a date even when rememberedDate is false;
    // LoadLastDocDate may then replace it.
    date->setDate(rt.today());
    if (rememberedDate)
        LoadLastDocDate(date);
    handler->setText(gCurrentUser.Employee.name);
    // The number is drawn for the runtime's today, not for the date now in the field.
    const Lookup<QString> drawn = DrawDocumentNumber(kind, rt.today());
    if (drawn.isFound()) {
        number->setText(drawn.value());
        return true;
    }
    // The drawing's own words follow the prefix; the number field keeps whatever it held.
    rt.message(QStringLiteral("生成单据编号出错：") + drawn.words(), MB_ICONWARNING);
    return false;
}

bool FillGrantedWarehouses(QComboBox* combo)
{
    // The query is bound to the user's employee code, so the combo lists only that employee's
    // granted warehouses.
    const BoundQuery warehouses = VisibleWarehousesQuery(gCurrentUser.Employee.code);
    return FillComboFromTable(combo, warehouses.sql, true, warehouses.values);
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
    // Both actions are connected with the menu as context, so the connections end when the menu is
    // destroyed.
    QObject::connect(staff, &QAction::triggered, menu, [pick] { pick(ReceiverKind::Employee); });
    QObject::connect(partner, &QAction::triggered, menu, [pick] { pick(ReceiverKind::Partner); });
    QObject::connect(button, &QPushButton::clicked, menu,
                     [menu, partyBox] { menu->popup(partyBox->mapToGlobal(QPoint(0, partyBox->height()))); });
    return menu;
}

void SetHeaderExtra(const DocumentKindInfo& info, QLabel* label, QWidget* method, QWidget* sourceDocument,
                    QWidget* productionDate)
{
    QWidget* shown = nullptr;
    switch (info.extra) {
    case HeaderExtra::Method:
        shown = method;
        label->setText(QStringLiteral("方  式："));
        break;
    case HeaderExtra::SourceDocument:
        shown = sourceDocument;
        label->setText(QStringLiteral("原单号："));
        break;
    case HeaderExtra::ProductionDate:
        shown = productionDate;
        label->setText(QStringLiteral("生产日期："));
        break;
    case HeaderExtra::None:
        break;
    }
    // At most one of the three widgets stays visible; with HeaderExtra::None all three are hidden,
    // and so is the label.
    for (QWidget* w : {method, sourceDocument, productionDate})
        w->setVisible(w == shown);
    label->setVisible(shown != nullptr);
}
