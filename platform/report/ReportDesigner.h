#pragma once
// The report designer: edits a report template (title, texts, fields,
// columns, page orientation, query), previews it and saves it. The editor
// is a widget hosted in a window; every edit is also a member, so the
// designer runs without its widget.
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

// Where a text box lies.
enum class ReportBoxSection { Header, Footer, Card };

class ReportDesignerObject {
public:
    ReportDesignerObject();
    ~ReportDesignerObject();
    ReportDesignerObject(const ReportDesignerObject&);
    ReportDesignerObject& operator=(const ReportDesignerObject&);

    // ----- hosting
    void setParentWindow(QWidget* parent);
    QWidget* parentWindow() const;
    // Creates the editor as a child of parent (or of the stored parent) at
    // the given rectangle. False when there is no parent.
    bool create(QWidget* parent, int left, int top, int width, int height);
    void move(int left, int top, int width, int height);
    QWidget* window() const;

    // ----- the template
    void newReport();
    // Opens a template; raises OpenReport. False when it cannot be read
    // (the designer keeps what it had).
    bool openReport(const QString& path);
    // The designer's open command: asks for the file (window runtime's file
    // dialog) and opens it. False when cancelled or unreadable.
    bool openWithDialog();
    QString fileName() const;
    // The report being designed (shared, not a copy).
    ReportObject report() const;
    // Ends the edit in progress so that report() holds every change.
    void post();

    bool isDirty() const;
    void setDirty(bool dirty);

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
    // A template file name ends in ".grf" (in any letter case).
    static QString withGrfEnding(const QString& path);

    // ----- edits (each makes the designer dirty)
    void setTitle(const QString& title);
    void setOrientation(QPageLayout::Orientation orientation);
    void setBoxText(ReportBoxSection section, int index, const QString& text);
    void addField(const QString& name, ReportFieldType type = ReportFieldType::Text);
    void removeField(int index);
    // A column for a field, titled by the field's name.
    void addColumn(const QString& field, double width = 2.0);
    void removeColumn(int index);
    void setColumnTitle(int index, const QString& title);
    void setColumnWidth(int index, double centimetres);
    void setColumnVisible(int index, bool visible);
    void moveColumn(int from, int to);
    void setQuery(const QString& sql);

    // Previews the template as it stands (parameters at their defaults,
    // no rows).
    void preview();

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};
