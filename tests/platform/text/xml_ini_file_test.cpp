/*
 * Checks the text-file layer against files written into a throwaway program home. It covers GBK
 * conversion in both directions, XML loading of declared and undeclared input, saving with a
 * single GBK declaration, element paths, and INI reads and single-key writes. ScopedProgramHome
 * supplies the folder: write lays down raw bytes and path names them, so each case writes its
 * bytes first and then calls the loader on that path. Size and nesting limits are probed at the
 * bound and one past it, where a refused file leaves the document without a root or the INI value
 * at its default.
 */
#include "platform/text/Gbk.h"
#include "platform/text/IniFile.h"
#include "platform/text/XmlFile.h"

#include "support/TextTestSupport.h"

#include <gtest/gtest.h>

TEST(Gbk, RoundTripAndBytes)
{
    EXPECT_EQ(StringToGbk(QStringLiteral("中国")), QByteArray("\xD6\xD0\xB9\xFA"));
    EXPECT_EQ(GbkToString(QByteArray("\xD6\xD0\xB9\xFA")), QStringLiteral("中国"));
    // A round trip over mixed text must give back the same string, with the space, letters and
    // hyphen included.
    EXPECT_EQ(GbkToString(StringToGbk(QStringLiteral("仓库 A-1"))), QStringLiteral("仓库 A-1"));
}

TEST(XmlFile, ReadsGbkUtf8AndUndeclaredFiles)
{
    ScopedProgramHome home;
    const QString body = QStringLiteral("<Config><Name>张三</Name></Config>");
    // Two cases carry no declaration at all, so the loader must tell UTF-8 from GBK by the bytes
    // alone; gb2312 is declared in lower case with single quotes.
    const struct {
        const char* file;
        QByteArray bytes;
    } cases[] = {
        {"gbk.xml", StringToGbk("<?xml version=\"1.0\" encoding=\"GBK\"?>" + body)},
        {"gb2312.xml", StringToGbk("<?xml version='1.0' encoding='gb2312'?>" + body)},
        {"utf8.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body).toUtf8()},
        {"bom.xml", "\xEF\xBB\xBF" + body.toUtf8()},
        {"plain-utf8.xml", body.toUtf8()},
        {"plain-gbk.xml", StringToGbk(body)},
    };
    // The same body is read from each encoding, and the file name tags any failure with its case.
    for (const auto& c : cases) {
        home.write(c.file, c.bytes);
        QDomDocument doc;
        ASSERT_TRUE(LoadXmlFile(home.path(c.file), doc)) << c.file;
        EXPECT_EQ(XmlElementAt(doc, "Config/Name").text(), QStringLiteral("张三")) << c.file;
    }
}

TEST(XmlFile, SaveWritesOneGbkDeclaration)
{
    ScopedProgramHome home;
    home.write("in.xml", StringToGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><R><A>值</A></R>")));
    QDomDocument doc;
    ASSERT_TRUE(LoadXmlFile(home.path("in.xml"), doc));
    ASSERT_TRUE(SaveXmlFile(home.path("out.xml"), doc));
    const QByteArray out = home.read("out.xml");
    // The declaration must come exactly once, at the very start and followed by a newline, and the
    // element text must stay GBK-encoded rather than UTF-8.
    EXPECT_TRUE(out.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>\n")) << out.constData();
    EXPECT_EQ(out.count("<?xml"), 1);
    EXPECT_TRUE(out.contains(StringToGbk(QStringLiteral("<A>值</A>"))));
}

TEST(XmlFile, NodePaths)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<Config><User><Name>a</Name><X>b</X></User><User><Name>c</Name></User><K>k</K></Config>")));
    // A step is either a tag name or @n, the n-th child element counted from 1. The first step
    // matches the root, so @1 and Config both reach it. @0, @2 at the top, a wrong root name or a
    // missing child each give a null element; for example, @1/@2/@1 is the second User's first
    // child, c.
    const struct {
        const char* path;
        const char* text; // nullptr: no element
    } cases[] = {
        {"@1/K", "k"},
        {"Config/K", "k"},
        {"@1/User/@1", "a"},
        {"@1/User/@2", "b"},
        {"@1/User/@3", nullptr},
        {"@1/User/Name", "a"},
        {"@1/@2/@1", "c"},
        {"@1/@0", nullptr},
        {"Other/K", nullptr},
        {"@2", nullptr},
        {"Config/Missing", nullptr},
    };
    for (const auto& c : cases) {
        const QDomElement e = XmlElementAt(doc, c.path);
        if (c.text)
            EXPECT_EQ(e.text(), QLatin1String(c.text)) << c.path;
        else
            EXPECT_TRUE(e.isNull()) << c.path;
    }
}

TEST(XmlFile, NotXmlIsRefused)
{
    ScopedProgramHome home;
    home.write("bad.xml", "<a><b></a>");
    QDomDocument doc;
    EXPECT_FALSE(LoadXmlFile(home.path("bad.xml"), doc));
    EXPECT_FALSE(LoadXmlFile(home.path("missing.xml"), doc));
    // After both failed loads, doc must still have no root element.
    EXPECT_TRUE(doc.documentElement().isNull());
}

// A file nested deeper than any of the program's is damaged: reading it
// whole would cost a deep recursion when it is written back.
TEST(XmlFile, AFileNestedTooDeepIsRefused)
{
    ScopedProgramHome home;
    const struct {
        int depth;
        bool read;
    } cases[] = {{kXmlDepthLimit, true}, {kXmlDepthLimit + 1, false}, {5000, false}, {100000, false}};
    for (const auto& c : cases) {
        home.write("deep.xml", QByteArray("<a>").repeated(c.depth) + QByteArray("</a>").repeated(c.depth));
        QDomDocument doc;
        EXPECT_EQ(LoadXmlFile(home.path("deep.xml"), doc), c.read) << c.depth;
        // A refused file leaves the document without a root.
        EXPECT_EQ(doc.documentElement().isNull(), !c.read) << c.depth;
    }
}

TEST(IniFile, ReadsAndWritesOneKeyKeepingTheRest)
{
    ScopedProgramHome home;
    const QString path = home.path("a.ini");
    home.write("a.ini", StringToGbk(QStringLiteral(
        "; 注释\r\n[One]\r\nKey=1\r\n\r\n[time]\r\nDefault=2024-01-01\r\n\r\n[Two]\r\nKey=2\r\n")));

    // Section and key names match regardless of case, so TIME finds [time] and default finds
    // Default; a missing key, section or file returns the given default.
    EXPECT_EQ(ReadIniString(path, "TIME", "default", "x"), "2024-01-01");
    EXPECT_EQ(ReadIniString(path, "time", "Today", "x"), "x");
    EXPECT_EQ(ReadIniString(path, "none", "Key", "x"), "x");
    EXPECT_EQ(ReadIniString(home.path("missing.ini"), "time", "Default", "x"), "x");

    ASSERT_TRUE(WriteIniString(path, "time", "Today", QStringLiteral("今天")));
    ASSERT_TRUE(WriteIniString(path, "time", "Default", "2024-03-01"));
    ASSERT_TRUE(WriteIniString(path, "New", "K", "v"));
    // An existing key is changed in place, and a new key is appended to the end of its section,
    // before the blank line. A missing section is added at the end of the file. The comment, the
    // other sections and the CRLF endings stay as they were, and the file stays GBK.
    EXPECT_EQ(GbkToString(home.read("a.ini")), QStringLiteral(
        "; 注释\r\n[One]\r\nKey=1\r\n\r\n[time]\r\nDefault=2024-03-01\r\nToday=今天\r\n\r\n"
        "[Two]\r\nKey=2\r\n[New]\r\nK=v\r\n"));
    // Read back with no default, the value written in GBK comes out as the same Chinese text.
    EXPECT_EQ(ReadIniString(path, "time", "Today"), QStringLiteral("今天"));
}

TEST(IniFile, WriteCreatesTheFileAndFailsQuietlyWhereItCannot)
{
    ScopedProgramHome home;
    EXPECT_TRUE(WriteIniString(home.path("new.ini"), "time", "Default", "d"));
    // A new file holds just the section and the key, with CRLF endings. A path whose folders don't
    // exist makes the write return false rather than create them.
    EXPECT_EQ(home.read("new.ini"), QByteArray("[time]\r\nDefault=d\r\n"));
    EXPECT_FALSE(WriteIniString(home.path("no/dir/new.ini"), "time", "Default", "d"));
}

// Past its limit a file reads as missing: the values keep their defaults,
// and the next write starts the file anew.
TEST(IniFile, AFileLongerThanItsLimitReadsAsMissing)
{
    ScopedProgramHome home;
    const QString path = home.path("big.ini");
    const QByteArray head = "[time]\r\nDefault=2024-01-01\r\n";
    // This file is exactly kIniFileMaxBytes long and is still read; one byte more makes it read as
    // missing.
    home.write("big.ini", head + QByteArray(kIniFileMaxBytes - head.size(), ';'));
    EXPECT_EQ(ReadIniString(path, "time", "Default", "x"), "2024-01-01");
    home.write("big.ini", head + QByteArray(kIniFileMaxBytes - head.size() + 1, ';'));
    EXPECT_EQ(ReadIniString(path, "time", "Default", "x"), "x");
    ASSERT_TRUE(WriteIniString(path, "time", "Today", "t"));
    // Nothing of the oversized file survives the write, only the new key.
    EXPECT_EQ(home.read("big.ini"), QByteArray("[time]\r\nToday=t\r\n"));
}

TEST(XmlFile, AFileLongerThanTheLimitIsNotRead)
{
    ScopedProgramHome home;
    home.write("a.xml", "<a>12345</a>");
    QDomDocument doc;
    // The third argument is a byte limit: the file is 12 bytes long, so a limit of 12 loads it,
    // while 11 refuses it and leaves no root.
    EXPECT_TRUE(LoadXmlFile(home.path("a.xml"), doc, 12));
    EXPECT_FALSE(LoadXmlFile(home.path("a.xml"), doc, 11));
    EXPECT_TRUE(doc.documentElement().isNull());
}
