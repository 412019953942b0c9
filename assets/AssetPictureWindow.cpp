/*
 * A picture dialog for the asset card. The user picks a file, confirm re-encodes it to JPEG, and
 * the bytes go with the description to the store callback taken at construction. The hand-over's
 * pictureMode only changes the wording between adding and replacing. The size limit is checked
 * both before and after re-encoding, and onDestroy resets the hand-over fields.
 */
#include "assets/AssetPictureWindow.h"

#include "assets/AssetFiles.h"
#include "assets/AssetHandOver.h"


WB_REGISTER_WINDOW(AssetPictureWindow);

namespace {
// The open dialog's filter: the picture types the window takes.
const QString kPictureFilter = QStringLiteral("图片文件(*.jpg *.gif *.bmp *.png)");
} // namespace

AssetPictureWindow::AssetPictureWindow() : WindowBase(QStringLiteral("AssetPictureWindow"))
{
    setupForm(ui);
    // The callback is taken once, when the window is constructed. If it is empty, confirm stores
    // nothing but still closes.
    m_store = TakeAssetPictureStore();
}

void AssetPictureWindow::onCreate()
{
    m_mode = handOver<AssetHandOver>().pictureMode;
    // Only mode 1 counts as adding; any other value shows the replacing wording.
    const bool adding = m_mode == 1;
    form()->setWindowTitle(adding ? QStringLiteral("添加资产图片") : QStringLiteral("修改资产图片"));
    ui.按钮1->setText(adding ? QStringLiteral("确认添加") : QStringLiteral("确认修改"));
    ui.Edit_图片说明->setText(handOver<AssetHandOver>().pictureDescription);
    connect(ui.Button_选择图片, &QPushButton::clicked, this, &AssetPictureWindow::choosePicture);
    connect(ui.按钮1, &QPushButton::clicked, this, &AssetPictureWindow::confirm);
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
}

void AssetPictureWindow::onDestroy()
{
    AssetHandOver& handOver = Runtime::instance().handOver<AssetHandOver>();
    handOver.pictureDescription.clear();
    // Resetting the hand-over means the next opening starts from an empty description in replace
    // mode, unless the caller sets them again.
    handOver.pictureMode = 0;
    m_store = {};
}

void AssetPictureWindow::choosePicture()
{
    const QString path = Runtime::instance().services().openFileName(QString(), QString(), kPictureFilter);
    // A cancelled dialog returns an empty path, which leaves the previous path in the box.
    if (!path.isEmpty())
        ui.Edit_图片路径->setText(path);
}

void AssetPictureWindow::confirm()
{
    Runtime& rt = Runtime::instance();
    if (rt.message(QStringLiteral("请确认操作,是否继续执行?"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A file that cannot be read, or is no picture, fails the re-encoding.
    QByteArray bytes;
    // Only TooLarge is refused here; any other result goes on to the re-encoding.
    if (ReadFileToStore(ui.Edit_图片路径->text(), &bytes) == FileToStore::TooLarge) {
        rt.message(kPictureTooLargeMessage, MB_ICONWARNING);
        return;
    }
    QByteArray jpeg;
    if (!ReencodePicture(bytes, 2, &jpeg)) {
        rt.message(QStringLiteral("图片转存失败,请重新选择图片!"), MB_ICONWARNING);
        return;
    }
    // What is stored is the JPEG, which may come out larger than the file.
    if (jpeg.size() >= kMaxDocumentBytes) {
        rt.message(kPictureTooLargeMessage, MB_ICONWARNING);
        return;
    }
    // The callback runs before close(), so the card receives the picture while this window is
    // still open.
    if (m_store)
        m_store(jpeg, ui.Edit_图片说明->text());
    close();
}
