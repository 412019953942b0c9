#pragma once
// The settings files of the program directory: config.dat (XML, GBK) with
// the grid colours, asset-list columns, backup directory and remembered
// login names, and showtime.ini with the last document date.

#include <QDateTime>
#include <QDomDocument>
#include <QString>
#include <QStringList>

class QDateTimeEdit;

#include "core/Globals.h"  // GridColorRecord, gGridColors

// Reads the text of the element nodePath + "/" + key of the XML file into
// value. value holds the default on entry and keeps it when the file is
// missing or not XML, or the element is missing or its text is empty.
void ReadConfigValue(const QString& filePath, const QString& nodePath, const QString& key,
                     QString& value);

// Sets the text of the element nodePath + "/" + key and saves the file
// (SaveConfigDocument). A file that is missing or not XML starts anew with
// the root Config; missing elements along the path are added as last
// children. With an empty nodePath the key is placed under the root. False,
// with the reason in *error, when nothing was saved (the file cannot be
// written, or the path does not start at the document's root).
bool WriteConfigValue(const QString& filePath, const QString& nodePath, const QString& key,
                      const QString& value, QString* error = nullptr);

// The grid colours of a config.dat: FontColor, BackColor, BackColorAlternate
// and BackColorSel under Config/Color, with the defaults 255, 16709118,
// 16772829 and 11337727; a text that is not a whole number gives 0.
GridColorRecord LoadGridColorsFrom(const QString& configPath);
// Fills gGridColors from the program directory's config.dat.
void LoadGridColors();

// Puts the remembered document date into a date box when it was remembered
// today (by the program's clock); otherwise the box keeps its value.
void LoadLastDocDate(QDateTimeEdit* dateBox);
// Remembers the date as the last document date, written today. A
// showtime.ini that cannot be written is reported to the user (the old file
// stays); false then.
bool SaveLastDocDate(const QDateTime& date);

// config.dat as a document held in memory (the login window keeps one while
// it is open): loaded once, read, changed, saved. A config.dat longer than
// kConfigFileMaxBytes is damaged, as one that is not XML is.
inline constexpr qint64 kConfigFileMaxBytes = 1024 * 1024;

// The document of the file; when it cannot be loaded (missing, not XML,
// too long) a new document whose root element is Config.
QDomDocument LoadConfigDocument(const QString& path);
// Writes the document to the file as GBK XML, whole or not at all, unless
// the file already holds these very settings: then nothing is written (a
// program directory the user may not write gives no warning while nothing
// changes). A file there that cannot be read as settings (not XML, nested
// deeper than kXmlDepthLimit, longer than kConfigFileMaxBytes, a device) is
// damaged: it is first moved aside under the first free name of
// DamagedConfigPath (an earlier damaged copy is never overwritten) and the
// user is told so, once, since the next save finds a good file. False, with
// the reason in *error, when the new file was not written; a damaged file
// that could not be kept is then left in place untouched.
bool SaveConfigDocument(const QDomDocument& doc, const QString& path, QString* error = nullptr);
// The names a damaged settings file is kept under: <file>.bad, then
// <file>.bad.2, <file>.bad.3 ... up to kDamagedConfigCopies.
QString DamagedConfigPath(const QString& path, int number = 1);
inline constexpr int kDamagedConfigCopies = 1000;

// The texts of the child elements of the element at a node path
// ("@1/User"), in document order; empty when there is no such element.
QStringList ConfigChildTexts(const QDomDocument& doc, const QString& nodePath);
// The text of the element at a node path ("Config/FixedCols"); empty when
// there is no such element.
QString ConfigDocumentValue(const QDomDocument& doc, const QString& nodePath);

// The remembered login names, oldest first: the texts of the children of
// the root's User element.
QStringList RememberedLoginNames(const QDomDocument& doc);
// Moves name to the end of the remembered login names (the User element is
// added under the root when missing): the first child of User whose text is
// name is removed and a new Name element holding it is appended, so the list
// never holds a name twice and ends with the latest login. Changes the
// document only; SaveConfigDocument writes it.
void RememberLoginName(QDomDocument& doc, const QString& name);
