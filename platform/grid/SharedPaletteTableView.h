#pragma once
// Table views whose header and scroll bars draw with shared palettes.
//
// The style keeps the pictures it draws (a header section, a scroll bar's
// arrow) under the identity of the palette it is handed, and a widget's own
// palette is a new identity for every view, so every view opened left
// pictures that no later view took again: the style's cache churned for as
// long as the program ran, and Qt's pixmap cache keeps a key for every
// picture it has held. These header and scroll bars hand the style the
// shared palette equal to their own.

#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>
#include <QTableView>

namespace grid {

// The palette object of these colours: equal colours give the same object.
QPalette sharedPalette(const QPalette& colours);

class GridHeaderView : public QHeaderView {
public:
    explicit GridHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void initStyleOption(QStyleOptionHeader* option) const override;
};

class GridScrollBar : public QScrollBar {
public:
    explicit GridScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

protected:
    void initStyleOption(QStyleOptionSlider* option) const override;
};

// A table view with such a (clickable) horizontal header and scroll bars,
// wired to the view as its own were.
class SharedPaletteTableView : public QTableView {
public:
    explicit SharedPaletteTableView(QWidget* parent);
};

}  // namespace grid
