#pragma once
// GBK, the code page of the program's own files (Client.dat content,
// config.dat, showtime.ini, Load.dat scripts). Text is Unicode inside; these
// two convert at the file boundary. Characters GBK cannot hold become "?".

#include <QByteArray>
#include <QString>

QString GbkToString(const QByteArray& bytes);
QByteArray StringToGbk(const QString& text);
