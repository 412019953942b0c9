#include "assets/AssetFiles.h"

// Placeholders until the document and picture work lands.
bool ReadPendingDocumentFiles(QList<PendingDocument>&, QString*)
{
    return false;
}

bool SaveAssetDocuments(ConnectionObject&, const QString&, const QList<PendingDocument>&, QString*)
{
    return false;
}

bool LoadAssetDocumentList(QListWidget*, IconImageList&, const QString&)
{
    return false;
}

void OpenAssetDocument(const QString&) {}

bool SaveAssetPictures(ConnectionObject&, const QString&, const QList<PendingPictureRecord>&, QString*)
{
    return false;
}

bool LoadAssetPictureList(QListWidget*, IconImageList&, const QString&)
{
    return false;
}

void ViewAssetPicture(const QString&) {}

bool ReencodePicture(const QByteArray&, int, QByteArray*)
{
    return false;
}

void OpenAssetPictureWindow(int, const QString&, std::function<void(const QByteArray&, const QString&)>, WindowBase*) {}
