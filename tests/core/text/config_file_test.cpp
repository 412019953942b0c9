/*
 * Tests the settings file layer: reading grid colours and single values from an XML config file,
 * writing one value at a time with WriteConfigValue, and editing a whole document with
 * LoadConfigDocument, RememberLoginName and SaveConfigDocument. Each test runs inside a
 * ScopedProgramHome, which gives it a directory of its own whose files it writes and reads back,
 * and TestDriver answers the message boxes the code raises. Input files are built as GBK-encoded
 * XML by gbkXml. Results are checked two ways: their shape with tree, and single values by path
 * with XmlElementAt, where, as these expectations show, "@1" steps to the first element at that
 * level whatever its name.
 */
#include "core/Settings.h"
#include "platform/text/Gbk.h"
#include "platform/text/XmlFile.h"

#include "support/TestDriver.h"
#include "support/TextTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// The element names below e, in order, each with its children: "A(B,C)".
QString tree(const QDomElement& e)
{
    // Depth-first, so sibling order is part of the string and an element added in the wrong place
    // fails on order, not only on presence; Config holding Color holding BackColor gives
    // "Config(Color(BackColor))".
    QStringList children;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children << tree(c);
    // A leaf prints bare, without "()", so an element holding only text looks the same as an empty
    // one.
    return children.isEmpty() ? e.tagName() : e.tagName() + "(" + children.join(",") + ")";
}

QDomDocument loadDoc(const QString& path)
{
    QDomDocument doc;
    // EXPECT rather than ASSERT: a failed load still returns the empty document, and the
    // comparisons that follow report what is missing.
    EXPECT_TRUE(LoadXmlFile(path, doc)) << path.toStdString();
    return doc;
}

QByteArray gbkXml(const QString& body)
{
    // The declaration names GBK and the whole text is encoded with StringToGbk, so the Chinese in
    // the body reaches the parser as GBK bytes it must decode through that declaration.
    return StringToGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n") + body);
}

} // namespace

TEST(ConfigFile, NoFileGivesTheDefaultColours)
{
    ScopedProgramHome home;
    // Reset first so the values checked come from LoadGridColors and not from the global state an
    // earlier test left.
    gGridColors = GridColorRecord{};
    LoadGridColors();
    EXPECT_EQ(gGridColors.FontColor, 255);
    EXPECT_EQ(gGridColors.BackColor, 16709118);
    EXPECT_EQ(gGridColors.BackColorAlternate, 16772829);
    EXPECT_EQ(gGridColors.BackColorSel, 11337727);
}

TEST(ConfigFile, FirstWriteCreatesRootConfigWithOnlyThatElement)
{
    ScopedProgramHome home;
    const QString path = home.path("config.dat");
    EXPECT_TRUE(WriteConfigValue(path, "Config/Color", "BackColor", "123"));

    const QByteArray bytes = home.read("config.dat");
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>")) << bytes.constData();
    const QDomDocument doc = loadDoc(path);
    EXPECT_EQ(tree(doc.documentElement()), "Config(Color(BackColor))");
    EXPECT_EQ(XmlElementAt(doc, "Config/Color/BackColor").text(), "123");
    // Colours not written still read their defaults (FontColor 255), so a partly written file
    // mixes stored and default values.
    EXPECT_EQ(LoadGridColorsFrom(path).BackColor, 123);
    EXPECT_EQ(LoadGridColorsFrom(path).FontColor, 255);
}

TEST(ConfigFile, MissingColorIsAddedAndOtherElementsStay)
{
    ScopedProgramHome home;
    home.write("config.dat", gbkXml(QStringLiteral(
        "<Config><FixedCols>2</FixedCols><User><Name>张三</Name><Name>li</Name></User>"
        "<Bakpath>D:\\备份</Bakpath></Config>")));
    const QString path = home.path("config.dat");
    // The missing Color is appended after the existing children; the repeated Name elements and
    // the Chinese texts survive the round trip.
    EXPECT_TRUE(WriteConfigValue(path, "Config/Color", "BackColor", "42"));

    const QDomDocument doc = loadDoc(path);
    EXPECT_EQ(tree(doc.documentElement()), "Config(FixedCols,User(Name,Name),Bakpath,Color(BackColor))");
    EXPECT_EQ(XmlElementAt(doc, "Config/FixedCols").text(), "2");
    // Here "@1" is first the root Config and then the first Name, so the first of the two names is
    // read.
    EXPECT_EQ(XmlElementAt(doc, "@1/User/@1").text(), QStringLiteral("张三"));
    EXPECT_EQ(XmlElementAt(doc, "Config/Bakpath").text(), QStringLiteral("D:\\备份"));
    EXPECT_EQ(XmlElementAt(doc, "Config/Color/BackColor").text(), "42");
}

TEST(ConfigFile, WritingAgainChangesTheOneElement)
{
    ScopedProgramHome home;
    const QString path = home.path("config.dat");
    WriteConfigValue(path, "Config/Visible", "Col", QStringLiteral("[$名称][$编号]"));
    // The second write to the same node and key replaces the text, so tree shows Visible(Col)
    // once; FixedCols, new under the root, is appended after Visible.
    WriteConfigValue(path, "Config/Visible", "Col", QStringLiteral("[$规格]"));
    WriteConfigValue(path, "Config", "FixedCols", "3");
    const QDomDocument doc = loadDoc(path);
    EXPECT_EQ(tree(doc.documentElement()), "Config(Visible(Col),FixedCols)");
    QString col;
    ReadConfigValue(path, "Config/Visible", "Col", col);
    EXPECT_EQ(col, QStringLiteral("[$规格]"));
    // Chinese text is stored as GBK.
    EXPECT_TRUE(home.read("config.dat").contains(StringToGbk(QStringLiteral("[$规格]"))));
}

TEST(ConfigFile, ColourTexts)
{
    ScopedProgramHome home;
    home.write("config.dat", gbkXml(
        "<Config><Color><FontColor></FontColor><BackColor>abc</BackColor>"
        "<BackColorAlternate> 77 </BackColorAlternate></Color></Config>"));
    const GridColorRecord r = LoadGridColorsFrom(home.path("config.dat"));
    // A text is read as a number: empty keeps the default, one that is no number gives 0 rather
    // than the default, spaces around a number are accepted, and a missing element keeps the
    // default.
    EXPECT_EQ(r.FontColor, 255);          // empty keeps the default
    EXPECT_EQ(r.BackColor, 0);            // not a number
    EXPECT_EQ(r.BackColorAlternate, 77);
    EXPECT_EQ(r.BackColorSel, 11337727);  // missing
}

TEST(ConfigFile, ReadKeepsTheDefaultWhenNothingIsThere)
{
    ScopedProgramHome home;
    home.write("bad.dat", "this is not xml <");
    home.write("ok.dat", gbkXml("<Config><Bakpath/></Config>"));
    const struct {
        const char* file;
        const char* node;
        const char* key;
    } cases[] = {
        {"missing.dat", "Config", "Bakpath"},
        {"bad.dat", "Config", "Bakpath"},
        {"ok.dat", "Config", "Bakpath"},        // empty element
        {"ok.dat", "Config/Color", "FontColor"}, // missing element
        {"ok.dat", "Other", "Bakpath"},          // another root
    };
    // ReadConfigValue assigns only when it finds a non-empty value; no file, text that is not XML,
    // an empty element, a missing element and a root of another name all leave the caller's value
    // as it was.
    for (const auto& c : cases) {
        QString value = "default";
        ReadConfigValue(home.path(c.file), c.node, c.key, value);
        EXPECT_EQ(value, "default") << c.file << " " << c.node << "/" << c.key;
    }
}

// A damaged file starts anew on the next write, kept beside as .bad, and
// the user is told once. An earlier damaged copy is never overwritten: the
// next one takes the next free number.
TEST(ConfigFile, UnreadableFileIsKeptAsBadAndStartsAnewOnWrite)
{
    ScopedProgramHome home;
    TestDriver driver;
    const QString path = home.path("config.dat");
    // With config.dat.bad already taken, the first free name is config.dat.bad.2, which is why the
    // expected message is built with DamagedConfigPath(path, 2).
    home.write("config.dat.bad", "an older damaged file");
    home.write("config.dat", "garbage");
    // The answer is queued before the write, so the warning box gets IDOK instead of waiting for a
    // user.
    driver.answerMessages({IDOK});
    EXPECT_TRUE(WriteConfigValue(path, "Config", "Bakpath", "/tmp/b"));
    EXPECT_EQ(tree(loadDoc(path).documentElement()), "Config(Bakpath)");
    EXPECT_EQ(home.read("config.dat.bad"), QByteArray("an older damaged file"));
    EXPECT_EQ(home.read("config.dat.bad.2"), QByteArray("garbage"));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("设置文件") + QDir::toNativeSeparators(path) +
                                           QStringLiteral("已损坏，原文件已另存为") +
                                           QDir::toNativeSeparators(DamagedConfigPath(path, 2)) +
                                           QStringLiteral("，程序将新建设置文件。"));
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    // This write finds a readable file, so no new message is raised and the count stays 1.
    EXPECT_TRUE(WriteConfigValue(path, "Config", "FixedCols", "2"));
    EXPECT_EQ(driver.messages.size(), 1u);

    // Damaged again: the two earlier copies stay as they were.
    home.write("config.dat", "<Config>");
    // Damaged a second time: .bad and .bad.2 are both taken, so this copy goes to .bad.3.
    driver.answerMessages({IDOK});
    EXPECT_TRUE(WriteConfigValue(path, "Config", "FixedCols", "3"));
    EXPECT_EQ(home.read("config.dat.bad"), QByteArray("an older damaged file"));
    EXPECT_EQ(home.read("config.dat.bad.2"), QByteArray("garbage"));
    EXPECT_EQ(home.read("config.dat.bad.3"), QByteArray("<Config>"));
    EXPECT_EQ(driver.messages.size(), 2u);
    // Without a number DamagedConfigPath gives the plain ".bad" name.
    EXPECT_EQ(DamagedConfigPath(path), path + ".bad");
}

// A config.dat past its size, or one that is no file, is damaged like one
// that is not XML: the defaults are read, and the first save keeps it aside
// (the sparse file, the link, the FIFO themselves) and starts anew. None is
// read whole: a link to /dev/zero grew the program by 280 MB a second.
TEST(ConfigFile, AnOversizedOrOddFileIsDamaged)
{
    // A fresh home and driver for each kind, so each kept copy lands on the plain .bad name and
    // the message count starts again at 1.
    for (const OddFile kind : kOddFiles) {
        SCOPED_TRACE(OddFileName(kind));
        ScopedProgramHome home;
        TestDriver driver;
        const QString path = home.path("config.dat");
        ASSERT_TRUE(MakeOddFile(path, kind));
        // Reading treats the file as damaged: the default colours, and a document with a bare
        // Config root.
        EXPECT_EQ(LoadGridColorsFrom(path).BackColor, 16709118);
        EXPECT_EQ(tree(LoadConfigDocument(path).documentElement()), "Config");

        driver.answerMessages({IDOK});
        EXPECT_TRUE(WriteConfigValue(path, "Config", "FixedCols", "2"));
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_TRUE(driver.messages[0].text.contains("config.dat.bad")) << driver.messages[0].text.toStdString();
        EXPECT_EQ(ConfigDocumentValue(LoadConfigDocument(path), "Config/FixedCols"), "2");
        const QFileInfo kept(home.path("config.dat.bad"));
        // The file itself is kept aside: the sparse file keeps its 4 GiB size, the link still
        // points at /dev/zero, and the FIFO still exists without being a regular file.
        switch (kind) {
        case OddFile::Sparse4Gb: EXPECT_EQ(kept.size(), qint64(4) << 30); break;
        case OddFile::LinkToDevZero: EXPECT_EQ(kept.symLinkTarget(), "/dev/zero"); break;
        case OddFile::Fifo: EXPECT_FALSE(kept.isFile()); EXPECT_TRUE(kept.exists()); break;
        }
    }
    // Just within the limit is still read.
    ScopedProgramHome home;
    const QByteArray head = "<?xml version=\"1.0\"?><Config><FixedCols>4</FixedCols><!--";
    const QByteArray tail = "--></Config>";
    // The comment filler pads between head and tail so the file is exactly kConfigFileMaxBytes
    // long; a valid document of that size still gives FixedCols 4.
    home.write("config.dat", head + QByteArray(kConfigFileMaxBytes - head.size() - tail.size(), 'x') + tail);
    EXPECT_EQ(ConfigDocumentValue(LoadConfigDocument(home.path("config.dat")), "Config/FixedCols"), "4");
}

// The same settings are not written again: in a program directory the user
// may not write, nothing is said while nothing changes. A file written by
// another hand (UTF-8, its own layout) holding the same settings counts as
// the same.
TEST(ConfigDocument, TheSameSettingsAreNotWrittenAgain)
{
    ScopedProgramHome home;
    const QString path = home.path("config.dat");
    home.write("config.dat", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><User>"
                             "<Name>ann</Name>   <Name>\xE5\xBC\xA0\xE4\xB8\x89</Name></User></Config>");
    const QByteArray before = home.read("config.dat");
    // Any write to config.dat now fails with EACCES and every other path is left alone, so an
    // attempted write would show as a failure.
    const ScopedFileWriteFault readOnly([&](const QString& p) { return p == path ? EACCES : 0; });

    QDomDocument doc = LoadConfigDocument(path);
    // The name is already the last one, so nothing changes; SaveConfigDocument reports success
    // without writing, even though the file is UTF-8 with its own spacing.
    RememberLoginName(doc, QStringLiteral("张三"));  // already the last one
    QString why;
    EXPECT_TRUE(SaveConfigDocument(doc, path, &why)) << why.toStdString();
    // The first Name already holds "ann", so this write also succeeds without touching the file.
    EXPECT_TRUE(WriteConfigValue(path, "@1/User", "@1", "ann", &why)) << why.toStdString();
    EXPECT_EQ(home.read("config.dat"), before);

    // Moving "ann" last changes the order, so the write is attempted, fails with the reason text
    // for EACCES, and the file keeps its bytes.
    RememberLoginName(doc, "ann");  // a change: the write is tried and fails
    EXPECT_FALSE(SaveConfigDocument(doc, path, &why));
    EXPECT_EQ(why, QStringLiteral("没有写入的权限"));
    EXPECT_EQ(home.read("config.dat"), before);
}

TEST(ConfigFile, UnwritableFileLosesTheChangeAndSaysWhy)
{
    ScopedProgramHome home;
    QString why;
    // The parent folder does not exist; why gets a reason text of its own, not the one for EACCES.
    EXPECT_FALSE(WriteConfigValue(home.path("no/such/dir/config.dat"), "Config", "Bakpath", "x", &why));
    EXPECT_EQ(why, QStringLiteral("文件夹不存在"));
}

TEST(ConfigDocument, NewDocumentWhenTheFileCannotBeLoaded)
{
    ScopedProgramHome home;
    // With no file a document with a bare Config root is still returned, so callers can add to it
    // without a check.
    const QDomDocument doc = LoadConfigDocument(home.path("config.dat"));
    EXPECT_EQ(tree(doc.documentElement()), "Config");
    EXPECT_TRUE(RememberedLoginNames(doc).isEmpty());
    EXPECT_TRUE(ConfigDocumentValue(doc, "Config/FixedCols").isEmpty());
}

TEST(ConfigDocument, ReadsNamesAndFixedColumns)
{
    ScopedProgramHome home;
    home.write("config.dat", gbkXml(QStringLiteral(
        "<Config><User><Name>管理员</Name><Name>bob</Name></User><FixedCols>2</FixedCols></Config>")));
    const QDomDocument doc = LoadConfigDocument(home.path("config.dat"));
    EXPECT_EQ(RememberedLoginNames(doc), QStringList({QStringLiteral("管理员"), "bob"}));
    // ConfigChildTexts gives the texts of the children of User in order, the same list
    // RememberedLoginNames gives.
    EXPECT_EQ(ConfigChildTexts(doc, "@1/User"), RememberedLoginNames(doc));
    EXPECT_EQ(ConfigDocumentValue(doc, "Config/FixedCols"), "2");
}

TEST(ConfigDocument, RememberLoginNameKeepsOneEntryAndPutsItLast)
{
    ScopedProgramHome home;
    const QString path = home.path("config.dat");
    QDomDocument doc = LoadConfigDocument(path);
    // A repeated name loses its earlier entry and goes last: ann, 张三, ann, ann leaves 张三, ann.
    RememberLoginName(doc, "ann");
    RememberLoginName(doc, QStringLiteral("张三"));
    RememberLoginName(doc, "ann");
    RememberLoginName(doc, "ann");
    EXPECT_EQ(RememberedLoginNames(doc), QStringList({QStringLiteral("张三"), "ann"}));
    ASSERT_TRUE(SaveConfigDocument(doc, path));

    const QDomDocument saved = LoadConfigDocument(path);
    EXPECT_EQ(tree(saved.documentElement()), "Config(User(Name,Name))");
    EXPECT_EQ(RememberedLoginNames(saved), QStringList({QStringLiteral("张三"), "ann"}));
}

TEST(ConfigDocument, SaveFailsForAnUnwritablePlace)
{
    ScopedProgramHome home;
    QDomDocument doc = LoadConfigDocument(home.path("config.dat"));
    RememberLoginName(doc, "ann");
    // The folder is missing, so the save returns false; the reason pointer is left out here.
    EXPECT_FALSE(SaveConfigDocument(doc, home.path("missing/config.dat")));
}
