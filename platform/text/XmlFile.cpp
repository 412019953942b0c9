#include "platform/text/XmlFile.h"

#include "platform/text/FileReader.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Gbk.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCodec>
#include <QXmlStreamReader>

namespace {

// The encoding named by the XML declaration at the start of the bytes, or
// an empty text when there is none.
QByteArray declaredEncoding(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression re(
        QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const auto m = re.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

QString decodeXmlBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QTextCodec* utf16 = QTextCodec::codecForName("UTF-16");
        return utf16->toUnicode(bytes);
    }
    const QByteArray name = declaredEncoding(bytes);
    if (!name.isEmpty()) {
        const QByteArray upper = name.toUpper();
        // The GB family is read as GBK; GB2312 files are GBK files.
        if (upper == "GBK" || upper == "GB2312" || upper == "CP936" || upper == "GB_2312-80")
            return GbkToString(bytes);
        if (QTextCodec* codec = QTextCodec::codecForName(name))
            return codec->toUnicode(bytes);
        return GbkToString(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return GbkToString(bytes);
}

// True when no element of the text lies deeper than the limit. The stream
// reader walks the text without recursion, so any depth is safe here.
bool withinDepthLimit(const QString& text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kXmlDepthLimit)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return true;  // a text that is not XML is refused by the parser
}

} // namespace

QString DecodeXmlBytes(const QByteArray& bytes)
{
    return decodeXmlBytes(bytes);
}

bool LoadXmlFile(const QString& path, QDomDocument& doc, qint64 maxBytes)
{
    doc = QDomDocument();
    QByteArray bytes;
    if (ReadFileWithin(path, maxBytes, &bytes) != FileReadResult::Read)
        return false;
    return ParseXmlBytes(bytes, doc);
}

bool ParseXmlBytes(const QByteArray& bytes, QDomDocument& doc)
{
    doc = QDomDocument();
    // Handed over as text, the declaration's encoding is not looked at
    // again by the parser.
    const QString text = decodeXmlBytes(bytes);
    if (!withinDepthLimit(text))
        return false;
    QDomDocument parsed;
    if (!parsed.setContent(text))
        return false;
    doc = parsed;
    return true;
}

QByteArray XmlFileBytes(const QDomDocument& doc)
{
    // The document's own declaration (if it was read with one) gives way to
    // ours; the DOM writer cannot write GBK itself.
    QDomDocument copy = doc.cloneNode(true).toDocument();
    for (QDomNode n = copy.firstChild(); !n.isNull();) {
        const QDomNode next = n.nextSibling();
        if (n.isProcessingInstruction() && n.toProcessingInstruction().target() == QLatin1String("xml"))
            copy.removeChild(n);
        n = next;
    }
    return StringToGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n") + copy.toString(2));
}

bool SaveXmlFile(const QString& path, const QDomDocument& doc, QString* error)
{
    return WriteFileWhole(path, XmlFileBytes(doc), error);
}

QDomElement XmlChildAt(const QDomElement& parent, const QString& step)
{
    if (parent.isNull())
        return {};
    if (step.startsWith(QLatin1Char('@'))) {
        bool ok = false;
        const int n = step.mid(1).toInt(&ok);
        if (!ok || n < 1)
            return {};
        int i = 0;
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (++i == n)
                return e;
        return {};
    }
    return parent.firstChildElement(step);
}

QDomElement XmlElementAt(const QDomDocument& doc, const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.isEmpty())
        return {};
    const QDomElement root = doc.documentElement();
    if (root.isNull())
        return {};
    const QString& first = parts.first();
    if (first != QLatin1String("@1") && first != root.tagName())
        return {};
    QDomElement e = root;
    for (qsizetype i = 1; i < parts.size() && !e.isNull(); ++i)
        e = XmlChildAt(e, parts[i]);
    return e;
}

void SetXmlElementText(QDomElement& element, const QString& text)
{
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}
