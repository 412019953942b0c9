#include "system/LoginWindow.h"

#include "core/DataAccess.h"
#include "platform/text/Md5Digest.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "platform/text/Paths.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

WB_REGISTER_WINDOW(LoginWindow);

namespace {
// The login picture is stored with this byte-wise transform.
const int kLoginPictureKey = 0x36;
}  // namespace

bool CheckLogin(const QString& userName, QString& password, QString& numberOut, bool wantNumber)
{
    password = PasswordDigest(password);
    RecordsetObject rs;
    rs.setActiveConnection(gConnection);
    if (!rs.open(QStringLiteral("select 名称,编号 from 员工信息 where 名称=? and 密码=? and 允许登录=1"),
                 {userName, password})) {
        ShowQueryError(gConnection);
        return false;
    }
    QString found;
    if (rs.hasRow()) {
        found = rs.text(QStringLiteral("名称"));
        if (wantNumber)
            numberOut = rs.text(QStringLiteral("编号"));
    }
    rs.close();
    // The database may match ignoring case or trailing spaces; the name
    // must be exactly the one typed.
    return found == userName && !found.trimmed().isEmpty();
}


LoginWindow::LoginWindow() : WindowBase(QStringLiteral("LoginWindow")) {}

void LoginWindow::onCreate()
{
    QWidget* f = form();
    f->setWindowFlag(Qt::FramelessWindowHint, true);
    if (const QScreen* screen = f->screen())
        f->move(screen->availableGeometry().center() - f->rect().center());
    m_picture = control<QLabel>(QStringLiteral("图片框1"));
    m_name = control<QLineEdit>(QStringLiteral("Edit_用户名"));
    m_names = control<QComboBox>(QStringLiteral("CB_登录记录"));
    m_nameFrame = control<QFrame>(QStringLiteral("外形框1"));
    m_password = control<QLineEdit>(QStringLiteral("Edit_密码"));
    m_edition = control<QCheckBox>(QStringLiteral("选择框1"));

    QFile picture(ProgramPath(QStringLiteral("\\Login.dll")));
    if (picture.open(QIODevice::ReadOnly)) {
        QPixmap pixmap;
        if (pixmap.loadFromData(XorBytes(kLoginPictureKey, picture.readAll()))) {
            m_picture->setStyleSheet(QString());
            m_picture->setPixmap(pixmap);
        }
    }
    m_edition->setChecked(gEditionMode == 1);

    gConfigDocument = LoadConfigDocument(ProgramPath(QStringLiteral("\\config.dat")));
    const QStringList names = RememberedLoginNames(gConfigDocument);
    m_names->addItems(names);
    if (!names.isEmpty())
        m_name->setText(names.last());
    if (!m_name->text().isEmpty())
        m_password->setFocus();
    else
        m_name->setFocus();
    gFixedCols = ConfigDocumentValue(gConfigDocument, QStringLiteral("Config/FixedCols"));

    m_name->installEventFilter(this);
    m_picture->installEventFilter(this);
    m_names->installEventFilter(this);
    connect(m_names, &QComboBox::activated, this, [this] { hideNameList(); });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginWindow::DoLogin);
    connect(control<QPushButton>(QStringLiteral("图形按钮1")), &QPushButton::clicked, this, &LoginWindow::DoLogin);
    connect(control<QPushButton>(QStringLiteral("图形按钮2")), &QPushButton::clicked, this, [this] { close(); });
}

void LoginWindow::showNameList()
{
    m_name->hide();
    m_name->setEnabled(false);
    m_nameFrame->hide();
    m_names->show();
    m_names->setFocus();
    m_names->setEditText(m_name->text());
    const int index = m_names->findText(m_name->text(), Qt::MatchExactly);
    if (index >= 0)
        m_names->setCurrentIndex(index);
}

void LoginWindow::hideNameList()
{
    if (!m_names->isVisible())
        return;
    m_name->setEnabled(true);
    m_name->show();
    m_nameFrame->show();
    m_nameFrame->lower();
    m_picture->lower();
    m_names->hide();
    m_name->setText(m_names->currentText());
    m_password->setFocus();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_names->count() > 0) {
        showNameList();
        return true;
    }
    if (watched == m_names && event->type() == QEvent::FocusOut && !m_names->view()->isVisible()) {
        hideNameList();
    }
    if (watched == m_picture) {
        // Dragging the picture moves the frameless window.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
                m_dragging = true;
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
    gCurrentUser.clear();
    QString password = m_password->text();
    const QString name = m_name->text();
    gLoginOk = CheckLogin(name, password, gCurrentUser.Employee.code, true);
    gEditionMode = m_edition->isChecked() ? 1 : 2;
    if (!gLoginOk)
        return;

    gQuerySql = QStringLiteral(
        "SELECT 员工信息.编号, 员工信息.名称, 公司.名称 AS 公司名称, 员工信息.店面编号 AS 公司编号, "
        "COALESCE(部门信息.编号, 公司信息.编号) AS 部门编号, COALESCE(部门信息.名称,公司信息.名称) AS 部门名称, "
        "员工信息.职位, 员工信息.权限 FROM 公司信息 AS 公司 RIGHT OUTER JOIN  员工信息 ON 公司.编号 = 员工信息.店面编号 "
        "LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 LEFT OUTER JOIN 公司信息 ON 员工信息.上级 = 公司信息.编号 "
        "where 员工信息.编号=?");
    RecordsetObject rs;
    rs.setActiveConnection(gConnection);
    if (rs.open(gQuerySql, {gCurrentUser.Employee.code}) && rs.hasRow()) {
        gCurrentUser.Employee.code = rs.text(QStringLiteral("编号"));
        gCurrentUser.Employee.name = rs.text(QStringLiteral("名称"));
        gCurrentUser.Company.code = rs.text(QStringLiteral("公司编号"));
        gCurrentUser.Company.name = rs.text(QStringLiteral("公司名称"));
        gCurrentUser.Department.code = rs.text(QStringLiteral("部门编号"));
        gCurrentUser.Department.name = rs.text(QStringLiteral("部门名称"));
        gCurrentUser.Position = rs.text(QStringLiteral("职位"));
        gCurrentUser.Rights = rs.text(QStringLiteral("权限"));
    }
    rs.close();

    RememberLoginName(gConfigDocument, name);
    SaveConfigDocument(gConfigDocument, ProgramPath(QStringLiteral("\\config.dat")));
    WriteSystemLog(QStringLiteral("登录") +
                   (gEditionMode == 1 ? QStringLiteral("仓库管理") : QStringLiteral("固定资产管理")) +
                   QStringLiteral("系统"));
    gConfigDocument = QDomDocument();
    LoadGridColors();
    close();
}
