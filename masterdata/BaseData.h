#pragma once
// The SQL of the base-data window and its dictionary dialogs: the small
// lists that other records name (stock movement methods, asset sources and
// usage states, warehouses, units, positions, places of origin, education
// levels, the base list of asset categories), and warehouse grants.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The base lists, numbered by their place on the base-data window's bar: the
// number an opener hands over (baseDataKind; 0 for none).
enum BaseDataKind {
    BaseDataStockModes = 1,
    BaseDataAssetCategories = 2,
    BaseDataAssetSources = 3,
    BaseDataDepartments = 4,  // the company and department tree
    BaseDataUsageStates = 5,
    BaseDataWarehouses = 6,
    BaseDataUnits = 7,
    BaseDataJobTitles = 8,
    BaseDataNativePlaces = 9,
    BaseDataEducations = 10,
};

// One of a list's two dictionary dialogs: adding an entry, or renaming one.
struct DictionaryDialogDef {
    const char* window = "";     // its registered name; "" for none
    const char* title = "";
    const char* label = "";      // beside the name box
    const char* hint = "";
    const char* failure = "";    // said when the entry cannot be stored
    const char* logPhrase = "";  // the system-log line, before the name
    bool logsOldName = false;    // the line names the old name, "->", then the new
};

// One entry of the base-data window's group bar, with the dialogs of its
// list. A new list is one row of BaseDataKinds().
struct BaseDataKindInfo {
    BaseDataKind item;
    QString caption;
    QString table;      // "" for the company and department tree
    QString prefix;     // of new numbers
    QString right;      // permission code of adding, changing, deleting
    QString heading;
    DictionaryDialogDef add;  // none for the tree
    DictionaryDialogDef edit;
};

// The ten kinds in the bar's order.
const QList<BaseDataKindInfo>& BaseDataKinds();
// The kind of that caption; null when none.
const BaseDataKindInfo* FindBaseDataKind(const QString& caption);

// The list of a kind: a tick column (选择, 0), 编号 and 名称; the stock
// methods have 入库 (-1 inbound, 0 outbound) before 名称.
QString BaseListSql(const QString& table);

// Renames an entry (and sets a stock method's direction) in one
// transaction, run again after a clash with another desk; exactly one row
// must change: an entry another desk deleted is refused (RowGoneMessage).
// Not stored, the message is failure (its dialog's words) with the reason
// under it.
WriteResult RenameBaseEntry(ConnectionObject& connection, const QString& table, const QString& code,
                            const QString& name, int direction, const QString& failure);

// The names among entries (编号, 名称) that other records still name, so
// that they cannot go.
Lookup<QStringList> BaseEntriesInUse(ConnectionObject& connection, const QString& table,
                                     const QList<QPair<QString, QString>>& entries);

// Deletes the entries (编号, 名称) of the list, a warehouse's grants with
// them, in statements of at most 100 numbers, and logs each name, in one
// transaction, run again after a clash with another desk. The entries'
// rows are locked first and BaseEntriesInUse is asked under that lock:
// when other records name any of them, nothing goes and the message lists
// their names; when any of them is gone, nothing goes and the refusal
// names those gone (RowsGoneMessage). A log line that cannot be written
// does not stop the delete (its text in logError).
WriteResult RemoveBaseEntries(ConnectionObject& connection, const QString& table,
                              const QList<QPair<QString, QString>>& entries);

// What adding an entry came to: its number once stored.
using BaseEntryAddResult = AddResult;
// Stores a new entry of the list under a number drawn with the prefix (a
// stock method with its direction: 1 inbound, 0 outbound), in one
// transaction run again after a clash with another desk; not stored, the
// message is failure (its dialog's words).
BaseEntryAddResult AddBaseEntry(ConnectionObject& connection, const QString& table, const QString& prefix,
                                const QString& name, const QString& failure, int direction = -1);

// Lets every employee see the warehouse (named name), or only the one given
// (any grant of that warehouse to that employee is replaced), in one
// transaction, the warehouse held against its delete first (gone: refused
// with its name).
WriteResult GrantWarehouse(ConnectionObject& connection, const QString& warehouse, const QString& name,
                           const QString& employee = QString());

// True when the stock method is one of the presets the program relies on.
Lookup<bool> IsPresetStockMode(ConnectionObject& connection, const QString& code);
