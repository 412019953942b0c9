/*
 * Checks a name and password against the employees, and runs the frameless login window. onCreate
 * centres the form, loads the picture and the config document, and fills in the remembered names.
 * Clicking the name field swaps it for a combo box of those names, which stays until a name is
 * chosen or focus leaves. DoLogin sets the global login state in order: CheckLogin, the user's
 * details, saving the remembered name and writing a log line. Only then does it close the window
 * with gLoginOk true.
 */
#include "system/LoginWindow.h"

#include "core/ClientConfig.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "platform/text/FileReader.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Md5Digest.h"
#include "platform/text/Paths.h"
#include "system/SystemData.h"

#include <QAbstractItemView>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

WB_REGISTER_WINDOW(LoginWindow);

bool CheckLogin(const QString& userName, QString& password, QString& numberOut, bool wantNumber,
                bool* queryFailed)
{
    // The caller's password becomes its digest here, so the lookup compares digests; after this
    // call the caller's variable no longer holds the plain text.
    password = PasswordDigest(password);
    const Lookup<CodeNamePair> found = FindLoginEmployee(gConnection, userName, password);
    if (queryFailed)
        *queryFailed = found.isFailed();
    if (found.isFailed()) {
        ShowQueryError(found.words());
        return false;
    }
    // A user that is not found gives an empty pair, whose empty name fails the final test, so an
    // unknown user is refused without any error shown.
    const CodeNamePair employee = found.valueOr(CodeNamePair());
    if (wantNumber && !employee.name.isEmpty())
        numberOut = employee.code;
    // The database may match ignoring case or trailing spaces; the name
    // must be exactly the one typed.
    return employee.name == userName && !employee.name.trimmed().isEmpty();
}

LoginWindow::LoginWindow() : WindowBase(QStringLiteral("LoginWindow"))
{
    setupForm(ui);
}

void LoginWindow::onCreate()
{
    QWidget* f = form();
    f->setWindowFlag(Qt::FramelessWindowHint, true);
    if (const QScreen* screen = f->screen())
        f->move(screen->availableGeometry().center() - f->rect().center());
    QByteArray picture;
    if (ReadFileWithin(ProgramPath(QStringLiteral("\\Login.dll")), kMaxPictureFileBytes, &picture) ==
        FileReadResult::Read) {
        // The picture bytes pass through XorBytes with LoginPictureKey before decoding. A file
        // that is missing, too long or does not decode leaves the form's own picture and style
        // sheet.
        const QImage image = DecodePicture(XorBytes(LoginPictureKey(), picture));
        if (!image.isNull()) {
            ui.图片框1->setStyleSheet(QString());
            ui.图片框1->setPixmap(QPixmap::fromImage(image));
        }
    }
    // gEditionMode is 1 for the warehouse edition and 2 for the other, as the log line in DoLogin
    // shows; the box shows the last mode set.
    ui.选择框1->setChecked(gEditionMode == 1);

    // The document stays in gConfigDocument while the window is open: DoLogin adds the name to it,
    // saves it and then drops it.
    gConfigDocument = LoadConfigDocument(ProgramPath(QStringLiteral("\\config.dat")));
    const QStringList names = RememberedLoginNames(gConfigDocument);
    ui.CB_登录记录->addItems(names);
    // The last remembered name goes into the field, which sends focus to the password below.
    if (!names.isEmpty())
        ui.Edit_用户名->setText(names.last());
    if (!ui.Edit_用户名->text().isEmpty())
        ui.Edit_密码->setFocus();
    else
        ui.Edit_用户名->setFocus();
    gFixedCols = ConfigDocumentValue(gConfigDocument, QStringLiteral("Config/FixedCols"));

    ui.Edit_用户名->installEventFilter(this);
    ui.图片框1->installEventFilter(this);
    ui.CB_登录记录->installEventFilter(this);
    connect(ui.CB_登录记录, &QComboBox::activated, this, [this] { hideNameList(); });
    connect(ui.Edit_密码, &QLineEdit::returnPressed, this, &LoginWindow::DoLogin);
    connect(ui.图形按钮1, &QPushButton::clicked, this, &LoginWindow::DoLogin);
    connect(ui.图形按钮2, &QPushButton::clicked, this, [this] { close(); });
}

void LoginWindow::showNameList()
{
    ui.Edit_用户名->hide();
    // The field is disabled as well as hidden, so it cannot take focus or input while the combo
    // box stands in its place.
    ui.Edit_用户名->setEnabled(false);
    ui.外形框1->hide();
    ui.CB_登录记录->show();
    ui.CB_登录记录->setFocus();
    // The combo box starts with the typed name as its text, and the matching remembered entry is
    // selected when there is one.
    ui.CB_登录记录->setEditText(ui.Edit_用户名->text());
    const int index = ui.CB_登录记录->findText(ui.Edit_用户名->text(), Qt::MatchExactly);
    if (index >= 0)
        ui.CB_登录记录->setCurrentIndex(index);
}

void LoginWindow::hideNameList()
{
    // Both the activated signal and the focus-out filter call this, and the visibility check keeps
    // a second call from overwriting the name again.
    if (!ui.CB_登录记录->isVisible())
        return;
    ui.Edit_用户名->setEnabled(true);
    ui.Edit_用户名->show();
    ui.外形框1->show();
    // The frame and the picture go to the bottom of the stacking order, which leaves the name
    // field above them.
    ui.外形框1->lower();
    ui.图片框1->lower();
    ui.CB_登录记录->hide();
    ui.Edit_用户名->setText(ui.CB_登录记录->currentText());
    ui.Edit_密码->setFocus();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A left click opens the list only when there are remembered names, and the click is consumed
    // so the field does not receive it.
    if (watched == ui.Edit_用户名 && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && ui.CB_登录记录->count() > 0) {
        showNameList();
        return true;
    }
    // Losing focus to the combo box's own drop-down list keeps it open; losing focus anywhere else
    // swaps the field back.
    if (watched == ui.CB_登录记录 && event->type() == QEvent::FocusOut && !ui.CB_登录记录->view()->isVisible()) {
        hideNameList();
    }
    if (watched == ui.图片框1) {
        // Dragging the picture moves the frameless window.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
                m_dragging = true;
                // The offset from the frame's top-left corner to the cursor is kept so the window
                // follows the cursor without jumping. For example, a press at 40,20 inside the
                // frame keeps the frame at the cursor minus 40,20.
                m_dragOffset = me->globalPosition().toPoint() - form()->frameGeometry().topLeft();
                return true;
            }
            if (type == QEvent::MouseMove && m_dragging) {
                form()->move(me->globalPosition().toPoint() - m_dragOffset);
                return true;
            }
        }
        if (type == QEvent::MouseButtonRelease)
            m_dragging = false;
    }
    return WindowBase::eventFilter(watched, event);
}

void LoginWindow::DoLogin()
{
    // The user is cleared first so that a failed login never leaves an earlier user's details
    // behind.
    gCurrentUser.clear();
    QString password = ui.Edit_密码->text();
    const QString name = ui.Edit_用户名->text();
    QString employeeCode;
    bool queryFailed = false;
    gLoginOk = CheckLogin(name, password, employeeCode, true, &queryFailed);
    // The edition is taken from the box even when the login then fails.
    gEditionMode = ui.选择框1->isChecked() ? 1 : 2;
    if (!gLoginOk) {
        if (queryFailed)
            return;  // CheckLogin has said why
        Runtime::instance().message(kWrongLoginMessage, MB_ICONINFORMATION);
        ui.Edit_密码->clear();
        ui.Edit_密码->setFocus();
        return;
    }

    // Without the user's company and rights nobody is logged in.
    const Lookup<CurrentUserRecord> user = LoadUserDetails(gConnection, employeeCode);
    // A found record with an empty employee code counts as no user. Only a failed query is shown;
    // a missing record ends the login without a message.
    if (!user.isFound() || user.value().Employee.code.isEmpty()) {
        gLoginOk = false;
        if (user.isFailed())
            ShowQueryError(user.words());
        return;
    }
    gCurrentUser = user.value();

    RememberLoginName(gConfigDocument, name);
    // The login stands without the name remembered; the old file stays.
    const QString configPath = ProgramPath(QStringLiteral("\\config.dat"));
    QString why;
    if (!SaveConfigDocument(gConfigDocument, configPath, &why))
        Runtime::instance().message(FileNotSavedMessage(configPath, why), MB_ICONWARNING);
    // A log line that went with a session no new one could replace (said
    // by WriteSystemLog) leaves a main window without a database: nobody
    // is logged in.
    if (!WriteSystemLog(QStringLiteral("登录") +
                        (gEditionMode == 1 ? QStringLiteral("仓库管理") : QStringLiteral("固定资产管理")) +
                        QStringLiteral("系统")) &&
        gConnection.lastFailure() == FailureKind::ConnectionLost) {
        gLoginOk = false;
        gCurrentUser.clear();
        return;
    }
    // The document is dropped once the name has been saved.
    gConfigDocument = QDomDocument();
    LoadGridColors();
    close();
}
