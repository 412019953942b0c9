#pragma once
// The boxes of the asset windows that show a master record keep its number
// (编号) in their "tag" and its name as their text; the windows read the
// asset back out of them.

#include <QLineEdit>
#include <QString>
#include <QVariant>
#include <QWidget>

inline QString ControlTag(const QWidget* control)
{
    return control->property("tag").toString();
}

inline void SetControlTag(QWidget* control, const QString& tag)
{
    control->setProperty("tag", tag);
}

// A box's tag and text at once; nothing without a box.
inline void SetBoxValue(QLineEdit* box, const QString& tag, const QString& text)
{
    if (!box)
        return;
    SetControlTag(box, tag);
    box->setText(text);
}
