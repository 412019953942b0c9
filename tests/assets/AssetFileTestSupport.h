#pragma once
// The fixture of the document and picture tests: the demo database with the
// administrator logged in, files of the test's own folder to choose, stored
// documents and pictures, and pictures made on the spot.

#include "masterdata/GoodsTestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

// Assets of the tests' own, apart from the demo assets.
inline const QString kTestAsset = QStringLiteral("GDZC2099000001");
inline const QString kOtherTestAsset = QStringLiteral("GDZC2099000002");

// A plain picture in the format ("PNG", "BMP", "JPEG").
inline QByteArray pictureBytes(const char* format, QSize size = QSize(30, 20), QColor color = Qt::blue)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// The format the bytes are in ("jpeg", "png", ...; empty for no picture).
inline QByteArray imageFormatOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

class AssetFilesFixture : public GoodsTest {
protected:
    // The tests start without the demo assets' documents, pictures,
    // accessories and custom items, so that numbers and rows are theirs.
    void SetUp() override
    {
        GoodsTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* table : {"文档信息", "图片信息", "附属设备", "自定数据", "全局定义"})
            run(QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
    }

    // A file below the test's folder with the bytes; its path.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(home).filePath(QStringLiteral("files/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    void storeDocument(const QString& number, const QString& name, const QByteArray& bytes,
                       const QString& asset = kTestAsset)
    {
        run(QStringLiteral("INSERT INTO 文档信息 (编号, 名称, 资产编号, 文档) VALUES (?, ?, ?, ?)"),
            {number, name, asset, QVariant(bytes)});
    }
    void storePicture(const QString& number, const QString& description, const QByteArray& bytes,
                      const QString& asset = kTestAsset)
    {
        run(QStringLiteral("INSERT INTO 图片信息 (图片编号, 资产编号, 图片说明, 图片数据) VALUES (?, ?, ?, ?)"),
            {number, asset, description, QVariant(bytes)});
    }

    // The rows of a query of three columns for the asset, as "a:b:c".
    QStringList rowTexts(const QString& sql, const QString& asset = kTestAsset)
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(sql, {asset})) << db.firstErrorText().toStdString();
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.text(0) + QLatin1Char(':') + rs.text(1) + QLatin1Char(':') +
                       QString::fromUtf8(rs.value(2).toByteArray());
        return out;
    }
    QStringList documents(const QString& asset = kTestAsset)
    {
        return rowTexts(QStringLiteral("SELECT 编号, 名称, 文档 FROM 文档信息 WHERE 资产编号 = ? ORDER BY 编号"), asset);
    }
    QStringList pictures(const QString& asset = kTestAsset)
    {
        return rowTexts(
            QStringLiteral("SELECT 图片编号, 图片说明, 图片数据 FROM 图片信息 WHERE 资产编号 = ? ORDER BY 图片编号"), asset);
    }
};
