/*
 * Gives the table's header and scroll bars one shared palette object per set of colours, so equal
 * colours reach the style as the same palette. sharedPalette looks the colours up in a bounded
 * deque kept for the whole program. GridHeaderView and GridScrollBar let the base class fill each
 * style option first and then swap its palette for the shared one. SharedPaletteTableView installs
 * these bars and that header in place of its own.
 */
#include "platform/grid/SharedPaletteTableView.h"

#include <QStyleOptionHeader>
#include <QStyleOptionSlider>

#include <deque>

namespace grid {

namespace {

// A program has a few sets of grid colours; the bound is for colours a user
// picks.
constexpr int kSharedPalettes = 32;

}  // namespace

QPalette sharedPalette(const QPalette& colours)
{
    static std::deque<QPalette> kept;  // the user interface's thread only
    // The lookup is a linear scan by colour equality, and a hit returns the kept copy, never the
    // argument.
    for (const QPalette& p : kept)
        if (p == colours)
            return p;
    // At 32 kept palettes the oldest is dropped first, so colours that come back after that get a
    // new object again.
    if (kept.size() >= kSharedPalettes)
        kept.pop_front();
    kept.push_back(colours);
    return kept.back();
}

void GridHeaderView::initStyleOption(QStyleOptionHeader* option) const
{
    // The base call sets the option's palette, so the swap has to come after it or it would be
    // overwritten.
    QHeaderView::initStyleOption(option);
    option->palette = sharedPalette(option->palette);
}

void GridScrollBar::initStyleOption(QStyleOptionSlider* option) const
{
    QScrollBar::initStyleOption(option);
    option->palette = sharedPalette(option->palette);
}

SharedPaletteTableView::SharedPaletteTableView(QWidget* parent) : QTableView(parent)
{
    // The replacement bars are connected below to the view's scrolling slots, so they drive the
    // view as its own bars did.
    setHorizontalScrollBar(new GridScrollBar(Qt::Horizontal));
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical));
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &SharedPaletteTableView::horizontalScrollbarAction);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &SharedPaletteTableView::verticalScrollbarAction);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &SharedPaletteTableView::horizontalScrollbarValueChanged);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SharedPaletteTableView::verticalScrollbarValueChanged);
    auto* header = new GridHeaderView(this);
    header->setSectionsClickable(true);
    setHorizontalHeader(header);
}

}  // namespace grid
