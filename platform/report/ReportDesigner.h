#pragma once
// The report designer: edits everything a report template holds (title,
// page, parameters, text boxes, fields, columns with their sums and formats,
// fonts, the detail's options and card layout, query), previews it and saves
// it. The editor is a widget hosted in a window; every edit is also a
// member, so the designer runs without its widget.
//
// Like the report engine's designer it raises two events: OpenReport after
// a template was opened, and SaveReport when its own save command runs. A
// SaveReport handler may set DefaultAction to false, and the designer's own
// save (to the opened file, or to a name asked for) then does not run.
//
// ReportDesignerObject is a handle: copies share one designer.

#include "platform/report/Report.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Asked before 新建 and 打开 drop unsaved changes.
inline const QString kReportDiscardQuestion = QStringLiteral("报表还没保存,是否放弃修改?");

// Where a text box lies.
enum class ReportBoxSection { Header, Footer, Card };

class ReportDesignerObject {
public:
    ReportDesignerObject();
    ~ReportDesignerObject();
    ReportDesignerObject(const ReportDesignerObject&);
    ReportDesignerObject& operator=(const ReportDesignerObject&);

    // ----- hosting
    // Creates the editor as a child of parent (or, when null, of the parent
    // of an earlier create) at the given rectangle. False when there is no
    // parent.
    bool create(QWidget* parent, int left, int top, int width, int height);
    QWidget* window() const;

    // ----- the template
    void newReport();
    // Opens a template; raises OpenReport. False when it cannot be read
    // (the designer keeps what it had; openError() says why).
    bool openReport(const QString& path);
    QString openError() const;
    // The designer's new command: with unsaved changes it asks first
    // (kReportDiscardQuestion); anything but Yes keeps the report. False
    // then.
    bool newWithQuestion();
    // The designer's open command: asks first as newWithQuestion does, then
    // for the file (window runtime's file dialog) and opens it; a file that
    // cannot be opened is named with the reason ("打开报表模板失败：").
    // False when kept, cancelled or unreadable.
    bool openWithDialog();
    // True when nothing unsaved would be lost, or the user agreed to lose it.
    bool mayDiscardChanges();
    QString fileName() const;
    // The report being designed (shared, not a copy).
    ReportObject report() const;
    // Ends the edit in progress so that report() holds every change.
    void post();

    bool isDirty() const;

    // ----- events
    void setOpenReportHandler(std::function<void()> handler);
    void setSaveReportHandler(std::function<void()> handler);
    bool defaultAction() const;
    void setDefaultAction(bool value);

    // The designer's save command: raises SaveReport with DefaultAction
    // true; when it stays true, saves to the opened file, or asks for a
    // name when there is none. True when the designer itself saved.
    bool save();
    // Writes the template and makes the designer clean on that file.
    bool saveToFile(const QString& path);
    // Writes the template to another file: the designer keeps its own file
    // and its Dirty flag.
    bool saveCopyToFile(const QString& path);
    // "Save as" a copy: asks for a name (dialog title caption), gives it the
    // ".grf" ending and writes the copy; says so when writing fails. False
    // when cancelled or failed.
    bool saveCopyWithDialog(const QString& caption);
    // A template file name ends in ".grf" (in any letter case).
    static QString withGrfEnding(const QString& path);

    // ----- edits (each makes the designer dirty; a bad index does nothing)
    void setTitle(const QString& title);
    void setPageSize(QPageSize::PageSizeId size);
    void setOrientation(QPageLayout::Orientation orientation);
    void setMargins(const QMarginsF& centimetres);  // left, top, right, bottom

    // Parameters: addParameter returns the new index, or -1 when the name is
    // empty or taken. Parameters, text boxes, fields and columns are added
    // up to their bounds (kReportMaxParameters ...); one more is refused and
    // the user told (ReportCountFault).
    int addParameter(const QString& name, const QString& value = {});
    // False when the new name is empty or another parameter's.
    bool setParameter(int index, const QString& name, const QString& value);
    void removeParameter(int index);

    // Sections: the height of the header, footer or card block.
    void setSectionHeight(ReportBoxSection section, double centimetres);
    void setHeaderRepeat(bool onEveryPage);
    // The detail as cards (one block of boxes per row) or as a table.
    void setCards(bool cards);

    // Text boxes. addBox returns the new box's index (-1: refused at the
    // bound); the section grows to hold the box.
    int addBox(ReportBoxSection section, const ReportBox& box = ReportBox());
    void removeBox(ReportBoxSection section, int index);
    void setBoxText(ReportBoxSection section, int index, const QString& text);
    void setBoxMemo(ReportBoxSection section, int index, bool memo);
    // Places a box within its section; centred: across the page, left unused.
    void placeBox(ReportBoxSection section, int index, double left, double top, double width, double height,
                  bool centred = false);
    void setBoxFont(ReportBoxSection section, int index, const ReportFont& font);
    void setBoxAlignment(ReportBoxSection section, int index, Qt::Alignment alignment);

    // Fields. Renaming a field renames it in the columns that show it.
    void addField(const QString& name, ReportFieldType type = ReportFieldType::Text, const QString& format = {});
    void removeField(int index);
    void setFieldName(int index, const QString& name);
    void setFieldType(int index, ReportFieldType type);
    void setFieldFormat(int index, const QString& format);

    // Columns. A column for a field, titled by the field's name.
    void addColumn(const QString& field, double width = 2.0);
    void removeColumn(int index);
    void setColumnField(int index, const QString& field);
    void setColumnTitle(int index, const QString& title);
    void setColumnWidth(int index, double centimetres);
    void setColumnVisible(int index, bool visible);
    void setColumnAlignment(int index, Qt::Alignment alignment);
    void setColumnTitleAlignment(int index, Qt::Alignment alignment);
    void setColumnTitleBackColor(int index, const QColor& color);  // invalid: none
    void setColumnFormat(int index, const QString& format);
    void setColumnCanGrow(int index, bool canGrow);
    void setColumnSummary(int index, ReportSummary summary);
    void moveColumn(int from, int to);
    void setSummaryCaption(const QString& caption);

    // The detail table's options.
    void setDetailFont(const ReportFont& font);
    void setBorders(bool borders);
    void setTitleRepeat(bool onEveryPage);
    void setFitToWidth(bool fit);
    void setFitText(bool fit);
    void setRowHeight(double centimetres);

    void setQuery(const QString& sql);

    // Previews the template as it stands (parameters at their defaults,
    // no rows).
    void preview();

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};
