#include "assets/AssetCardWindow.h"

#include "assets/AssetBoxes.h"
#include "assets/AssetCardData.h"
#include "assets/AssetForm.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetItems.h"
#include "assets/AssetMainWindow.h"
#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/Numbering.h"
#include "core/Rights.h"
#include "core/TextHelpers.h"
#include "core/TypedFigures.h"
#include "core/WriteResult.h"
#include "masterdata/PickerRequest.h"
#include "masterdata/Pickers.h"
#include "platform/data/MoneyColumns.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <functional>

WB_REGISTER_WINDOW(AssetCardWindow);

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Hands the events of the watched controls to a routine of the card.
class CardEventFilter : public QObject {
public:
    CardEventFilter(QObject* parent, std::function<bool(QObject*, QEvent*)> handler)
        : QObject(parent), m_handler(std::move(handler))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override { return m_handler(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> m_handler;
};

// The value a main-tab box stands for: its tag (the number of what it
// shows) when it has one, else its text.
QString fieldValue(const QWidget* control)
{
    const QString tag = ControlTag(control);
    if (!tag.isEmpty())
        return tag;
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    return QString();
}

// The edit and combo boxes of the main tab, in their order on the frame.
QList<QWidget*> mainTabFields(const QWidget* frame)
{
    QList<QWidget*> fields;
    for (QObject* child : frame->children())
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QComboBox*>(child))
            fields << static_cast<QWidget*>(child);
    return fields;
}

// The number the chosen item carries, as text; empty without a chosen item.
QString chosenCode(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
}

// Puts the field back in place of its date box with the box's date;
// today's date only when takeToday. Nothing when the box is not open.
void closeDateBox(QLineEdit* edit, QDateEdit* box, bool takeToday)
{
    if (box->isHidden())
        return;
    const QDate date = box->date();
    // Hidden first: the focus leaving it comes back here.
    box->hide();
    if (takeToday || date != Runtime::instance().today())
        edit->setText(date.toString(kDateFormat));
    edit->setEnabled(true);
    edit->show();
}

bool gridHasChanges(const GridObject& grid)
{
    for (int row = 1; row < grid.rows(); ++row)
        if (grid.rowData(row).toInt() != RowUnchanged)
            return true;
    return false;
}

}  // namespace

AssetCardWindow::AssetCardWindow() : WindowBase(QStringLiteral("AssetCardWindow"))
{
    setupForm(ui);
    m_assetNumber = handOver<AssetHandOver>().assetNumber;
    m_copyMode = handOver<AssetHandOver>().assetCopyMode;
}

void AssetCardWindow::onCreate()
{
    ui.CB_折旧方法->setCurrentIndex(-1);
    if (m_assetNumber.isEmpty() || m_copyMode)
        drawNewAssetNumber();
    else
        setModifyLocks(true);

    m_buttonPainter.AttachCanvas(ui.画板1);
    for (QPushButton* button : {ui.Button_保存, ui.Button_离开, ui.Button_保存并添加})
        m_buttonPainter.PaintButton(button, QString(), ButtonColors::Olive());

    connect(ui.Button_离开, &QPushButton::clicked, this, [this] { close(); });
    connect(ui.Button_保存, &QPushButton::clicked, this, &AssetCardWindow::saveCardClicked);
    connect(ui.Button_保存并添加, &QPushButton::clicked, this, &AssetCardWindow::saveAndAddClicked);
    connect(ui.资产信息夹, &QTabWidget::currentChanged, this, &AssetCardWindow::loadCardTab);
    connect(ui.Edit_单价, &QLineEdit::textChanged, this, &AssetCardWindow::recomputeTotal);
    connect(ui.Edit_数量, &QLineEdit::textChanged, this, &AssetCardWindow::recomputeTotal);
    // A figure the save would refuse is refused when its box is left, in
    // the save's words; after the price or the quantity, the total they
    // make as well.
    const struct {
        QLineEdit* box;
        QString AssetCardInput::*field;
    } figures[] = {{ui.Edit_数量, &AssetCardInput::quantity},
                   {ui.Edit_单价, &AssetCardInput::unitPrice},
                   {ui.Edit_资产总值, &AssetCardInput::total},
                   {ui.Edit_使用年限, &AssetCardInput::serviceLife},
                   {ui.Edit_净残值率, &AssetCardInput::residualValue}};
    for (const auto& f : figures) {
        const bool makesTotal = f.box == ui.Edit_数量 || f.box == ui.Edit_单价;
        RefuseFigureAtEntry(f.box, [this, field = f.field, makesTotal](const QString& typed) {
            const QString refusal = AssetCardFieldRefusal(field, typed, gConnection.dialect());
            if (!refusal.isEmpty() || !makesTotal)
                return refusal;
            return AssetCardFieldRefusal(&AssetCardInput::total, ui.Edit_资产总值->text(), gConnection.dialect());
        });
    }

    connect(ui.Button_选择物品, &QPushButton::clicked, this, [this] {
        OpenPickerWindow(QStringLiteral("GoodsCatalogWindow"),
                         PickerRequest{[this](const QStringList& texts) { setCardGoods(texts); }, this});
    });
    connect(ui.Button_选择部门, &QPushButton::clicked, this, [this] {
        OpenDepartmentPicker(DepartmentPickNodeOnly, [this](const QStringList& texts) { setCardDepartment(texts); },
                             this);
    });
    connect(ui.Button_选择人员, &QPushButton::clicked, this, [this] {
        OpenStaffPicker(StaffPickEmployee, [this](const QStringList& texts) { setCardUser(texts); }, this);
    });

    // The booking date's box offers only the years a booking may have.
    ui.Tmr_入账日期->setDateRange(kFirstBookingDay, kLastBookingDay);
    // Each date field is picked in the date box lying over it.
    const QList<QPair<QLineEdit*, QDateEdit*>> dates = {{ui.Edit_入账日期, ui.Tmr_入账日期},
                                                        {ui.Edit_生产日期, ui.Tmr_生产日期},
                                                        {ui.Edit_过保日期, ui.Tmr_过保日期}};
    auto* filter = new CardEventFilter(this, [this, dates](QObject* watched, QEvent* event) {
        for (const auto& [edit, box] : dates) {
            if (watched == edit && event->type() == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                openCardDateBox(edit, box);
                return true;
            }
            if (watched != box)
                continue;
            if (event->type() == QEvent::FocusOut &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                commitCardDate(edit, box);
            else if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    cardDateEnterKey(edit, box);
                    return true;
                }
            }
        }
        return false;
    });
    for (const auto& [edit, box] : dates) {
        QLineEdit* e = edit;
        QDateEdit* b = box;
        e->installEventFilter(filter);
        b->installEventFilter(filter);
        connect(b->calendarWidget(), &QCalendarWidget::clicked, this, [this, e, b] { commitCardDate(e, b); });
    }
}

void AssetCardWindow::onFirstActivate()
{
    FillComboFromTable(ui.CB_来源, QStringLiteral("资产来源"), false);
    FillComboFromTable(ui.CB_存放地点, QStringLiteral("仓库信息"), false);
    FillComboFromTable(ui.CB_使用情况, QStringLiteral("使用情况"), false);
    FillComboFromTable(ui.CB_供应商, QStringLiteral("供应商信息"), false);

    setUpTabs();

    if (!m_assetNumber.isEmpty()) {
        loadAssetIntoCard(m_assetNumber);
        takeCardSnapshot();
        if (m_copyMode) {
            // From here on the copy is a new asset starting with the copied
            // values; its other tabs start empty.
            m_assetNumber.clear();
            Runtime::instance().handOver<AssetHandOver>().assetNumber.clear();
        }
    }
}

void AssetCardWindow::onDestroy()
{
    for (const auto& tab : m_tabs)
        tab->close();
    m_snapshot.clear();
    m_assetNumber.clear();
    m_copyMode = false;
    AssetHandOver& handOver = Runtime::instance().handOver<AssetHandOver>();
    handOver.assetNumber.clear();
    handOver.assetCopyMode = false;
}

void AssetCardWindow::drawNewAssetNumber()
{
    Runtime& rt = Runtime::instance();
    const Lookup<QString> number = DrawAssetNumber(gConnection, rt.today());
    ui.Edit_资产编号->setText(number.valueOr(QString()));
    ui.Edit_入账日期->setText(FormatDateTime(QDateTime(), false, kDateFormat));
    // Without a number the card is not saved until one is typed.
    if (number.isFailed())
        ShowQueryError(number.words());
}

void AssetCardWindow::setModifyLocks(bool locked)
{
    // An existing asset's number, user, department and storage place are
    // changed by a transfer, not on its card.
    ui.Edit_资产编号->setReadOnly(locked);
    ui.Edit_使用人员->setReadOnly(locked);
    ui.Button_选择部门->setVisible(!locked);
    ui.Button_选择人员->setVisible(!locked);
    ui.CB_存放地点->setEnabled(!locked);
    form()->setWindowTitle(locked ? QStringLiteral("查看/修改资产信息") : QStringLiteral("增加固定资产"));
}

bool AssetCardWindow::loadAssetIntoCard(const QString& number)
{
    AssetBoxes boxes = AssetBoxesOf(ui);
    // A copy keeps the number drawn for it.
    if (m_copyMode)
        boxes.number = nullptr;
    const Lookup<AssetRecord> asset = LoadAssetIntoBoxes(boxes, number);
    if (!asset.isFound())
        return false;
    const AssetRecord& r = asset.value();
    ui.Edit_备注->setText(r.remark);
    ui.Edit_净残值率->setText(r.residualValue);
    ui.Edit_使用年限->setText(r.serviceLife);
    bool isIndex = false;
    const int method = r.depreciationMethod.toInt(&isIndex);
    ui.CB_折旧方法->setCurrentIndex(isIndex && method >= 0 && method < ui.CB_折旧方法->count() ? method : -1);
    return true;
}

void AssetCardWindow::takeCardSnapshot()
{
    m_snapshot.clear();
    for (const QWidget* field : mainTabFields(ui.外形框4))
        m_snapshot.append({field->objectName(), fieldValue(field)});
}

bool AssetCardWindow::cardFieldsChanged() const
{
    const QList<QWidget*> fields = mainTabFields(ui.外形框4);
    if (fields.isEmpty())
        return true;
    for (const QWidget* field : fields) {
        const QString name = field->objectName();
        const auto entry = std::find_if(m_snapshot.begin(), m_snapshot.end(),
                                        [&](const QPair<QString, QString>& e) { return e.first == name; });
        if (entry == m_snapshot.end()) {
            // A new asset has no snapshot and always counts as changed.
            if (m_snapshot.isEmpty())
                return true;
            continue;
        }
        if (entry->second != fieldValue(field))
            return true;
    }
    return false;
}

bool AssetCardWindow::cardHasChanges() const
{
    return cardFieldsChanged() || !m_pendingDocuments.isEmpty() || !m_pendingPictures.isEmpty() ||
           gridHasChanges(m_customGrid) || gridHasChanges(m_accessoryGrid);
}

void AssetCardWindow::recomputeTotal()
{
    // The figures as the row keeps them, and their product as well: the
    // total shown is the one stored.
    const Decimal total = TypedMoneyOrZero(ui.Edit_单价->text()) * TypedMoneyOrZero(ui.Edit_数量->text());
    ui.Edit_资产总值->setText(MoneyAsStored(total).toText());
}

void AssetCardWindow::openCardDateBox(QLineEdit* edit, QDateEdit* box)
{
    const QDate shown = QDate::fromString(edit->text().trimmed(), kDateFormat);
    box->setDate(shown.isValid() ? shown : Runtime::instance().today());
    edit->hide();
    edit->setEnabled(false);
    box->show();
    box->setFocus();
}

void AssetCardWindow::commitCardDate(QLineEdit* edit, QDateEdit* box)
{
    // Today's date is the box's own start, not a choice: the field keeps
    // what it had unless Enter confirms it.
    closeDateBox(edit, box, false);
}

void AssetCardWindow::cardDateEnterKey(QLineEdit* edit, QDateEdit* box)
{
    closeDateBox(edit, box, true);
}

void AssetCardWindow::setCardGoods(const QStringList& texts)
{
    SetControlTag(ui.Edit_资产名称, texts.value(0));
    ui.Edit_资产名称->setText(texts.value(1));
    if (ui.Edit_规格->text().isEmpty() && !m_assetNumber.isEmpty())
        ui.Edit_规格->setText(texts.value(2));
    ui.Edit_单位->setText(texts.value(3));
    ui.Edit_单价->setText(texts.value(4));
    ui.CB_供应商->setEditText(texts.value(5));
}

void AssetCardWindow::setCardDepartment(const QStringList& texts)
{
    const QString code = texts.value(0);
    // The user belonged to the department left.
    if (code != ControlTag(ui.Edit_使用部门)) {
        SetControlTag(ui.Edit_使用人员, QString());
        ui.Edit_使用人员->clear();
    }
    SetControlTag(ui.Edit_使用部门, code);
    ui.Edit_使用部门->setText(texts.value(1));
}

void AssetCardWindow::setCardUser(const QStringList& texts)
{
    SetControlTag(ui.Edit_使用人员, texts.value(0));
    ui.Edit_使用人员->setText(texts.value(1));
    SetControlTag(ui.Edit_使用部门, texts.value(2));
    ui.Edit_使用部门->setText(texts.value(3));
}

bool AssetCardWindow::confirmSave()
{
    const bool existing = !m_assetNumber.isEmpty();
    if (existing && !CheckPermission(Right::EditAsset))
        return false;
    const QString question = existing ? QStringLiteral("本次操作将会被记录留档,是否继续保存?")
                                      : QStringLiteral("即将保存固定资产,是否继续?");
    return Runtime::instance().message(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void AssetCardWindow::saveCardClicked()
{
    if (confirmSave() && saveAssetCard())
        close();
}

void AssetCardWindow::saveAndAddClicked()
{
    if (confirmSave() && saveAssetCard())
        prepareForNextAsset();
}

bool AssetCardWindow::saveAssetCard()
{
    if (!cardHasChanges())
        return true;
    AssetCardSave save;
    save.existing = !m_assetNumber.isEmpty();
    AssetCardInput& in = save.asset;
    in.assetNumber = save.existing ? m_assetNumber : ui.Edit_资产编号->text().trimmed();
    in.goodsNumber = ControlTag(ui.Edit_资产名称);
    in.department = ControlTag(ui.Edit_使用部门);
    in.storagePlace = chosenCode(ui.CB_存放地点);
    in.usageState = chosenCode(ui.CB_使用情况);
    in.source = chosenCode(ui.CB_来源);
    in.model = ui.Edit_规格->text();
    in.supplier = ui.CB_供应商->currentText();
    in.productionDate = ui.Edit_生产日期->text();
    in.quantity = ui.Edit_数量->text();
    in.unitPrice = ui.Edit_单价->text();
    in.total = ui.Edit_资产总值->text();
    in.user = ControlTag(ui.Edit_使用人员);
    in.bookingDate = ui.Edit_入账日期->text();
    in.warrantyDate = ui.Edit_过保日期->text();
    in.serviceLife = ui.Edit_使用年限->text();
    in.residualValue = ui.Edit_净残值率->text();
    in.remark = ui.Edit_备注->text();
    in.depreciationMethod = ui.CB_折旧方法->currentIndex();
    in.registrar = gCurrentUser.Employee.code;
    save.pictures = m_pendingPictures;
    save.documents = m_pendingDocuments;
    save.accessories = &m_accessoryGrid;
    save.customItems = &m_customGrid;
    // The transaction has ended when this returns: now it may be said.
    const AssetCardSaveResult result = StoreAssetCard(gConnection, save);
    if (!result.stored) {
        ShowWriteResult(result);
        return false;
    }

    gAssetListKeepPlace = 1;
    RefreshAssetList();
    const QString name = ui.Edit_资产名称->text();
    if (save.existing)
        WriteSystemLog(QStringLiteral("修改固定资产") +
                       (in.goodsNumber == name ? name : in.goodsNumber + QStringLiteral("->") + name));
    else
        WriteSystemLog(QStringLiteral("添加新的固定资产") + name);
    ShowWriteResult(result);
    return true;
}

void AssetCardWindow::prepareForNextAsset()
{
    m_assetNumber.clear();
    for (QLineEdit* edit : {ui.Edit_单位, ui.Edit_备注, ui.Edit_单价, ui.Edit_数量, ui.Edit_规格, ui.Edit_净残值率,
                            ui.Edit_资产总值, ui.Edit_使用年限, ui.Edit_资产编号, ui.Edit_过保日期, ui.Edit_生产日期,
                            ui.Edit_入账日期})
        edit->clear();
    for (QLineEdit* edit : {ui.Edit_使用人员, ui.Edit_资产名称, ui.Edit_使用部门}) {
        SetControlTag(edit, QString());
        edit->clear();
    }
    for (QComboBox* combo : {ui.CB_来源, ui.CB_供应商, ui.CB_折旧方法, ui.CB_存放地点, ui.CB_使用情况})
        combo->setCurrentIndex(-1);
    ui.CB_供应商->clearEditText();
    clearTabs();
    // The next asset is a new one: nothing to compare with, and the fields
    // of an existing asset open again.
    m_snapshot.clear();
    setModifyLocks(false);
    drawNewAssetNumber();
}

// ---------------------------------------------------------------- the tabs besides the main tab

void AssetCardWindow::setUpTabs()
{
    if (!m_tabs.empty())
        return;
    // The custom-item grid, made last, takes the focus.
    m_tabs.push_back(std::make_unique<AssetCardAccessoriesTab>(this, m_accessoryGrid, ui.外形框5, ui.日期框1,
                                                               ui.超级按钮6, ui.超级按钮5));
    m_tabs.push_back(
        std::make_unique<AssetCardCustomItemsTab>(this, m_customGrid, ui.外形框8, ui.超级按钮18, ui.超级按钮17));
    m_tabs.push_back(std::make_unique<AssetCardDocumentsTab>(ui.超级列表框_文档信息, m_pendingDocuments, ui.超级按钮16,
                                                             ui.超级按钮13, ui.超级按钮15));
    m_tabs.push_back(std::make_unique<AssetCardPicturesTab>(this, ui.超级列表框_图片信息, m_pendingPictures,
                                                            ui.超级按钮12, ui.超级按钮9, ui.超级按钮11));
}

AssetCardTab* AssetCardWindow::tabWithCaption(const QString& caption) const
{
    return FindAssetTab(m_tabs, caption);
}

void AssetCardWindow::loadCardTab(int index)
{
    ui.日期框1->hide();
    // Each tab is read the first time it is shown and keeps its rows after.
    if (AssetCardTab* tab = tabWithCaption(ui.资产信息夹->tabText(index)))
        tab->load(m_assetNumber);
}

void AssetCardWindow::clearTabs()
{
    ui.日期框1->hide();
    for (const auto& tab : m_tabs)
        tab->clear();
}
