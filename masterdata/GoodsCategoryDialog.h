#pragma once
// What the two goods-category dialogs share: choosing the parent with the
// tree picker, the question who may see a top-level category and whom it
// is granted to, and keeping the open goods catalogue's tree in step.

#include "platform/runtime/WindowRuntime.h"

#include <QString>

class QLineEdit;
class QTreeWidgetItem;

class GoodsCategoryDialog : public WindowBase {
    Q_OBJECT
public:
    using WindowBase::WindowBase;

    // The parent's number held by the parent box ("0": top level).
    QString parentCode() const;

protected:
    // The parent box and its number.
    void setParent(QLineEdit* parentBox, const QString& code, const QString& name);
    // Opens the tree picker on the goods categories to choose the parent.
    void chooseParent(QLineEdit* parentBox);

    enum class Visibility { Everyone, CreatorOnly };
    // Asks whether everyone may see a new top-level category.
    static Visibility askVisibility();
    // Who a top-level category is granted to: everyone (empty) or the
    // current user alone.
    static QString grantee(Visibility visibility);
    // Lets the creator grant a category to chosen staff.
    static void startGrantPlugin(const QString& code, const QString& name);

    // The open goods catalogue's tree node of a category ("0": the root),
    // null when the catalogue is not open or has no such node.
    static QTreeWidgetItem* catalogueNode(const QString& code);

private:
    QLineEdit* m_parentBox = nullptr;
};
