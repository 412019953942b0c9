#pragma once
// The program's XML files (config.dat, Load.dat, the update list): reading,
// writing as GBK, and finding elements by node path.

#include <QDomDocument>
#include <QDomElement>
#include <QString>

// Loads an XML file into doc. The bytes are decoded by their byte-order
// mark or their encoding declaration (GBK and its relatives, UTF-8, ...);
// without either they are taken as UTF-8 when they are valid UTF-8 and as
// GBK otherwise. False (doc left empty) when the file is missing,
// unreadable, longer than maxBytes (not read at all: platform/text/
// FileReader.h), not well-formed XML, or nested deeper than kXmlDepthLimit
// elements (no file of the program comes near it; a deeper one is damaged,
// and writing it back would cost a stack and a file of quadratic size).
inline constexpr qint64 kXmlFileMaxBytes = 16 * 1024 * 1024;
bool LoadXmlFile(const QString& path, QDomDocument& doc, qint64 maxBytes = kXmlFileMaxBytes);
inline constexpr int kXmlDepthLimit = 64;
// The same for bytes already read.
bool ParseXmlBytes(const QByteArray& bytes, QDomDocument& doc);

// The text of an XML file's bytes, decoded as LoadXmlFile decodes them, for
// a reader that walks the text without building a document.
QString DecodeXmlBytes(const QByteArray& bytes);

// Writes doc to path as GBK text with the declaration
// <?xml version="1.0" encoding="GBK"?>, replacing the file as a whole
// (platform/text/FileWriter.h). False, with the reason in *error, when it
// cannot be written; the old file then stays as it was.
bool SaveXmlFile(const QString& path, const QDomDocument& doc, QString* error = nullptr);
// The bytes SaveXmlFile writes for doc.
QByteArray XmlFileBytes(const QDomDocument& doc);

// The element at a node path: element names joined by "/", the first naming
// the root element. A step "@N" stands for the N-th child element (counted
// from 1, any name), so "@1" is the root, "@1/User" the root's first User
// child and "@1/User/@2" the second child of that. A name step takes the
// first child element of that name. Null when any step is missing.
QDomElement XmlElementAt(const QDomDocument& doc, const QString& path);

// One step of such a path below parent (a name or "@N"); null when missing.
QDomElement XmlChildAt(const QDomElement& parent, const QString& step);

// Replaces everything inside element by the text.
void SetXmlElementText(QDomElement& element, const QString& text);
