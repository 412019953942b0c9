/*
 * Enters custom items one at a time for the routine the opener registered through
 * TakePickerRequest. Each submission draws a fresh ZDY number and hands the number, name and
 * content to that routine. 确认 closes afterwards, and 保存并添加 empties the boxes for the next item.
 */
#include "assets/CustomItemWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Numbering.h"
#include "masterdata/PickerRequest.h"

WB_REGISTER_WINDOW(CustomItemWindow);

CustomItemWindow::CustomItemWindow() : WindowBase(QStringLiteral("CustomItemWindow"))
{
    setupForm(ui);
    TakePickerRequest(windowName(), m_item, this);
}

void CustomItemWindow::onCreate()
{
    connect(ui.Button_确认, &QPushButton::clicked, this, [this] { SubmitCustomItem(true); });
    connect(ui.Button_保存并添加, &QPushButton::clicked, this, [this] { SubmitCustomItem(false); });
    connect(ui.Button_取消, &QPushButton::clicked, this, [this] { close(); });
}

void CustomItemWindow::SubmitCustomItem(bool closeAfter)
{
    const QString name = ui.Edit_项目名称->text().trimmed();
    if (!m_item.isSet() || name.isEmpty())
        return;
    // The number is drawn only after the name check passes. If drawing fails, the reason is shown
    // and the typed item stays in the boxes.
    const Lookup<QString> number = MakeNewNumber(QStringLiteral("自定义编号"), QStringLiteral("ZDY"), 7, true,
                                                 QStringLiteral("自定数据"), true, QStringLiteral("自定编号"));
    if (!number.isFound()) {
        Runtime::instance().message(number.words(), MB_ICONWARNING);
        return;
    }
    m_item.pick({number.value(), name, ui.Edit_项目内容->toPlainText()});
    if (closeAfter) {
        close();
        return;
    }
    ui.Edit_项目名称->clear();
    ui.Edit_项目内容->clear();
}
