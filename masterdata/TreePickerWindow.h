#pragma once

#include "core/widgets/ButtonPainter.h"
#include "masterdata/Pickers.h"
#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_TreePickerWindow.h"

// A small window that shows goods categories or the organisation as a tree
// and hands the choice back.
class TreePickerWindow : public WindowBase {
    Q_OBJECT
public:
    TreePickerWindow();

    int mode() const { return m_mode; }
    bool picking() const { return m_context.isSet(); }

    // The numbers and names of the ticked nodes, the root left out.
    QPair<QString, QString> ReturnTreeChoice() const;

protected:
    void onCreate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTree();
    void itemPicked(QTreeWidgetItem* item);
    void confirm();
    void checkChanged(QTreeWidgetItem* item);
    // The number and name a node hands; the root and the group of rows
    // without a parent hand "0".
    QPair<QString, QString> choiceOf(const QTreeWidgetItem* item, const QString& rootName) const;

    Ui::TreePickerWindow ui;
    PickerContext m_context;
    ButtonPainter m_painter;
    int m_mode = 0;
    bool m_single = false;
    bool m_propagating = false;
};
