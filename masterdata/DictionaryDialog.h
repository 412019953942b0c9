#pragma once
// The add and edit dialogs of the base-data lists: one family of small
// dialogs, one class over one form, registered under each dialog's name.

#include "platform/runtime/WindowRuntime.h"

#include "ui_DictionaryDialog.h"

#include <functional>

// What the base-data window hands a dialog it opens.
struct DictionaryRequest {
    // The row being changed (edit dialogs): number, name, direction of a
    // stock method (1 inbound, 0 outbound).
    QString code;
    QString name;
    int direction = 0;
    // Called once the entry is stored, with what was stored.
    std::function<void(const QString& code, const QString& name, int direction)> stored;
};

// Opens the dialog of that name modally with the request; its result.
int OpenDictionaryDialog(const QString& windowName, DictionaryRequest request);

struct BaseDataKindInfo;
struct DictionaryDialogDef;

class DictionaryDialog : public WindowBase {
    Q_OBJECT
public:
    // The kind's adding dialog, or its renaming one.
    DictionaryDialog(const BaseDataKindInfo& kind, bool adding);

protected:
    void onCreate() override;

private:
    void AddDictionaryEntry();
    void AddWarehouse();
    void RenameDictionaryEntry();
    void ChangeWarehouseGrants();
    int direction() const;

    const BaseDataKindInfo& m_kind;
    const DictionaryDialogDef& m_def;
    bool m_adding;
    Ui::DictionaryDialog ui;
    DictionaryRequest m_request;
};
