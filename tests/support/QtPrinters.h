#pragma once
// Readable texts in GoogleTest's failure messages: a QString prints as its
// text in quotes instead of as bytes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
