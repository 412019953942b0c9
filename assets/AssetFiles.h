#pragma once
// Documents (文档信息) and pictures (图片信息) of an asset: the lists that show
// them, the pending changes the card collects, their savers (inside the
// card's transaction) and opening one through a file under TempFile/.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class IconImageList;
class WindowBase;
class QListWidget;

// Documents and pictures of this size or more are not stored.
inline constexpr qint64 kMaxDocumentBytes = 5242880;

inline const QString kDocumentTooLargeMessage = QStringLiteral("为了利于数据传输保存,请不要添加大于5M的文件!!");
inline const QString kPictureTooLargeMessage = QStringLiteral("为了利于数据传输保存,请不要添加大于5M的图片!!");

enum class FileToStore { Read, Unreadable, TooLarge };
// Reads a file to be stored in the database into *bytes; TooLarge when it
// holds kMaxDocumentBytes or more (nothing beyond the limit is read),
// Unreadable when it is missing or no regular file (a FIFO, a device: never
// opened, so the window is not held).
FileToStore ReadFileToStore(const QString& path, QByteArray* bytes);

enum PendingDocumentState {
    DocumentReplaced = 0,  // new content and name for a stored row
    DocumentAdded = 1,     // a new row
    DocumentRemoved = 2,   // the stored row goes
};

struct PendingDocument {
    QString number;  // 编号
    QString name;    // 名称: the file name without its folder
    QString path;    // the chosen file; empty for a removal
    PendingDocumentState state = DocumentAdded;
    QByteArray content;  // read by ReadPendingDocumentFiles before the save
    bool contentRead = false;  // content holds the file as last read
};

// Reads the file of every added or replaced entry into its content before
// the save's transaction; false with a message naming the file that could
// not be read or is too large.
bool ReadPendingDocumentFiles(QList<PendingDocument>& pending, QString* message);

// What the card says when the documents or the pictures cannot be saved,
// before the reason.
inline const QString kDocumentsSaveFailed = QStringLiteral("文档信息保存失败！错误信息:\r\n");
inline const QString kPicturesSaveFailed = QStringLiteral("固定资产图片添加失败！错误信息:\r\n");

// Applies the pending changes in order, inside the caller's transaction.
// A replaced document that is not stored exactly once for the asset, and
// an added or replaced entry whose file was not read first, refuse the
// save without writing it: result refused in kDocumentsSaveFailed and the
// reason ("文档数据重复,请与管理员联系!", also the result's notice, to be
// shown first; "文档文件没有读入:" and the file), warning icon. False when
// refused or a statement failed (a count that failed heeded by result).
bool SaveAssetDocuments(ConnectionObject& db, const QString& asset, const QList<PendingDocument>& pending,
                        WriteResult& result);

// Fills a list view with the asset's documents: text 名称, the icon of its
// file type, item data (Qt::UserRole) 编号 as text. False after the query's
// error was shown.
bool LoadAssetDocumentList(QListWidget* list, IconImageList& icons, const QString& asset);

// Writes the stored document under <program>/TempFile/ and opens it with the
// desktop's opener (an executable is written but not started). Says so when
// the file cannot be written; nothing when there is no such document.
void OpenAssetDocument(const QString& number);

enum PendingPictureState {
    PictureReplaced = 0,
    PictureAdded = 1,
    PictureDeleted = 2,
};

struct PendingPictureRecord {
    QByteArray bytes;  // JPEG
    QString description;
    QString number;  // 图片编号
    PendingPictureState state = PictureAdded;
};

// Applies the pending pictures in order; as SaveAssetDocuments, refused in
// kPicturesSaveFailed and "图片数据重复,请与管理员联系!".
bool SaveAssetPictures(ConnectionObject& db, const QString& asset, const QList<PendingPictureRecord>& pending,
                       WriteResult& result);

// Fills a list view with the asset's pictures: text 图片说明, a 100 x 100
// thumbnail, item data (Qt::UserRole) 图片编号 as text. False after the
// query's error was shown.
bool LoadAssetPictureList(QListWidget* list, IconImageList& images, const QString& asset);

// Writes the stored picture to <program>/TempFile/<number>.jpg and opens it.
void ViewAssetPicture(const QString& number);

// The picture re-encoded in the format of the type (1 BMP, 2 JPEG, 3 GIF,
// 4 TIFF, 5 PNG); false for bytes that are no picture, a type outside 1 to
// 5, or a format this installation cannot write.
bool ReencodePicture(const QByteArray& bytes, int type, QByteArray* result);

// Opens AssetPictureWindow modally (mode 1 add, 0 replace, with the
// description it starts with); store receives the JPEG bytes and the
// description when the user confirms (only while the opener is open).
void OpenAssetPictureWindow(int mode, const QString& description,
                            std::function<void(const QByteArray& jpeg, const QString& description)> store,
                            WindowBase* opener);

// The routine OpenAssetPictureWindow handed to the picture window being
// made (taken once; empty when the window was opened otherwise).
std::function<void(const QByteArray& jpeg, const QString& description)> TakeAssetPictureStore();

// The name a stored file gets under TempFile/: the number, "_" and the
// file's own name with folders, "..", characters no file name may hold and
// trailing dots and blanks taken out (just the number when the name is
// empty). Never leaves the folder, and never takes more bytes than a
// folder takes in a name: a longer one is cut at the end of its stem, its
// extension kept (FitFileName).
QString TempFileName(const QString& number, const QString& name);

// Whether a file of that name and content would run as a program when
// opened (by its type, or an executable header or "#!" at its start).
bool IsExecutableFile(const QString& fileName, const QByteArray& content);
