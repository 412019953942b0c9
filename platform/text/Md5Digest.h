#pragma once
// MD5 (RFC 1321) with the digest as 32 lower-case hexadecimal digits. The
// online update compares local files with the digests of its update list.

#include <QByteArray>
#include <QString>

#include <nettle/md5.h>

class Md5Digest {
public:
    Md5Digest();

    // Starts a new digest; the text becomes empty.
    void init();
    // Adds length bytes at data.
    void update(const void* data, qsizetype length);
    // Adds the bytes of the array.
    void update(const QByteArray& bytes);
    // Ends the digest; the text becomes its hexadecimal form.
    void finalize();
    // The text of the last finalize(); empty before the first.
    QString text() const;

    // The digest of the bytes, on an object of its own.
    static QString digestOfBytes(const QByteArray& bytes);
    // The digest of a file, read in blocks of 8 MiB. It runs no window
    // events: a window that must stay alive while a large file is read runs
    // it through WorkerThread::runAndWait. Opened as the program's other
    // files are (FileReader.h): what is not a regular file that can be read
    // (missing, a FIFO, a device) counts as empty (the digest of no data),
    // and is never opened. The result is also this object's text.
    QString digestOfFile(const QString& path);

    static constexpr qint64 kFileBlockSize = 8 * 1024 * 1024;

private:
    md5_ctx m_ctx;
    QString m_text;
};

// The stored form of a password: MD5 of its GBK bytes, 32 lower-case hex
// digits.
QString PasswordDigest(const QString& password);
