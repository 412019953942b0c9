#pragma once
// The header fields that every entry window fills as it opens, and its
// warehouse list.

#include "documents/DocumentKinds.h"

#include <QString>

#include <functional>

class QComboBox;
class QMenu;
class QPushButton;
class QWidget;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

// The header of a new document: today's date, or (with rememberedDate) the
// last document date when it was remembered today; the number drawn for the
// kind; the user's name as handler. False when no number could be drawn
// (that was shown): the window then cannot save.
bool StartEntryHeader(DocumentKind kind, QDateTimeEdit* date, QLineEdit* number, QLineEdit* handler,
                      bool rememberedDate = true);

// The warehouses the current user may see into the combo (their 编号 as
// item data; the only one is chosen); false after the query's error was
// shown.
bool FillGrantedWarehouses(QComboBox* combo);

// The receiver menu behind a "choose the receiver" button: 内部人员 and
// 合作伙伴, popped up below the party box; choosing one calls pick with the
// kind of party to choose among. The menu belongs to parent.
QMenu* MakeReceiverMenu(QWidget* parent, QPushButton* button, QWidget* partyBox,
                        std::function<void(ReceiverKind)> pick);

// The field a kind's header shows beside Label_附加 (HeaderExtra): shows
// that one of the three with its caption and hides the others; the label
// hides when the kind shows none.
void SetHeaderExtra(const DocumentKindInfo& info, QLabel* label, QWidget* method, QWidget* sourceDocument,
                    QWidget* productionDate);
