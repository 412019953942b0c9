// Files read within a bound: a file past its limit is never read whole,
// whatever it is; nothing but a regular file is opened unless the reader
// is told otherwise, and a file swapped between the look at it and its
// opening is caught.

#include "platform/text/FileReader.h"

#include "support/TextTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

TEST(FileReader, ReadsAFileWithinItsLimitAndRefusesWhatIsLongerOrNoFile)
{
    ScopedProgramHome home;
    home.write("five.dat", "12345");
    home.write("ten.dat", "1234567890");
    home.write("eleven.dat", "12345678901");
    ASSERT_TRUE(QDir().mkpath(home.path("folder.dat")));
    const auto odd = [](OddFile kind) { return QStringLiteral("odd%1.dat").arg(int(kind)); };
    for (const OddFile kind : kOddFiles)
        ASSERT_TRUE(MakeOddFile(home.path(odd(kind)), kind)) << OddFileName(kind);
    const struct {
        QString file;
        FileReadResult result;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"five.dat", FileReadResult::Read, "12345", {}},
        {"ten.dat", FileReadResult::Read, "1234567890", {}},
        {"eleven.dat", FileReadResult::TooLarge, {}, QStringLiteral("文件过大（超过10 字节）")},
        {odd(OddFile::Sparse4Gb), FileReadResult::TooLarge, {}, QStringLiteral("文件过大（超过10 字节）")},
        {odd(OddFile::LinkToDevZero), FileReadResult::TooLarge, {}, QStringLiteral("文件过大（超过10 字节）")},
        // Nobody writes: it ends at once instead of waiting for a writer.
        {odd(OddFile::Fifo), FileReadResult::Read, {}, {}},
        {"missing.dat", FileReadResult::Unreadable, {}, QStringLiteral("文件不存在")},
        {"folder.dat", FileReadResult::Unreadable, {}, QStringLiteral("同名的是文件夹，不是文件")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QByteArray bytes = "left over";
        QString reason;
        EXPECT_EQ(ReadFileWithin(home.path(c.file), 10, &bytes, &reason, FileKind::Any), c.result);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(reason, c.reason);
    }
}

// A FIFO whose writer keeps it open and has written more than the limit:
// read up to the limit, no further.
TEST(FileReader, AFifoThatGivesMoreThanTheLimitIsTooLarge)
{
    ScopedProgramHome home;
    const QString path = home.path("fifo.dat");
    ASSERT_TRUE(MakeOddFile(path, OddFile::Fifo));
    // Read and write: opening does not wait, and the FIFO stays open for
    // writing while it is read.
    const int writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const QByteArray block(4096, 'x');
    ASSERT_EQ(::write(writer, block.constData(), size_t(block.size())), block.size());
    QByteArray bytes;
    EXPECT_EQ(ReadFileWithin(path, 1000, &bytes, nullptr, FileKind::Any), FileReadResult::TooLarge);
    EXPECT_TRUE(bytes.isEmpty());
    ::close(writer);
}

// Every file the program reads must be a regular file, unless the reader is
// told otherwise: anything else is refused before a byte is read, a FIFO
// without waiting for a writer; a regular file's bytes take its size in
// memory, not a chunk more.
TEST(FileReader, RegularOnlyRefusesAnyOtherFileAndAFileTakesItsSize)
{
    ScopedProgramHome home;
    const QByteArray large(200 * 1024 + 7, 'x');
    home.write("large.dat", large);
    home.write("small.dat", "12345");
    ASSERT_TRUE(QDir().mkpath(home.path("folder.dat")));
    const QString fifo = home.path("fifo.dat");
    ASSERT_TRUE(MakeOddFile(fifo, OddFile::Fifo));
    ASSERT_TRUE(MakeOddFile(home.path("zero.dat"), OddFile::LinkToDevZero));
    // A terminal: opening one without a terminal of one's own failed with
    // "系统错误（错误号 6）", and with one would have taken it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/tty"), home.path("tty.dat")));
    ASSERT_TRUE(QFile::link(fifo, home.path("to-fifo.dat")));
    ASSERT_TRUE(QFile::link(home.path("small.dat"), home.path("to-small.dat")));
    const struct {
        const char* file;
        FileReadResult result;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"small.dat", FileReadResult::Read, "12345", {}},
        {"large.dat", FileReadResult::Read, large, {}},
        {"to-small.dat", FileReadResult::Read, "12345", {}},
        {"fifo.dat", FileReadResult::NotRegular, {}, QStringLiteral("不是普通文件")},
        {"to-fifo.dat", FileReadResult::NotRegular, {}, QStringLiteral("不是普通文件")},
        {"zero.dat", FileReadResult::NotRegular, {}, QStringLiteral("不是普通文件")},
        {"tty.dat", FileReadResult::NotRegular, {}, QStringLiteral("不是普通文件")},
        {"folder.dat", FileReadResult::Unreadable, {}, QStringLiteral("同名的是文件夹，不是文件")},
        {"missing.dat", FileReadResult::Unreadable, {}, QStringLiteral("文件不存在")},
    };
    // Nothing but a regular file is opened: its type is looked at first.
    OpenWatch fifoOpened(fifo);
    ASSERT_TRUE(fifoOpened.valid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QByteArray bytes;
        QString reason;
        FileReadResult result = FileReadResult::Read;
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(fifo, [&] {
            result = ReadFileWithin(home.path(c.file), 1024 * 1024, &bytes, &reason);
        }));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(reason, c.reason);
        if (c.result == FileReadResult::Read) {
            EXPECT_EQ(bytes.capacity(), bytes.size());
        }
        // Opening alone is refused alike.
        qint64 size = -1;
        int fd = -2;
        reason.clear();
        EXPECT_EQ(OpenRegularFileWithin(home.path(c.file), 1024 * 1024, &fd, &size, &reason), c.result);
        EXPECT_EQ(fd >= 0, c.result == FileReadResult::Read);
        EXPECT_EQ(reason, c.reason);
        if (fd >= 0) {
            EXPECT_EQ(size, c.bytes.size());
            ::close(fd);
        }
    }
    EXPECT_FALSE(fifoOpened.opened());
    // Past its limit, a regular file is not opened.
    QString reason;
    int fd = -2;
    EXPECT_EQ(OpenRegularFileWithin(home.path("large.dat"), 1024, &fd, nullptr, &reason), FileReadResult::TooLarge);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(reason, QStringLiteral("文件过大（超过1 KB）"));
}

// A file swapped between the look at its type and its opening is caught by
// comparing what was opened with what was looked at: a new regular file in
// its place (a save of it) is looked at again and read, anything else is
// refused, and a name that keeps changing is refused as a file in use.
TEST(FileReader, AFileSwappedBetweenItsLookAndItsOpeningIsCaught)
{
    ScopedProgramHome home;
    const QString path = home.path("t.grf");
    const QString fifo = home.path("fifo.grf");
    const auto put = [&](const QString& from) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(path).constData()) == 0;
    };
    struct EndHook {
        ~EndHook() { SetFileOpenHook({}); }
    } endHook;
    const struct {
        const char* what;
        std::function<bool()> swap;  // false when the swap could not be made
        FileReadResult result;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"another regular file",
         [&] {
             home.write("new.grf", "saved anew");
             return put(home.path("new.grf"));
         },
         FileReadResult::Read, "saved anew", {}},
        {"a link to another regular file",
         [&] {
             home.write("elsewhere.grf", "linked");
             return QFile::link(home.path("elsewhere.grf"), home.path("link.grf")) && put(home.path("link.grf"));
         },
         FileReadResult::Read, "linked", {}},
        {"a FIFO", [&] { return MakeOddFile(fifo, OddFile::Fifo) && put(fifo); }, FileReadResult::NotRegular, {},
         QStringLiteral("不是普通文件")},
        {"a link to /dev/zero",
         [&] { return MakeOddFile(home.path("zero.grf"), OddFile::LinkToDevZero) && put(home.path("zero.grf")); },
         FileReadResult::NotRegular, {}, QStringLiteral("不是普通文件")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool openOnly : {false, true}) {
            ASSERT_TRUE(ReplaceFile(path, "first"));  // not through the last case's FIFO or link
            QFile::remove(home.path("elsewhere.grf"));
            bool swapped = false;
            SetFileOpenHook([&](const QString& opened) {
                if (opened == path && !swapped)
                    swapped = c.swap();
            });
            QByteArray bytes;
            QString reason;
            FileReadResult result = FileReadResult::Read;
            if (openOnly) {
                int fd = -1;
                result = OpenRegularFileWithin(path, 1024, &fd, nullptr, &reason);
                if (fd >= 0) {
                    bytes.resize(1024);
                    bytes.resize(qsizetype(std::max<ssize_t>(0, ::read(fd, bytes.data(), size_t(bytes.size())))));
                    ::close(fd);
                }
            } else {
                result = ReadFileWithin(path, 1024, &bytes, &reason, FileKind::RegularOnly);
            }
            ASSERT_TRUE(swapped);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(reason, c.reason);
        }
    }

    // A name that changes at every look.
    ASSERT_TRUE(ReplaceFile(path, "first"));
    int swaps = 0;
    SetFileOpenHook([&](const QString&) {
        home.write("new.grf", QByteArray::number(++swaps));
        put(home.path("new.grf"));
    });
    QByteArray bytes;
    QString reason;
    EXPECT_EQ(ReadFileWithin(path, 1024, &bytes, &reason, FileKind::RegularOnly), FileReadResult::Unreadable);
    EXPECT_EQ(reason, QStringLiteral("文件正被使用"));
    EXPECT_GT(swaps, 1);
}

// Every message about a size says it in these words: the largest unit that
// holds it whole, or bytes where a message asks for them.
TEST(FileReader, SizesAreSaidInTheLargestWholeUnitOrInBytes)
{
    const struct {
        qint64 bytes;
        SizeUnit unit;
        QString text;
    } cases[] = {
        {0, SizeUnit::Largest, QStringLiteral("0 字节")},
        {1000, SizeUnit::Largest, QStringLiteral("1000 字节")},
        {1024, SizeUnit::Largest, QStringLiteral("1 KB")},
        {1536, SizeUnit::Largest, QStringLiteral("1536 字节")},
        {1024 * 1024 + 1024, SizeUnit::Largest, QStringLiteral("1025 KB")},
        {8 * 1024 * 1024, SizeUnit::Largest, QStringLiteral("8 MB")},
        {4 * 1024 * 1024, SizeUnit::Bytes, QStringLiteral("4194304 字节")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeText(c.bytes, c.unit), c.text) << c.bytes;
    EXPECT_EQ(FileTooLargeReason(256 * 1024 * 1024), QStringLiteral("文件过大（超过256 MB）"));
}
