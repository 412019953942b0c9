/*
 * Checks Md5Digest both through the one-shot digestOfBytes and through init, update and finalize
 * on an object, against known MD5 vectors, plus digestOfFile on missing, special and block-sized
 * files. text() is the lowercase hex digest, set only once finalize has run.
 */
#include "platform/text/Md5Digest.h"

#include "support/TextTestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

TEST(Md5Digest, Rfc1321Vectors)
{
    const struct {
        const char* input;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(Md5Digest::digestOfBytes(QByteArray(v.input)), QLatin1String(v.digest)) << v.input;

        // The same through the steps, fed in pieces of memory and arrays.
        Md5Digest d;
        d.init();
        const QByteArray in(v.input);
        // The input is split at half its length and fed once as pointer and length and once as a
        // QByteArray; for "" both parts are empty, for "a" the first part is empty, so empty
        // updates must change nothing.
        const qsizetype half = in.size() / 2;
        d.update(in.constData(), half);
        d.update(in.mid(half));
        d.finalize();
        EXPECT_EQ(d.text(), QLatin1String(v.digest)) << v.input;
    }
}

// text() stays empty after update until finalize, and init clears it again, so init resets the
// whole state.
TEST(Md5Digest, TextIsEmptyUntilFinalizedAndAfterInit)
{
    Md5Digest d;
    EXPECT_TRUE(d.text().isEmpty());
    d.init();
    d.update(QByteArray("abc"));
    EXPECT_TRUE(d.text().isEmpty());
    d.finalize();
    EXPECT_EQ(d.text(), QLatin1String("900150983cd24fb0d6963f7d28e17f72"));
    d.init();
    EXPECT_TRUE(d.text().isEmpty());
}

TEST(Md5Digest, CopyCarriesOnIndependently)
{
    Md5Digest a;
    a.init();
    a.update(QByteArray("ab"));
    // The copy takes the state after "ab" and then goes on by itself: a ends on "abc", b on "abd".
    Md5Digest b = a;
    a.update(QByteArray("c"));
    b.update(QByteArray("d"));
    a.finalize();
    b.finalize();
    EXPECT_EQ(a.text(), Md5Digest::digestOfBytes("abc"));
    EXPECT_EQ(b.text(), Md5Digest::digestOfBytes("abd"));
}

TEST(Md5Digest, MissingFileIsTheDigestOfNoData)
{
    ScopedProgramHome home;
    Md5Digest d;
    EXPECT_EQ(d.digestOfFile(home.path("nothing.bin")), QLatin1String("d41d8cd98f00b204e9800998ecf8427e"));
    // digestOfFile also leaves the object finalized, so text() afterwards gives the same digest.
    EXPECT_EQ(d.text(), QLatin1String("d41d8cd98f00b204e9800998ecf8427e"));
}

// What is no regular file counts as no data, and is never opened: a FIFO
// in a listed file's place held the update's check, and a device would have
// been read without end.
TEST(Md5Digest, WhatIsNoRegularFileIsTheDigestOfNoDataAndNeverOpened)
{
    ScopedProgramHome home;
    const QString fifo = home.path("fifo.bin");
    ASSERT_TRUE(MakeOddFile(fifo, OddFile::Fifo));
    ASSERT_TRUE(MakeOddFile(home.path("zero.bin"), OddFile::LinkToDevZero));
    // OpenWatch records whether the FIFO is ever opened, and EndsWithoutWaitingOnFifo fails if the
    // call blocks on it; the link to /dev/zero must likewise give the digest of no data.
    OpenWatch fifoOpened(fifo);
    ASSERT_TRUE(fifoOpened.valid());
    for (const char* name : {"fifo.bin", "zero.bin"}) {
        SCOPED_TRACE(name);
        QString digest;
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(fifo, [&] { digest = Md5Digest().digestOfFile(home.path(name)); }));
        EXPECT_EQ(digest, QLatin1String("d41d8cd98f00b204e9800998ecf8427e"));
    }
    EXPECT_FALSE(fifoOpened.opened());
}

TEST(Md5Digest, FilesAroundTheBlockSize)
{
    ScopedProgramHome home;
    const struct {
        qint64 size;
        const char* digest; // of that many zero bytes, then "x" when odd
    } cases[] = {
        {0, "d41d8cd98f00b204e9800998ecf8427e"},
        {Md5Digest::kFileBlockSize, "96995b58d4cbf6aaa9041b4f00c7f6ae"},
        {Md5Digest::kFileBlockSize + 1, "e44349e203c60d1e4e3c3ffc0d9a89d1"},
    };
    for (const auto& c : cases) {
        QByteArray content(c.size, '\0');
        // Only the size past one block gets an 'x' at its end, so the last case's second read
        // holds one byte that differs from zero.
        if (c.size > Md5Digest::kFileBlockSize)
            content[c.size - 1] = 'x';
        home.write("f.bin", content);
        Md5Digest d;
        EXPECT_EQ(d.digestOfFile(home.path("f.bin")), QLatin1String(c.digest)) << c.size;
    }
}

TEST(Md5Digest, RunsNoWindowEventsWhileAFileIsRead)
{
    ScopedProgramHome home;
    home.write("f.bin", QByteArray(1000, 'a'));
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    Md5Digest d;
    EXPECT_EQ(d.digestOfFile(home.path("f.bin")), Md5Digest::digestOfBytes(QByteArray(1000, 'a')));
    // The queued call has not run, so reading the file does not turn the event loop.
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();  // it was waiting all along
    EXPECT_TRUE(ran);
}
