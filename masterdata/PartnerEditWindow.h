#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_PartnerEditWindow.h"

// Opens the partner editor without waiting on the partner of that number,
// or on a new partner when it is empty. The window, or null.
WindowBase* OpenPartnerEditor(const QString& code);

// Adds or changes one partner.
class PartnerEditWindow : public WindowBase {
    Q_OBJECT
public:
    PartnerEditWindow();

    // The partner being changed; empty while a new one is being added.
    QString editedCode() const { return m_code; }

protected:
    void onCreate() override;

private:
    bool save();
    bool InsertPartner();
    bool UpdatePartner(const QString& code);
    void saveAndAddAnother();
    void reloadPartnerList();

    Ui::PartnerEditWindow ui;
    QString m_code;
};
