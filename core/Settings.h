#pragma once
// The settings files of the program directory: config.dat (XML, GBK) with
// the grid colours, asset-list columns, backup directory and remembered
// login names, and showtime.ini with the last document date.

#include <QDateTime>
#include <QDomDocument>
#include <QString>
#include <QStringList>

class QDateTimeEdit;

// Grid colours as Windows colour values (0x00BBGGRR).
struct GridColorRecord {
    int FontColor = 0;
    int BackColor = 0;
    int BackColorAlternate = 0;
    int BackColorSel = 0;
};

// The colours every grid takes; loaded once, at login.
extern GridColorRecord gGridColors;

// Reads the text of the element nodePath + "/" + key of the XML file into
// value. value holds the default on entry and keeps it when the file is
// missing or not XML, or the element is missing or its text is empty.
void ReadConfigValue(const QString& filePath, const QString& nodePath, const QString& key,
                     QString& value);

// Sets the text of the element nodePath + "/" + key and saves the file.
// A file that is missing or not XML starts anew with the root Config;
// missing elements along the path are added as last children. With an empty
// nodePath the key is placed under the root. False when nothing was saved
// (the file cannot be written, or the path does not start at the document's
// root).
bool WriteConfigValue(const QString& filePath, const QString& nodePath, const QString& key,
                      const QString& value);

// The grid colours of a config.dat: FontColor, BackColor, BackColorAlternate
// and BackColorSel under Config/Color, with the defaults 255, 16709118,
// 16772829 and 11337727; a text that is not a whole number gives 0.
GridColorRecord LoadGridColorsFrom(const QString& configPath);
// Fills gGridColors from the program directory's config.dat.
void LoadGridColors();

// Puts the remembered document date into a date box when it was remembered
// today (by the program's clock); otherwise the box keeps its value.
void LoadLastDocDate(QDateTimeEdit* dateBox);
// Remembers the date as the last document date, written today.
void SaveLastDocDate(const QDateTime& date);

// config.dat held open by the login window: loaded once, read, changed in
// memory, saved.
class ConfigDocument {
public:
    // Loads the file (default: the program directory's config.dat); when it
    // cannot be loaded the document starts anew with the root element Config.
    explicit ConfigDocument(const QString& path = QString());

    const QString& path() const { return m_path; }
    // True when the file itself was loaded.
    bool loadedFromFile() const { return m_loaded; }
    QDomDocument& document() { return m_doc; }
    const QDomDocument& document() const { return m_doc; }

    // The texts of the child elements of the element at a node path
    // ("@1/User"), in document order; empty when there is no such element.
    QStringList childTexts(const QString& nodePath) const;
    // The text of the element at a node path ("Config/FixedCols"); empty
    // when there is no such element.
    QString text(const QString& nodePath) const;

    // Writes the document back to its file; false when it cannot be written.
    bool save() const;

private:
    QString m_path;
    QDomDocument m_doc;
    bool m_loaded = false;
};

// Moves name to the end of the remembered login names (the children of the
// root's User element, added when missing): the first child whose text is
// name is removed and a new Name element with it is appended, so the list
// never holds a name twice and ends with the latest login. Then saves the
// document; false when it cannot be saved.
bool RememberLoginName(ConfigDocument& doc, const QString& name);
