// Documents and pictures of an asset: the savers of the pending lists, the
// files read before the save, opening a stored file through TempFile/, the
// re-encoding of pictures and the picture window.

#include "assets/AssetFiles.h"
#include "assets/AssetFileTestSupport.h"
#include "assets/AssetHandOver.h"
#include "support/PictureTestSupport.h"
#include "support/TextTestSupport.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kFilesAsset = kTestAsset;
const QString kOtherAsset = kOtherTestAsset;

PendingDocument document(const QString& number, const QString& name, const QString& path, PendingDocumentState state)
{
    PendingDocument entry;
    entry.number = number;
    entry.name = name;
    entry.path = path;
    entry.state = state;
    return entry;
}

class AssetFilesTest : public AssetFilesFixture {
protected:
    // The saver inside a transaction as the card runs it: committed when it
    // succeeded, rolled back otherwise; its result in saved, its notice in
    // *message.
    bool saveDocuments(QList<PendingDocument> pending, QString* message = nullptr)
    {
        // Reads the files first and turns a read failure into a test failure rather than a refused
        // save, so the saver only sees entries whose content was filled. pending is taken by
        // value, so filling content never changes the caller's list.
        QString read;
        if (!ReadPendingDocumentFiles(pending, &read)) {
            ADD_FAILURE() << read.toStdString();
            return false;
        }
        // The saver writes to kFilesAsset only; rows stored under kOtherAsset are how the tests
        // show that one asset's save leaves another asset's rows alone.
        return inTransaction([&] { return SaveAssetDocuments(db, kFilesAsset, pending, saved); }, message);
    }
    // Picture records carry their bytes themselves, so there is no read step before the picture
    // saver as there is for documents.
    bool savePictures(const QList<PendingPictureRecord>& pending, QString* message = nullptr)
    {
        return inTransaction([&] { return SaveAssetPictures(db, kFilesAsset, pending, saved); }, message);
    }
    // Runs one saver the way the card does: reset the result, begin, run, keep the error text,
    // then commit on success or roll back otherwise. The notice is copied out in both cases.
    bool inTransaction(const std::function<bool()>& work, QString* notice = nullptr)
    {
        // Cleared first so an earlier save in the same test cannot leave its outcome or notice
        // behind for the next checks.
        saved = WriteResult();
        EXPECT_TRUE(db.beginTrans());
        const bool ok = work();
        // What went wrong, before the rollback clears it.
        failure = db.firstErrorText();
        // Only a successful save commits. A false return rolls back every statement the saver had
        // already run, which is why an addition placed before a refused entry is gone afterwards.
        if (ok)
            EXPECT_TRUE(db.commitTrans());
        else
            db.rollbackTrans();
        // Copied whether or not the save succeeded, so a caller's preset message is always
        // overwritten; an empty result means the saver gave no notice.
        if (notice)
            *notice = saved.notice;
        return ok;
    }
    // Database error text captured inside inTransaction, read by tests that expect a statement to
    // fail.
    QString failure;
    // Outcome, notice and message of the last saver run; reset at the start of each inTransaction.
    WriteResult saved;

    // Where OpenAssetDocument and ViewAssetPicture write the files they hand to the shell,
    // relative to the test home folder.
    QString tempFile(const QString& name) { return QDir(home).filePath(QStringLiteral("TempFile/") + name); }
    // Returns an empty array when the file cannot be opened, so a missing file never equals
    // non-empty expected content.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// One save mixes an addition, a replacement and two removals; the replacement keeps its number but
// takes the new name and content.
TEST_F(AssetFilesTest, DocumentsAreAddedReplacedAndRemovedInOrder)
{
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("old.txt"), "old");
    storeDocument(QStringLiteral("1400000003"), QStringLiteral("gone.txt"), "gone");
    // Another asset's document is not removed through this one.
    storeDocument(QStringLiteral("1400000004"), QStringLiteral("other.txt"), "other", kOtherAsset);

    const QString a = file(QStringLiteral("a.txt"), "alpha");
    const QString b = file(QStringLiteral("b.pdf"), "beta");
    // Preset to a non-empty value so the empty check afterwards shows the notice was overwritten
    // with nothing, not left alone.
    QString message = QStringLiteral("x");
    ASSERT_TRUE(saveDocuments({document(QStringLiteral("1400000002"), QStringLiteral("a.txt"), a, DocumentAdded),
                               document(QStringLiteral("1400000001"), QStringLiteral("b.pdf"), b, DocumentReplaced),
                               document(QStringLiteral("1400000003"), QString(), QString(), DocumentRemoved),
                               document(QStringLiteral("1400000004"), QString(), QString(), DocumentRemoved)},
                              &message))
        << db.firstErrorText().toStdString();
    EXPECT_TRUE(message.isEmpty());
    // The removed 1400000003 is gone, and 1400000001 carries b.pdf and its content under its old
    // number.
    EXPECT_EQ(documents(), QStringList({QStringLiteral("1400000001:b.pdf:beta"), QStringLiteral("1400000002:a.txt:alpha")}));
    // The removal of 1400000004 named a row of the other asset, and that row is still there.
    EXPECT_EQ(documents(kOtherAsset), QStringList({QStringLiteral("1400000004:other.txt:other")}));
}

// Entries are applied in list order, so an addition followed by a removal of the same number ends
// with no row at all.
TEST_F(AssetFilesTest, AnAdditionThenARemovalOfOneDocumentLeavesNoRow)
{
    const QString a = file(QStringLiteral("a.txt"), "alpha");
    ASSERT_TRUE(saveDocuments({document(QStringLiteral("1400000002"), QStringLiteral("a.txt"), a, DocumentAdded),
                               document(QStringLiteral("1400000002"), QString(), QString(), DocumentRemoved)}));
    EXPECT_TRUE(documents().isEmpty());
}

TEST_F(AssetFilesTest, AReplacedDocumentNotStoredForTheAssetIsRefusedWithItsNotice)
{
    // Stored, but for another asset.
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("old.txt"), "old", kOtherAsset);
    const QString a = file(QStringLiteral("a.txt"), "alpha");
    const QString b = file(QStringLiteral("b.pdf"), "beta");
    // Two kinds of number are refused for a replacement: one stored only for the other asset, and
    // one not stored anywhere.
    for (const QString& number : {QStringLiteral("1400000001"), QStringLiteral("1499999999")}) {
        SCOPED_TRACE(number.toStdString());
        QString message;
        EXPECT_FALSE(saveDocuments({document(QStringLiteral("1400000002"), QStringLiteral("a.txt"), a, DocumentAdded),
                                    document(number, QStringLiteral("b.pdf"), b, DocumentReplaced)},
                                   &message));
        // The notice given to the card, returned through message.
        EXPECT_EQ(message, QStringLiteral("文档数据重复,请与管理员联系!"));
        EXPECT_EQ(saved.outcome(), WriteResult::Outcome::Refused);
        // The save result's message is the documents-failed prefix followed by that same notice.
        EXPECT_EQ(saved.message, kDocumentsSaveFailed + message);
        // The addition before it went with the rollback.
        EXPECT_TRUE(documents().isEmpty());
        // The other asset's row keeps its old name and content after the refused replacement.
        EXPECT_EQ(documents(kOtherAsset), QStringList({QStringLiteral("1400000001:old.txt:old")}));
    }
}

// A statement that fails is a Failed outcome with no notice, unlike the Refused outcome of a
// replacement that is not stored.
TEST_F(AssetFilesTest, AFailingStatementFailsTheSaveWithItsOwnError)
{
    // Makes the INSERT into the document table fail for the row whose name is bad.txt, so only the
    // second entry fails.
    refuse(QStringLiteral("文档信息"), QStringLiteral("INSERT"), QStringLiteral("名称"), QStringLiteral("bad.txt"));
    const QString bad = file(QStringLiteral("bad.txt"), "bad");
    const QString good = file(QStringLiteral("good.txt"), "good");
    QString message;
    EXPECT_FALSE(saveDocuments({document(QStringLiteral("1400000001"), QStringLiteral("good.txt"), good, DocumentAdded),
                                document(QStringLiteral("1400000002"), QStringLiteral("bad.txt"), bad, DocumentAdded)},
                               &message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(saved.outcome(), WriteResult::Outcome::Failed);
    // failure was captured before the rollback, so it still holds the database's own error text.
    EXPECT_TRUE(failure.contains(QStringLiteral("拒绝写入"))) << failure.toStdString();
    // good.txt was inserted first and went with the rollback.
    EXPECT_TRUE(documents().isEmpty());
}

TEST_F(AssetFilesTest, FilesAreReadAndSizeCheckedBeforeTheSave)
{
    // A file of exactly kMaxDocumentBytes is refused while one byte less is read, so the limit is
    // reached at that size, not only passed.
    const QString limit = file(QStringLiteral("limit.bin"), QByteArray(kMaxDocumentBytes, 'x'));
    const QString below = file(QStringLiteral("below.bin"), QByteArray(kMaxDocumentBytes - 1, 'y'));
    const QString missing = QDir(home).filePath(QStringLiteral("files/没有这个文件.doc"));

    QList<PendingDocument> pending = {document(QStringLiteral("1400000001"), QStringLiteral("below.bin"), below, DocumentAdded)};
    QString message;
    // Only additions and replacements read files; here the one entry is filled with the file's
    // bytes and marked read.
    ASSERT_TRUE(ReadPendingDocumentFiles(pending, &message)) << message.toStdString();
    EXPECT_EQ(pending.at(0).content.size(), kMaxDocumentBytes - 1);
    EXPECT_TRUE(pending.at(0).contentRead);

    // A FIFO chosen as a document held the window (nobody writes to it); a
    // device would be read without end. Neither is opened.
    const QString fifo = QDir(home).filePath(QStringLiteral("files/fifo.doc"));
    const QString zero = QDir(home).filePath(QStringLiteral("files/zero.doc"));
    // Creates the FIFO and the link to the zero device that the refusal cases below point at.
    ASSERT_TRUE(MakeOddFile(fifo, OddFile::Fifo));
    ASSERT_TRUE(MakeOddFile(zero, OddFile::LinkToDevZero));
    // Watches whether anything opens the FIFO; checked once all cases have run.
    OpenWatch fifoOpened(fifo);
    ASSERT_TRUE(fifoOpened.valid());

    // Each path with the heading its refusal must start with: the size heading for the large file,
    // the unreadable heading for a missing path, an empty path, the FIFO and the device link.
    const struct {
        QString path;
        QString heading;
    } refused[] = {
        {limit, QStringLiteral("为了利于数据传输保存,请不要添加大于5M的文件!!")},
        {missing, QStringLiteral("文档文件无法读取,没有保存:")},
        {QString(), QStringLiteral("文档文件无法读取,没有保存:")},
        {fifo, QStringLiteral("文档文件无法读取,没有保存:")},
        {zero, QStringLiteral("文档文件无法读取,没有保存:")},
    };
    // The refused entry is the third of three, so the checks below show the refusal names that
    // file rather than the first, readable one.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        // The refused file comes after a good one and a removal, and the
        // refusal names it.
        pending = {document(QStringLiteral("1400000001"), QStringLiteral("below.bin"), below, DocumentAdded),
                   document(QStringLiteral("1400000002"), QString(), QString(), DocumentRemoved),
                   document(QStringLiteral("1400000003"), QStringLiteral("x"), c.path, DocumentReplaced)};
        // Cleared so each case's message is checked on its own.
        message.clear();
        // Starts true so that the false expected afterwards can only come from the read itself.
        bool read = true;
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(fifo, [&] { read = ReadPendingDocumentFiles(pending, &message); }));
        EXPECT_FALSE(read);
        EXPECT_TRUE(message.startsWith(c.heading)) << message.toStdString();
        // The path at the end is in native separators, so the user sees it as the platform writes
        // it; for the empty path the message simply ends the heading.
        EXPECT_TRUE(message.endsWith(QDir::toNativeSeparators(c.path))) << message.toStdString();
        // The refused entry stays marked unread, so a save run on this list would still refuse it.
        EXPECT_FALSE(pending.at(2).contentRead);
    }
    // Neither read opened the FIFO, which is what kept the window from waiting on it.
    EXPECT_FALSE(fifoOpened.opened());
}

// The pending list goes straight to the saver without ReadPendingDocumentFiles, as a caller that
// skipped the read would.
TEST_F(AssetFilesTest, AFileNotReadBeforeTheSaveIsNotWritten)
{
    const QString a = file(QStringLiteral("a.txt"), "alpha");
    const QList<PendingDocument> pending = {
        document(QStringLiteral("1400000001"), QStringLiteral("a.txt"), a, DocumentAdded)};
    EXPECT_FALSE(inTransaction([&] { return SaveAssetDocuments(db, kFilesAsset, pending, saved); }));
    EXPECT_EQ(saved.outcome(), WriteResult::Outcome::Refused);
    // The refusal names the unread file's path as given, after the documents-failed prefix.
    EXPECT_EQ(saved.message, kDocumentsSaveFailed + QStringLiteral("文档文件没有读入:") + a);
    EXPECT_TRUE(documents().isEmpty());
}

TEST_F(AssetFilesTest, PicturesAreAddedReplacedAndDeletedInOrder)
{
    storePicture(QStringLiteral("1200000001"), QStringLiteral("正面"), "front");
    storePicture(QStringLiteral("1200000003"), QStringLiteral("背面"), "back");
    storePicture(QStringLiteral("1200000004"), QStringLiteral("别的"), "other", kOtherAsset);

    QString message = QStringLiteral("x");
    // Each record is bytes, description, number and state; the deletions carry no bytes or
    // description.
    ASSERT_TRUE(savePictures({{"new", QStringLiteral("新图"), QStringLiteral("1200000002"), PictureAdded},
                              {"front2", QStringLiteral("正面2"), QStringLiteral("1200000001"), PictureReplaced},
                              {{}, {}, QStringLiteral("1200000003"), PictureDeleted},
                              // Another asset's picture is not deleted through this one.
                              {{}, {}, QStringLiteral("1200000004"), PictureDeleted}},
                             &message))
        << db.firstErrorText().toStdString();
    EXPECT_TRUE(message.isEmpty());
    // Listed as number, description and bytes; 1200000001 keeps its number with the new
    // description and bytes.
    EXPECT_EQ(pictures(), QStringList({QStringLiteral("1200000001:正面2:front2"), QStringLiteral("1200000002:新图:new")}));
    // The deletion of 1200000004 named a picture of the other asset, and that picture is still
    // there.
    EXPECT_EQ(pictures(kOtherAsset), QStringList({QStringLiteral("1200000004:别的:other")}));

    // Replaced and then deleted: an update, then the row is gone.
    ASSERT_TRUE(savePictures({{"front3", QStringLiteral("正面3"), QStringLiteral("1200000001"), PictureReplaced},
                              {{}, {}, QStringLiteral("1200000001"), PictureDeleted}}));
    EXPECT_EQ(pictures(), QStringList({QStringLiteral("1200000002:新图:new")}));
}

TEST_F(AssetFilesTest, AReplacedPictureThatIsNotStoredIsRefusedWithItsNotice)
{
    // 1200000001 exists, but only for the other asset, so replacing it under kFilesAsset is
    // refused.
    storePicture(QStringLiteral("1200000001"), QStringLiteral("正面"), "front", kOtherAsset);
    QString message;
    EXPECT_FALSE(savePictures({{"new", QStringLiteral("新图"), QStringLiteral("1200000002"), PictureAdded},
                               {"x", QStringLiteral("x"), QStringLiteral("1200000001"), PictureReplaced}},
                              &message));
    EXPECT_EQ(message, QStringLiteral("图片数据重复,请与管理员联系!"));
    EXPECT_EQ(saved.outcome(), WriteResult::Outcome::Refused);
    // As for documents, the message is the pictures-failed prefix followed by the notice.
    EXPECT_EQ(saved.message, kPicturesSaveFailed + message);
    // The addition before the refused replacement was rolled back.
    EXPECT_TRUE(pictures().isEmpty());
    EXPECT_EQ(pictures(kOtherAsset), QStringList({QStringLiteral("1200000001:正面:front")}));
}

TEST_F(AssetFilesTest, OpeningADocumentWritesItUnderTempFileAndOpensIt)
{
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("合同.pdf"), "first");
    OpenAssetDocument(QStringLiteral("1400000001"));
    // The file is named from the number, an underscore and the stored name, inside TempFile.
    const QString written = tempFile(QStringLiteral("1400000001_合同.pdf"));
    EXPECT_EQ(read(written), QByteArray("first"));
    // driver.shellOpened records each path handed to the shell to open.
    EXPECT_EQ(driver.shellOpened, QStringList({written}));

    // Opened again after a change: the same file, overwritten.
    run(QStringLiteral("UPDATE 文档信息 SET 文档 = ? WHERE 编号 = '1400000001'"), {QVariant(QByteArray("second"))});
    // Opening again rewrites the same file with the stored content of the moment, then opens it
    // again.
    OpenAssetDocument(QStringLiteral("1400000001"));
    EXPECT_EQ(read(written), QByteArray("second"));
    EXPECT_EQ(driver.shellOpened.size(), 2);

    // No such document, or one without content: nothing at all.
    storeDocument(QStringLiteral("1400000002"), QStringLiteral("空.txt"), QByteArray());
    // Empty content and an unknown number both end before any file is written, opened or reported.
    OpenAssetDocument(QStringLiteral("1400000002"));
    OpenAssetDocument(QStringLiteral("1499999999"));
    EXPECT_EQ(driver.shellOpened.size(), 2);
    EXPECT_TRUE(driver.messages.empty());

    // No program opens it: the user is told where it is.
    driver.noProgramOpens = true;
    // Queues the answer for that single message box.
    driver.answerMessages({IDOK});
    OpenAssetDocument(QStringLiteral("1400000001"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("文件已写入") + QDir::toNativeSeparators(written) +
                                                 QStringLiteral(",但没有能打开它的程序。")});
}

// TempFileName keeps only the last part of a path, replaces characters a file name cannot hold
// with underscores, collapses a run of dots into one, trims trailing dots and spaces, and leaves
// the number alone when nothing of the name remains.
TEST_F(AssetFilesTest, TempFileNamesStayInsideTheFolder)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"c.pdf", "1400000001_c.pdf"},
        {"..\\..\\evil.txt", "1400000001_evil.txt"},
        {"../../../etc/passwd", "1400000001_passwd"},
        {"C:\\a\\b\\c.pdf", "1400000001_c.pdf"},
        {"a:b*c?d\"e<f>g|h.doc", "1400000001_a_b_c_d_e_f_g_h.doc"},
        {"..", "1400000001"},
        {"a..b.txt", "1400000001_a.b.txt"},
        {"setup.exe. . ", "1400000001_setup.exe"},
        {"", "1400000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TempFileName(QStringLiteral("1400000001"), QString::fromUtf8(c.name)), QString::fromUtf8(c.expected))
            << c.name;
    // The number is cleaned too: its path part is dropped and, with no name, nothing is added
    // after it.
    EXPECT_EQ(TempFileName(QStringLiteral("../12"), QString()), QStringLiteral("12"));

    // A stored name that points out of the folder is written inside it.
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("../../outside.txt"), "text");
    // The stored name points two folders up, yet the file is written inside TempFile under its
    // last part.
    OpenAssetDocument(QStringLiteral("1400000001"));
    EXPECT_EQ(read(tempFile(QStringLiteral("1400000001_outside.txt"))), QByteArray("text"));
    EXPECT_FALSE(QFile::exists(QDir(home).filePath(QStringLiteral("outside.txt"))));
    // No file with that name was written anywhere in the home folder.
    EXPECT_EQ(QDir(home).entryList({QStringLiteral("*outside*")}, QDir::Files).size(), 0);
}

// A stored name of 245 to 255 bytes never opened: the number in front made
// a name the folder refuses ("文件名太长"), as names were shortened by
// characters. The name is cut to the bytes the folder takes, at the end of
// its stem and between two characters, its extension kept.
TEST_F(AssetFilesTest, ANameOfUpTo255BytesOpensUnderANameTheFolderTakes)
{
    // bytes of name: CJK characters of three bytes (or four), ASCII to fill.
    const auto name = [](int bytes, const QString& wide, const QString& extension) {
        // UTF-8 bytes of one wide character: three for the Han character, four for the character
        // outside the basic plane.
        const int each = int(wide.toUtf8().size());
        const int room = bytes - int(extension.toUtf8().size());
        // Whole characters fill the room, then ASCII makes up the rest. For 245 bytes with .pdf:
        // room 241, 80 characters give 240 bytes, one 'a' makes 241, plus 4 for the extension
        // gives 245.
        return wide.repeated(room / each) + QString(room % each, QLatin1Char('a')) + extension;
    };
    const QString han = QStringLiteral("合");
    // Four bytes in UTF-8 and a surrogate pair in QString, so a cut between its two halves would
    // show as invalid UTF-16.
    const QString plane2 = QStringLiteral("\U00020000");
    const struct {
        const char* what;
        QString name;
        QString extension;
    } cases[] = {
        {"244 bytes", name(244, han, QStringLiteral(".pdf")), QStringLiteral(".pdf")},
        {"245 bytes", name(245, han, QStringLiteral(".pdf")), QStringLiteral(".pdf")},
        {"255 bytes", name(255, han, QStringLiteral(".docx")), QStringLiteral(".docx")},
        {"255 bytes of four-byte characters", name(255, plane2, QStringLiteral(".txt")), QStringLiteral(".txt")},
        {"300 bytes", name(300, han, QStringLiteral(".xls")), QStringLiteral(".xls")},
        {"255 bytes without an extension", name(255, han, QString()), QString()},
    };
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ten-digit numbers: 14 followed by the counter padded to eight digits, e.g. 1400000001,
        // one per case so each stored row is new.
        const QString n = QStringLiteral("14%1").arg(number++, 8, 10, QLatin1Char('0'));
        storeDocument(n, c.name, "content");
        const QString temp = TempFileName(n, c.name);
        // The whole temp name, number and underscore included, must fit in 255 UTF-8 bytes.
        EXPECT_LE(temp.toUtf8().size(), 255);
        // A cut between the two halves of a surrogate pair would fail here.
        EXPECT_TRUE(temp.isValidUtf16());
        EXPECT_TRUE(temp.endsWith(c.extension));
        // The stem is what lies between the number's underscore and the extension.
        const QString stem = temp.mid(n.size() + 1).chopped(c.extension.size());
        // The stored name's start is kept, so the cut falls only at the end of its stem.
        EXPECT_TRUE(c.name.startsWith(stem));
        // Bounds how much is cut: for 255 bytes ending in .docx, 10 + 1 + 5 bytes leave 239 for
        // the stem, 79 three-byte characters give 237, above the 230 required here.
        EXPECT_GE(stem.toUtf8().size(), 240 - n.size());

        // The shortened name is the one written and opened, and no message reports a failure.
        OpenAssetDocument(n);
        EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(read(tempFile(temp)), QByteArray("content"));
        EXPECT_EQ(driver.shellOpened.value(driver.shellOpened.size() - 1), tempFile(temp));
    }
}

// Programs are told by extension (exe, bat in capitals, sh) and by their first bytes (an MZ
// header, an ELF header, a #! line) even under a harmless extension or none.
TEST_F(AssetFilesTest, AProgramIsWrittenButNotStarted)
{
    const struct {
        const char* name;
        QByteArray content;
    } programs[] = {
        {"setup.exe", "anything"},
        {"RUN.BAT", "echo"},
        {"install.sh", "echo"},
        {"readme.txt", QByteArray("MZ\x90\x00", 4)},
        {"noext", "\x7f" "ELF\x02"},
        {"notes.txt", "#!/bin/sh\nrm -rf /"},
    };
    int number = 1;
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        const QString n = QStringLiteral("14%1").arg(number++, 8, 10, QLatin1Char('0'));
        storeDocument(n, QString::fromUtf8(p.name), p.content);
        // One message per program, answered with OK.
        driver.answerMessages({IDOK});
        OpenAssetDocument(n);
        const QString written = tempFile(TempFileName(n, QString::fromUtf8(p.name)));
        EXPECT_EQ(read(written), p.content);
        ASSERT_FALSE(driver.messages.empty());
        EXPECT_TRUE(driver.messages.back().text.contains(QDir::toNativeSeparators(written)));
        // The message gives the written path and says the file was not started.
        EXPECT_TRUE(driver.messages.back().text.contains(QStringLiteral("没有启动")));
    }
    // The shell opened none of the six files.
    EXPECT_TRUE(driver.shellOpened.isEmpty());
    // A PDF by name and content and a stored JPEG picture are not taken for programs.
    EXPECT_FALSE(IsExecutableFile(QStringLiteral("合同.pdf"), "%PDF-1.4"));
    EXPECT_FALSE(IsExecutableFile(QStringLiteral("1200000001.jpg"), pictureBytes("JPEG")));
}

TEST_F(AssetFilesTest, AFileThatCannotBeWrittenIsToldAndNotOpened)
{
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("a.txt"), "text");
    storePicture(QStringLiteral("1200000001"), QStringLiteral("正面"), pictureBytes("JPEG"));
    // A file where the folder should be.
    QFile blocker(QDir(home).filePath(QStringLiteral("TempFile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // One answer for the document's warning and one for the picture's.
    driver.answerMessages({IDOK, IDOK});
    OpenAssetDocument(QStringLiteral("1400000001"));
    ViewAssetPicture(QStringLiteral("1200000001"));
    ASSERT_EQ(driver.messages.size(), 2u);
    for (const RecordedMessage& m : driver.messages) {
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("无法写入临时文件,文件未打开:"))) << m.text.toStdString();
        EXPECT_EQ(m.style, MB_ICONWARNING);
    }
    // The document's warning names its temp file from number and name; the picture's names the
    // number with .jpg.
    EXPECT_TRUE(driver.messages.at(0).text.contains(QStringLiteral("1400000001_a.txt")));
    EXPECT_TRUE(driver.messages.at(1).text.contains(QStringLiteral("1200000001.jpg")));
    // Nothing is handed to the shell when its file could not be written.
    EXPECT_TRUE(driver.shellOpened.isEmpty());
}

TEST_F(AssetFilesTest, ViewingAPictureWritesItsNumberAsJpegAndOpensIt)
{
    const QByteArray jpeg = pictureBytes("JPEG");
    storePicture(QStringLiteral("1200000001"), QStringLiteral("正面"), jpeg);
    ViewAssetPicture(QStringLiteral("1200000001"));
    // Viewed twice: the same file is written both times and opened both times.
    ViewAssetPicture(QStringLiteral("1200000001"));
    const QString written = tempFile(QStringLiteral("1200000001.jpg"));
    // A JPEG as stored is written with its bytes unchanged.
    EXPECT_EQ(read(written), jpeg);
    EXPECT_EQ(driver.shellOpened, QStringList({written, written}));
    // An unknown picture number writes and opens nothing.
    ViewAssetPicture(QStringLiteral("1299999999"));
    EXPECT_EQ(driver.shellOpened.size(), 2);
}

TEST_F(AssetFilesTest, ReencodePictureWritesTheFormatOfItsType)
{
    // Which formats can be written depends on the image plugins installed, so the expectation is
    // taken from QImageWriter.
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    const struct {
        int type;
        const char* format;
    } types[] = {{1, "bmp"}, {2, "jpeg"}, {3, "gif"}, {4, "tiff"}, {5, "png"}};
    for (const char* input : {"PNG", "BMP", "JPEG"}) {
        const QByteArray source = pictureBytes(input, QSize(17, 9));
        for (const auto& t : types) {
            SCOPED_TRACE(std::string(input) + " as type " + std::to_string(t.type));
            QByteArray result;
            // A type counts as writable when its format, or the jpg or tif alias for types 2 and
            // 4, is in the writer list; ReencodePicture must return exactly that.
            const bool canWrite = writable.contains(QByteArray(t.format)) ||
                                  (t.type == 2 && writable.contains("jpg")) || (t.type == 4 && writable.contains("tif"));
            EXPECT_EQ(ReencodePicture(source, t.type, &result), canWrite);
            if (canWrite) {
                EXPECT_EQ(imageFormatOf(result), QByteArray(t.format));
                // Re-encoding keeps the picture's size, 17 by 9.
                EXPECT_EQ(QImage::fromData(result).size(), QSize(17, 9));
            }
        }
    }
    // Preset so the end can show that a failing call leaves the output as it was.
    QByteArray result = "untouched";
    // Types outside 1 to 5, empty bytes and bytes that are no picture all fail.
    for (const int type : {0, 6, -1})
        EXPECT_FALSE(ReencodePicture(pictureBytes("PNG"), type, &result)) << type;
    EXPECT_FALSE(ReencodePicture(QByteArray(), 2, &result));
    EXPECT_FALSE(ReencodePicture(QByteArray("no picture at all"), 2, &result));
    EXPECT_EQ(result, QByteArray("untouched"));
}

// ---------------------------------------------------------------- the picture window

class AssetPictureWindowTest : public AssetFilesTest {
protected:
    // One call of the store routine: the JPEG bytes and the description it was given.
    struct Stored {
        QByteArray jpeg;
        QString description;
    };
    std::vector<Stored> stored;

    // The routine handed to OpenAssetPictureWindow; each call it receives appends to stored.
    std::function<void(const QByteArray&, const QString&)> store()
    {
        return [this](const QByteArray& jpeg, const QString& description) { stored.push_back({jpeg, description}); };
    }
    // Finds a push button of the window by its object name.
    static QPushButton* button(WindowBase* w, const char* name)
    {
        return w->control<QPushButton>(QString::fromUtf8(name));
    }
};

TEST_F(AssetPictureWindowTest, AddingStoresTheChosenPictureAsJpeg)
{
    const QString png = file(QStringLiteral("front.png"), pictureBytes("PNG", QSize(60, 20)));
    // The path the file dialog will answer with when Button_选择图片 is clicked.
    driver.fileAnswers.push_back(png);
    // The lambda runs while the window is shown modally; OpenAssetPictureWindow returns once it
    // has closed.
    driver.onModal(QStringLiteral("AssetPictureWindow"), [&](WindowBase* w) {
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("添加资产图片"));
        EXPECT_EQ(button(w, "按钮1")->text(), QStringLiteral("确认添加"));
        EXPECT_EQ(edit(w, "Edit_图片说明")->text(), QString());
        button(w, "Button_选择图片")->click();
        EXPECT_EQ(edit(w, "Edit_图片路径")->text(), png);
        edit(w, "Edit_图片说明")->setText(QStringLiteral("正面"));
        // Accepts the confirmation asked before the picture is stored.
        driver.answerMessages({IDYES});
        button(w, "按钮1")->click();
        EXPECT_TRUE(w->isClosed());
    });
    // Mode 1 opens the window for adding, with an empty description and no opener.
    OpenAssetPictureWindow(1, QString(), store(), nullptr);
    ASSERT_EQ(stored.size(), 1u);
    // A PNG was chosen, yet the routine received JPEG bytes of the same size.
    EXPECT_EQ(imageFormatOf(stored[0].jpeg), QByteArray("jpeg"));
    EXPECT_EQ(QImage::fromData(stored[0].jpeg).size(), QSize(60, 20));
    EXPECT_EQ(stored[0].description, QStringLiteral("正面"));
    // The confirmation was the only message; the conversion raised none.
    EXPECT_EQ(driver.messageTexts(), QStringList({QStringLiteral("请确认操作,是否继续执行?")}));
    // The window's hand-over is cleared as it goes.
    EXPECT_EQ(rt.handOver<AssetHandOver>().pictureMode, 0);
    EXPECT_TRUE(rt.handOver<AssetHandOver>().pictureDescription.isEmpty());
}

TEST_F(AssetPictureWindowTest, ReplacingStartsWithTheDescription)
{
    const QString bmp = file(QStringLiteral("side.bmp"), pictureBytes("BMP"));
    driver.onModal(QStringLiteral("AssetPictureWindow"), [&](WindowBase* w) {
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("修改资产图片"));
        EXPECT_EQ(button(w, "按钮1")->text(), QStringLiteral("确认修改"));
        EXPECT_EQ(edit(w, "Edit_图片说明")->text(), QStringLiteral("旧说明"));
        // The path is typed into the edit rather than chosen, and is used the same way.
        edit(w, "Edit_图片路径")->setText(bmp);
        driver.answerMessages({IDYES});
        button(w, "按钮1")->click();
    });
    // Mode 0 opens the window for replacing, with the old description filled in.
    OpenAssetPictureWindow(0, QStringLiteral("旧说明"), store(), nullptr);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(imageFormatOf(stored[0].jpeg), QByteArray("jpeg"));
    // The description was not changed, so it reaches the routine as it started.
    EXPECT_EQ(stored[0].description, QStringLiteral("旧说明"));
}

TEST_F(AssetPictureWindowTest, ARefusedOrFailedConfirmationKeepsTheWindowOpen)
{
    const QString notPicture = file(QStringLiteral("fake.jpg"), "not a picture");
    const QString missing = QDir(home).filePath(QStringLiteral("files/missing.png"));
    // Half a JPEG, as a copy broken off leaves it: Qt would take it as a
    // part-grey picture.
    const QByteArray jpeg = EncodeImage(ShadedImage(QSize(120, 80)), "JPEG");
    // The first half of the encoded bytes only.
    const QString half = file(QStringLiteral("half.jpg"), jpeg.left(jpeg.size() / 2));
    // A FIFO chosen as the picture held the window.
    const QString fifo = QDir(home).filePath(QStringLiteral("files/fifo.png"));
    ASSERT_TRUE(MakeOddFile(fifo, OddFile::Fifo));
    OpenWatch fifoOpened(fifo);
    ASSERT_TRUE(fifoOpened.valid());
    driver.onModal(QStringLiteral("AssetPictureWindow"), [&](WindowBase* w) {
        // Declining the confirmation keeps the window open and stores nothing, even for a good
        // picture.
        edit(w, "Edit_图片路径")->setText(file(QStringLiteral("ok.png"), pictureBytes("PNG")));
        driver.answerMessages({IDNO});
        button(w, "按钮1")->click();
        EXPECT_FALSE(w->isClosed());
        // Each path is confirmed, then its failure is answered; the window stays open for another
        // choice, the empty path included.
        for (const QString& path : {notPicture, half, missing, fifo, QString()}) {
            edit(w, "Edit_图片路径")->setText(path);
            driver.answerMessages({IDYES, IDOK});
            button(w, "按钮1")->click();
            EXPECT_FALSE(w->isClosed());
            EXPECT_EQ(driver.messages.back().text, QStringLiteral("图片转存失败,请重新选择图片!"));
            EXPECT_EQ(driver.messages.back().style, MB_ICONWARNING);
        }
        // A cancelled file dialog keeps the path.
        driver.fileAnswers.push_back(QString());
        // A cancelled dialog answers with an empty string and leaves the edit as it was, here
        // still empty from the last case.
        button(w, "Button_选择图片")->click();
        EXPECT_EQ(edit(w, "Edit_图片路径")->text(), QString());
        // The second button closes the window without storing anything.
        button(w, "按钮2")->click();
        EXPECT_TRUE(w->isClosed());
    });
    OpenAssetPictureWindow(1, QString(), store(), nullptr);
    EXPECT_TRUE(stored.empty());
    // Choosing the FIFO as a picture never opened it.
    EXPECT_FALSE(fifoOpened.opened());
}

TEST_F(AssetPictureWindowTest, APictureOfFiveMegabytesOrMoreIsRefused)
{
    // A bitmap over the limit; the same picture smaller is taken.
    const auto bitmap = [this](const QString& name, int side) {
        // Pixel rows of 1400 or 1300 times 3 bytes are multiples of 4, so the files hold 5,880,000
        // and 5,070,000 bytes of pixels plus a header.
        QImage image(QSize(side, side), QImage::Format_RGB888);
        image.fill(Qt::darkGreen);
        const QString path = QDir(home).filePath(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    };
    const QString big = bitmap(QStringLiteral("big.bmp"), 1400);
    const QString small = bitmap(QStringLiteral("small.bmp"), 1300);
    // Guards that the two files really fall on either side of the limit.
    ASSERT_GE(QFileInfo(big).size(), kMaxDocumentBytes);
    ASSERT_LT(QFileInfo(small).size(), kMaxDocumentBytes);
    driver.onModal(QStringLiteral("AssetPictureWindow"), [&](WindowBase* w) {
        edit(w, "Edit_图片路径")->setText(big);
        driver.answerMessages({IDYES, IDOK});
        button(w, "按钮1")->click();
        EXPECT_FALSE(w->isClosed());
        // The size refusal comes after the confirmation and keeps the window open for a smaller
        // file.
        EXPECT_EQ(driver.messages.back().text, kPictureTooLargeMessage);
        EXPECT_EQ(driver.messages.back().style, MB_ICONWARNING);
        edit(w, "Edit_图片路径")->setText(small);
        driver.answerMessages({IDYES});
        button(w, "按钮1")->click();
        EXPECT_TRUE(w->isClosed());
    });
    OpenAssetPictureWindow(1, QString(), store(), nullptr);
    ASSERT_EQ(stored.size(), 1u);
    // Only the smaller picture was stored, at its full size.
    EXPECT_EQ(QImage::fromData(stored[0].jpeg).size(), QSize(1300, 1300));
}

TEST_F(AssetPictureWindowTest, NothingReachesAnOpenerThatHasClosed)
{
    // Opened without a routine, so it has nothing to hand a picture to.
    WindowBase* opener = rt.openWindow(QStringLiteral("AssetPictureWindow"));
    ASSERT_NE(opener, nullptr);
    // A window opened plainly, without a routine, stores nothing either.
    const QString png = file(QStringLiteral("a.png"), pictureBytes("PNG"));
    edit(opener, "Edit_图片路径")->setText(png);
    driver.answerMessages({IDYES});
    button(opener, "按钮1")->click();
    // The window still closes after the confirmed click; the final check on stored covers this
    // case too.
    EXPECT_TRUE(opener->isClosed());

    // A second window serves as the opener and is closed from inside the modal before the
    // confirmation.
    WindowBase* card = rt.openWindow(QStringLiteral("AssetPictureWindow"));
    ASSERT_NE(card, nullptr);
    driver.onModal(QStringLiteral("AssetPictureWindow"), [&](WindowBase* w) {
        card->close();
        edit(w, "Edit_图片路径")->setText(png);
        driver.answerMessages({IDYES});
        button(w, "按钮1")->click();
    });
    // With its opener closed, the confirmed picture never reaches the store routine.
    OpenAssetPictureWindow(1, QString(), store(), card);
    EXPECT_TRUE(stored.empty());
}

} // namespace
