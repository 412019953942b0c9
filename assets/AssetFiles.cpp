/*
 * Stores, lists and opens the documents and pictures of one asset. A card's pending documents are
 * read from disk by ReadPendingDocumentFiles before the save, and SaveAssetDocuments refuses any
 * entry not read that way; SaveAssetPictures writes pictures whose bytes are already held. Both
 * run statement by statement on the caller's connection and stop at the first failure. Lists are
 * filled through fillAssetList, and opening a stored item writes its bytes into the TempFile
 * folder before handing the file to the desktop. The picture window gets its store callback
 * through a single static slot that OpenAssetPictureWindow fills and TakeAssetPictureStore
 * empties.
 */
#include "assets/AssetFiles.h"

#include "assets/AssetHandOver.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "core/widgets/IconImageList.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/FileReader.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QListWidget>
#include <QPointer>
#include <QSet>

#include <climits>
#include <optional>

namespace {

const QString kDocumentDuplicate = QStringLiteral("文档数据重复,请与管理员联系!");
const QString kPictureDuplicate = QStringLiteral("图片数据重复,请与管理员联系!");

// Inside a save: whether the stored file a replacement is to rewrite is
// stored exactly once for the number and the asset. False when it is not
// (result refused in heading and duplicate, which is its notice as well) or
// the count failed (heeded by result).
bool storedOnce(ConnectionObject& db, const QString& table, const QString& numberColumn, const QString& number,
                const QString& asset, const QString& heading, const QString& duplicate, WriteResult& result)
{
    // The row is matched on both its own number and the asset, so a number stored under another
    // asset counts as zero here.
    const Lookup<qint64> rows = QueryCount(db,
                                           QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") +
                                               numberColumn + QStringLiteral(" = ? AND 资产编号 = ?"),
                                           {number, asset});
    // A failed count has already been recorded in result by heed, which returns false.
    if (!result.heed(rows))
        return false;
    // Exactly one row passes; zero or two and more (say a count of 2) refuse with the duplicate
    // text as both notice and message.
    if (rows.value() == 1)
        return true;
    result.notice = duplicate;
    return result.refuse(heading + duplicate, WriteResult::Tone::Warning);
}

// A file name part with nothing that could lead out of the folder or that
// some system refuses in a name.
QString sanitisePart(const QString& text)
{
    // Only the last path part is kept, so "a/b/..x" becomes "..x" before its characters are
    // checked.
    QString name = NormalizePath(text);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        // Control characters, DEL and the reserved characters each become one underscore, so the
        // length does not change.
        if (c.unicode() < 0x20 || c == QChar(0x7F) || QStringLiteral("<>:\"/\\|?*").contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    // Repeated until none is left, since one pass turns "..." into ".." only; "..x" ends up as
    // ".x", and the leading dot is then dropped, leaving "x".
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    // Windows drops trailing dots and blanks ("a.exe." opens as "a.exe").
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front().isSpace()))
        out.remove(0, 1);
    // The result may be empty, e.g. for "..."; TempFileName then falls back to the other part.
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back().isSpace()))
        out.chop(1);
    return out;
}

// Writes the bytes to TempFile/<fileName> and opens the file with the
// desktop's opener; a program is written but not started. Every failure
// is told to the user.
void writeTempFileAndOpen(const QString& fileName, const QByteArray& bytes)
{
    Runtime& rt = Runtime::instance();
    // Every opened file goes into this one TempFile folder under the program's path.
    const QString folder = ProgramPath(QStringLiteral("TempFile"));
    const QString path = QDir(folder).filePath(fileName);
    const auto cannotWrite = [&](const QString& reason) {
        rt.message(QStringLiteral("无法写入临时文件,文件未打开:\r\n") + QDir::toNativeSeparators(path) +
                       (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason),
                   MB_ICONWARNING);
    };
    // The file must land directly in the folder: an empty name, or one whose separators or ".."
    // parts lead elsewhere, changes the absolute folder and is refused before anything is created.
    if (fileName.isEmpty() || QFileInfo(path).absolutePath() != QDir(folder).absolutePath()) {
        cannotWrite(QString());
        return;
    }
    if (!QDir().mkpath(folder)) {
        cannotWrite(QString());
        return;
    }
    // Written whole or not at all; a link of that name is replaced, never
    // followed.
    QString reason;
    if (!WriteFileWhole(path, bytes, &reason)) {
        cannotWrite(reason);
        return;
    }

    // Checked after writing, so an executable stays in the folder for the user to find but is not
    // opened.
    if (IsExecutableFile(fileName, bytes)) {
        rt.message(QStringLiteral("文件已写入") + QDir::toNativeSeparators(path) +
                       QStringLiteral(",它是可执行程序,为安全起见没有启动它。"),
                   MB_ICONINFORMATION);
        return;
    }
    // Reached only for a name inside the folder, a file fully written and content that passed
    // IsExecutableFile.
    rt.openWrittenFile(path);
}

// The stored bytes of one row: nullopt after the query's error was shown.
std::optional<QByteArray> readStoredBytes(const QString& sql, const QString& number, const QString& bytesField,
                                          QString* name = nullptr)
{
    RecordsetObject rs;
    rs.setActiveConnection(gConnection);
    // The number is the only bound parameter, so the SQL must hold exactly one placeholder.
    if (!rs.open(sql, {number})) {
        ShowQueryError(gConnection);
        return std::nullopt;
    }
    QByteArray bytes;
    // With no row the bytes stay empty and name is left as it was; callers treat empty bytes as
    // nothing to open.
    if (rs.hasRow()) {
        bytes = rs.value(bytesField).toByteArray();
        if (name)
            *name = rs.text(QStringLiteral("名称"));
    }
    rs.close();
    return bytes;
}

// Fills a list view and its images (side x side) with one item per row of
// the asset; false after the query's error was shown.
bool fillAssetList(QListWidget* list, IconImageList& images, int side, const QString& sql, const QString& asset,
                   const std::function<QListWidgetItem*(const RecordsetObject&)>& makeItem)
{
    // The images are attached before the query, so even a failed fill leaves the list wired to
    // this image list with the given side.
    images.AttachToListView(list, side, side);
    RecordsetObject rs;
    rs.setActiveConnection(gConnection);
    if (!rs.open(sql, {asset})) {
        ShowQueryError(gConnection);
        return false;
    }
    // The list and its images are emptied only after the query succeeded, so a failure keeps the
    // old items on show.
    list->clear();
    images.RemoveAll();
    // Items are added in the query's order, one per row.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        list->addItem(makeItem(rs));
    rs.close();
    return true;
}

// One open request of the picture window: the callback that stores its result and the card that
// asked for it.
struct PictureStoreRequest {
    std::function<void(const QByteArray&, const QString&)> store;
    // Kept apart from opener because a null QPointer cannot tell "no opener given" from "opener
    // destroyed since".
    bool hasOpener = false;
    QPointer<WindowBase> opener;
};

// A single process-wide slot; a second opening replaces whatever request is still in it.
std::optional<PictureStoreRequest>& pendingPictureStore()
{
    static std::optional<PictureStoreRequest> slot;
    return slot;
}

} // namespace

// Joins the cleaned number and name with an underscore, e.g. "A01" and "说明书.pdf" give
// "A01_说明书.pdf"; with an empty number only the name is used, with an empty name only the number.
QString TempFileName(const QString& number, const QString& name)
{
    QString base = sanitisePart(number);
    const QString own = sanitisePart(name);
    if (base.isEmpty())
        base = own;
    else if (!own.isEmpty())
        base += QLatin1Char('_') + own;
    // The number before it must not make a name the folder refuses.
    return FitFileName(base, NAME_MAX);
}

bool IsExecutableFile(const QString& fileName, const QByteArray& content)
{
    static const QSet<QString> programTypes = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("scr"), QStringLiteral("pif"),
        QStringLiteral("cpl"), QStringLiteral("hta"), QStringLiteral("jar"), QStringLiteral("js"),
        QStringLiteral("jse"), QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("wsf"),
        QStringLiteral("wsh"), QStringLiteral("ps1"), QStringLiteral("psm1"), QStringLiteral("reg"),
        QStringLiteral("lnk"), QStringLiteral("url"), QStringLiteral("scf"), QStringLiteral("inf"),
        QStringLiteral("dll"), QStringLiteral("sys"), QStringLiteral("ocx"), QStringLiteral("sh"),
        QStringLiteral("bash"), QStringLiteral("csh"), QStringLiteral("ksh"), QStringLiteral("zsh"),
        QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("appimage"), QStringLiteral("desktop"),
        QStringLiteral("command"), QStringLiteral("app"), QStringLiteral("py"), QStringLiteral("pyw"),
        QStringLiteral("pl"), QStringLiteral("rb"), QStringLiteral("php"), QStringLiteral("elf"),
        QStringLiteral("out"), QStringLiteral("apk"), QStringLiteral("deb"), QStringLiteral("rpm"),
    };
    // The suffix is lowercased, so "SETUP.EXE" matches "exe"; a name without a suffix gives an
    // empty type, which is not in the set.
    const QString type = QFileInfo(fileName).suffix().toLower();
    if (programTypes.contains(type))
        return true;
    // Programs whatever their name: Windows (MZ), ELF, Mach-O, scripts.
    static const QByteArray headers[] = {
        QByteArray("MZ"),
        QByteArray("\x7f" "ELF"),
        QByteArray("#!"),
        QByteArray("\xfe\xed\xfa\xce"),
        QByteArray("\xfe\xed\xfa\xcf"),
        QByteArray("\xce\xfa\xed\xfe"),
        QByteArray("\xcf\xfa\xed\xfe"),
        QByteArray("\xca\xfe\xba\xbe"),
    };
    // A file whose name passed is still caught by its first bytes.
    for (const QByteArray& header : headers)
        if (content.startsWith(header))
            return true;
    return false;
}

// ---------------------------------------------------------------- documents

FileToStore ReadFileToStore(const QString& path, QByteArray* bytes)
{
    // Cleared first so a caller never sees bytes from a failed or refused read.
    bytes->clear();
    // An empty path is refused without touching the disk.
    if (path.isEmpty())
        return FileToStore::Unreadable;
    // A file of the limit is too large; a FIFO or a device is never opened
    // (a FIFO without a writer would hold the window).
    switch (ReadFileWithin(path, kMaxDocumentBytes - 1, bytes, nullptr, FileKind::RegularOnly)) {
    case FileReadResult::Read:
        return FileToStore::Read;
    case FileReadResult::TooLarge:
        return FileToStore::TooLarge;
    case FileReadResult::Unreadable:
    case FileReadResult::NotRegular:
        break;
    }
    return FileToStore::Unreadable;
}

bool ReadPendingDocumentFiles(QList<PendingDocument>& pending, QString* message)
{
    // Entries are read in list order, and the first failure stops the loop; entries before it keep
    // their freshly read bytes.
    for (PendingDocument& entry : pending) {
        // A removed document is only deleted by the save, so its file is not needed.
        if (entry.state == DocumentRemoved)
            continue;
        // Reset before reading, so an entry whose read fails stays marked unread and
        // SaveAssetDocuments refuses it.
        entry.content.clear();
        entry.contentRead = false;
        const QString shown = QDir::toNativeSeparators(entry.path);
        QByteArray bytes;
        switch (ReadFileToStore(entry.path, &bytes)) {
        case FileToStore::Unreadable:
            if (message)
                *message = QStringLiteral("文档文件无法读取,没有保存:\r\n") + shown;
            return false;
        case FileToStore::TooLarge:
            if (message)
                *message = kDocumentTooLargeMessage + QStringLiteral("\r\n") + shown;
            return false;
        case FileToStore::Read:
            break;
        }
        entry.content = std::move(bytes);
        entry.contentRead = true;
    }
    return true;
}

bool SaveAssetDocuments(ConnectionObject& db, const QString& asset, const QList<PendingDocument>& pending,
                        WriteResult& result)
{
    // Stops at the first failure: the caller rolls back, and the error
    // shown is that statement's own.
    for (const PendingDocument& entry : pending) {
        // ReadPendingDocumentFiles must have run for the same list, otherwise every added or
        // replaced entry is refused here.
        if (entry.state != DocumentRemoved && !entry.contentRead)
            return result.refuse(kDocumentsSaveFailed + QStringLiteral("文档文件没有读入:") + entry.path,
                                 WriteResult::Tone::Warning);
        switch (entry.state) {
        case DocumentAdded:
            // A failed statement returns false without touching result; the statement's own error
            // stands.
            if (!db.execute(QStringLiteral("INSERT INTO 文档信息 (编号, 名称, 资产编号, 文档) VALUES (?, ?, ?, ?)"),
                            {entry.number, entry.name, asset, QVariant(entry.content)}))
                return false;
            break;
        case DocumentReplaced:
            // Checked first so the UPDATE below rewrites exactly one stored row, not none and not
            // several.
            if (!storedOnce(db, QStringLiteral("文档信息"), QStringLiteral("编号"), entry.number, asset,
                            kDocumentsSaveFailed, kDocumentDuplicate, result))
                return false;
            if (!db.execute(QStringLiteral("UPDATE 文档信息 SET 文档 = ?, 名称 = ? WHERE 编号 = ? AND 资产编号 = ?"),
                            {QVariant(entry.content), entry.name, entry.number, asset}))
                return false;
            break;
        case DocumentRemoved:
            if (!db.execute(QStringLiteral("DELETE FROM 文档信息 WHERE 编号 = ? AND 资产编号 = ?"),
                            {entry.number, asset}))
                return false;
            break;
        }
    }
    return true;
}

bool LoadAssetDocumentList(QListWidget* list, IconImageList& icons, const QString& asset)
{
    // Documents show as 32-pixel icons chosen by the file type of their name, in the order they
    // were stored.
    return fillAssetList(list, icons, 32, QStringLiteral("SELECT 编号, 名称 FROM 文档信息 WHERE 资产编号 = ? ORDER BY ID"),
                         asset, [&icons](const RecordsetObject& rs) {
                             const QString name = rs.text(QStringLiteral("名称"));
                             auto* item = new QListWidgetItem(icons.icon(icons.AddFileTypeIcon(name)), name);
                             // The item keeps the document number, which OpenAssetDocument takes.
                             item->setData(Qt::UserRole, rs.text(QStringLiteral("编号")));
                             return item;
                         });
}

void OpenAssetDocument(const QString& number)
{
    QString name;
    const std::optional<QByteArray> bytes = readStoredBytes(
        QStringLiteral("SELECT 名称, 文档 FROM 文档信息 WHERE 编号 = ?"), number, QStringLiteral("文档"), &name);
    // A failed query has already shown its error; an empty document or a missing row opens
    // nothing.
    if (!bytes || bytes->isEmpty())
        return;
    writeTempFileAndOpen(TempFileName(number, name), *bytes);
}

// ---------------------------------------------------------------- pictures

bool SaveAssetPictures(ConnectionObject& db, const QString& asset, const QList<PendingPictureRecord>& pending,
                       WriteResult& result)
{
    // Entries are written in list order, each matched on its picture number and the asset; the
    // first failing statement ends the save.
    for (const PendingPictureRecord& entry : pending) {
        switch (entry.state) {
        case PictureAdded:
            if (!db.execute(
                    QStringLiteral("INSERT INTO 图片信息 (资产编号, 图片编号, 图片数据, 图片说明) VALUES (?, ?, ?, ?)"),
                    {asset, entry.number, QVariant(entry.bytes), entry.description}))
                return false;
            break;
        case PictureDeleted:
            if (!db.execute(QStringLiteral("DELETE FROM 图片信息 WHERE 图片编号 = ? AND 资产编号 = ?"),
                            {entry.number, asset}))
                return false;
            break;
        case PictureReplaced:
            // As for documents, a replacement needs exactly one stored row before its bytes and
            // description are rewritten.
            if (!storedOnce(db, QStringLiteral("图片信息"), QStringLiteral("图片编号"), entry.number, asset,
                            kPicturesSaveFailed, kPictureDuplicate, result))
                return false;
            if (!db.execute(
                    QStringLiteral("UPDATE 图片信息 SET 图片数据 = ?, 图片说明 = ? WHERE 图片编号 = ? AND 资产编号 = ?"),
                    {QVariant(entry.bytes), entry.description, entry.number, asset}))
                return false;
            break;
        }
    }
    return true;
}

bool LoadAssetPictureList(QListWidget* list, IconImageList& images, const QString& asset)
{
    // Pictures show as 100-pixel thumbnails made from their stored bytes, labelled with their
    // description.
    return fillAssetList(
        list, images, 100,
        QStringLiteral("SELECT 图片编号, 图片说明, 图片数据 FROM 图片信息 WHERE 资产编号 = ? ORDER BY ID"), asset,
        [&images](const RecordsetObject& rs) {
            const int image = images.AddPicture(rs.value(QStringLiteral("图片数据")).toByteArray());
            auto* item = new QListWidgetItem(images.icon(image), rs.text(QStringLiteral("图片说明")));
            item->setData(Qt::UserRole, rs.text(QStringLiteral("图片编号")));
            return item;
        });
}

void ViewAssetPicture(const QString& number)
{
    const std::optional<QByteArray> bytes = readStoredBytes(
        QStringLiteral("SELECT 图片数据 FROM 图片信息 WHERE 图片编号 = ?"), number, QStringLiteral("图片数据"));
    if (!bytes || bytes->isEmpty())
        return;
    // The ".jpg" goes into the number part with an empty name, so picture "P7" is written as
    // "P7.jpg" without an underscore.
    writeTempFileAndOpen(TempFileName(number + QStringLiteral(".jpg"), QString()), *bytes);
}

bool ReencodePicture(const QByteArray& bytes, int type, QByteArray* result)
{
    // Type 1 to 5 picks the format at index type - 1, e.g. type 2 gives JPEG.
    static const char* const formats[] = {"BMP", "JPEG", "GIF", "TIFF", "PNG"};
    // Out-of-range types and empty bytes fail before any decoding.
    if (type < 1 || type > 5 || bytes.isEmpty())
        return false;
    const QImage image = DecodePicture(bytes);
    if (image.isNull())
        return false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, formats[type - 1]);
    // result is written only on success; a null result still reports whether the picture could be
    // encoded.
    if (!writer.canWrite() || !writer.write(image))
        return false;
    if (result)
        *result = buffer.data();
    return true;
}

void OpenAssetPictureWindow(int mode, const QString& description,
                            std::function<void(const QByteArray&, const QString&)> store, WindowBase* opener)
{
    Runtime& rt = Runtime::instance();
    // Mode and description travel through the hand-over, the store callback through the static
    // slot.
    rt.handOver<AssetHandOver>().pictureMode = mode;
    rt.handOver<AssetHandOver>().pictureDescription = description;
    // Any request left over from an earlier opening is replaced here.
    pendingPictureStore() = PictureStoreRequest{std::move(store), opener != nullptr, opener};
    rt.openModal(QStringLiteral("AssetPictureWindow"));
    // Whether or not a window took it, the request ends with this opening.
    pendingPictureStore().reset();
}

std::function<void(const QByteArray&, const QString&)> TakeAssetPictureStore()
{
    // Moving out of the optional leaves it holding a moved-from request, hence the reset; a second
    // call then finds nothing.
    std::optional<PictureStoreRequest> request = std::move(pendingPictureStore());
    pendingPictureStore().reset();
    // Without a request or without a callback, the caller gets an empty function and nothing is
    // stored.
    if (!request || !request->store)
        return {};
    return [req = std::move(*request)](const QByteArray& jpeg, const QString& description) {
        // Nothing goes to a card that has closed in the meantime.
        if (req.hasOpener && (!req.opener || req.opener->isClosed()))
            return;
        req.store(jpeg, description);
    };
}
