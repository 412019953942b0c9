/*
 * Makes a frameless, always-on-top tool window and centres it on the primary screen's free area
 * when it is created.
 */
#include "system/PleaseWaitWindow.h"

#include <QGuiApplication>
#include <QScreen>

WB_REGISTER_WINDOW(PleaseWaitWindow);

PleaseWaitWindow::PleaseWaitWindow() : WindowBase(QStringLiteral("PleaseWaitWindow"))
{
    setupForm(ui);
}

void PleaseWaitWindow::onCreate()
{
    QWidget* f = form();
    f->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // With no primary screen, the window keeps its place.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect place = f->geometry();
        place.moveCenter(screen->availableGeometry().center());
        f->move(place.topLeft());
    }
}
