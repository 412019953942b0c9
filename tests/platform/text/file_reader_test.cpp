// Files read within a bound: a file past its limit is never read whole,
// whatever it is.

#include "platform/text/FileReader.h"

#include "support/TextTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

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
        EXPECT_EQ(ReadFileWithin(home.path(c.file), 10, &bytes, &reason), c.result);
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
    EXPECT_EQ(ReadFileWithin(path, 1000, &bytes), FileReadResult::TooLarge);
    EXPECT_TRUE(bytes.isEmpty());
    ::close(writer);
}

// Files that must be regular files (templates, plug-in libraries): anything
// else is refused before a byte is read, a FIFO without waiting for a
// writer; a regular file's bytes take its size in memory, not a chunk more.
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
    const struct {
        const char* file;
        FileReadResult result;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"small.dat", FileReadResult::Read, "12345", {}},
        {"large.dat", FileReadResult::Read, large, {}},
        {"fifo.dat", FileReadResult::Unreadable, {}, QStringLiteral("不是普通文件")},
        {"zero.dat", FileReadResult::Unreadable, {}, QStringLiteral("不是普通文件")},
        {"folder.dat", FileReadResult::Unreadable, {}, QStringLiteral("同名的是文件夹，不是文件")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QByteArray bytes;
        QString reason;
        FileReadResult result = FileReadResult::Read;
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(fifo, [&] {
            result = ReadFileWithin(home.path(c.file), 1024 * 1024, &bytes, &reason, FileKind::RegularOnly);
        }));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(reason, c.reason);
        if (c.result == FileReadResult::Read) {
            EXPECT_EQ(bytes.capacity(), bytes.size());
        }
        // Opening alone is refused alike.
        qint64 size = -1;
        const int fd = OpenRegularFileWithin(home.path(c.file), 1024 * 1024, &size, &reason);
        EXPECT_EQ(fd >= 0, c.result == FileReadResult::Read);
        if (fd >= 0) {
            EXPECT_EQ(size, c.bytes.size());
            ::close(fd);
        } else {
            EXPECT_EQ(reason, c.reason);
        }
    }
    // Past its limit, a regular file is not opened.
    QString reason;
    EXPECT_EQ(OpenRegularFileWithin(home.path("large.dat"), 1024, nullptr, &reason), -1);
    EXPECT_EQ(reason, QStringLiteral("文件过大（超过1 KB）"));
}
