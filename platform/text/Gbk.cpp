/*
 * Converts between GBK bytes and Unicode strings through one shared codec.
 */
#include "platform/text/Gbk.h"

#include <QTextCodec>

namespace {
QTextCodec* gbkCodec()
{
    // Looked up once, on first use; without GBK the program stops there.
    static QTextCodec* const codec = [] {
        QTextCodec* c = QTextCodec::codecForName("GBK");
        if (!c)
            qFatal("The GBK text converter is not available");
        return c;
    }();
    return codec;
}
}

QString GbkToString(const QByteArray& bytes)
{
    return gbkCodec()->toUnicode(bytes);
}

QByteArray StringToGbk(const QString& text)
{
    return gbkCodec()->fromUnicode(text);
}
