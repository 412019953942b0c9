#pragma once
// A style that records the palette identities header sections and scroll
// bars are drawn with (the style keeps the pictures it draws under that
// identity) and the header sections' colours, then draws as Fusion.

#include <QHeaderView>
#include <QPalette>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTableView>

class PaletteRecorder : public QProxyStyle {
public:
    PaletteRecorder() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_HeaderSection) {
            headers.insert(option->palette.cacheKey());
            headerButtons.insert(option->palette.color(QPalette::Button).rgb());
            headerWindows.insert(option->palette.color(QPalette::Window).rgb());
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_ScrollBar)
            scrollBars.insert(option->palette.cacheKey());
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable QSet<qint64> headers;
    mutable QSet<QRgb> headerButtons;
    mutable QSet<QRgb> headerWindows;
    mutable QSet<qint64> scrollBars;
};

// Paints a view's header and scroll bars twice through the recorder.
inline void PaintChrome(QTableView* v, PaletteRecorder& recorder)
{
    QList<QWidget*> chrome{v->horizontalHeader(), v->verticalScrollBar(), v->horizontalScrollBar()};
    for (QWidget* w : chrome)
        w->setStyle(&recorder);
    for (int i = 0; i < 2; ++i)
        for (QWidget* w : chrome)
            if (w->isVisible())
                w->grab();
    for (QWidget* w : chrome)
        w->setStyle(nullptr);
}
