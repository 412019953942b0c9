#pragma once
// The asset list's settings of this workstation, kept in the program
// directory's config.dat: the four list colours (Config/Color), the visible
// columns (Config/Visible/Col) and the number of columns that do not scroll
// (Config/FixedCols); and the routines that put them on the list's grid.
// The asset main window gives its grid to the routines and windows that
// set them.

#include "core/Globals.h"  // GridColorRecord, gGridColors, gFixedCols
#include "platform/grid/GridObject.h"

#include <QString>

#include <optional>

// The list colours of a workstation without settings: red text on 0xFEF5FE
// for assets awaiting review, 0xFFEEDD every second row, 0xACFFFF selected.
GridColorRecord DefaultAssetListColors();
// The four colours of config.dat (Config/Color), each over its default.
GridColorRecord ReadAssetListColors();
// Writes the four colours to Config/Color (FontColor, BackColor,
// BackColorAlternate, BackColorSel, in this order, as decimal texts); false
// when config.dat could not be written.
bool SaveAssetListColors(const GridColorRecord& colors);

// Tells the user that config.dat could not be written (it is named).
void ShowConfigWriteError();

// Opens a settings window of the list (VisibleColumnsWindow,
// ColorSettingsWindow) modally for that list grid, which the window takes
// as it is made (TakeAssetListGrid) and puts what is set on at once.
void OpenAssetListSettings(const QString& windowName, const GridObject& list);
// For the settings window being made under that name: the list grid its
// opener gave; none for a window opened by its name alone, whose settings
// then reach the list at its next listing or start.
std::optional<GridObject> TakeAssetListGrid(const QString& windowName);

// Gives the list grid the selection and alternate colours of gGridColors
// (at the list's creation, and at once after the colours are saved). Rows
// awaiting review take their text and background colours from gGridColors
// when the list is loaded.
void ApplyAssetListColors(GridObject& grid);

// Freezes the grid's first gFixedCols data columns (its integer value; 0 or
// a text that is no number frees every column).
void ApplyFixedColumns(GridObject& grid);
// Asks for the number of columns that do not scroll (menu 设置不滚动列): on
// an answer, gFixedCols takes it, config.dat keeps it and the list grid
// freezes that many columns; a cancelled box changes nothing.
void SetFixedColumns(GridObject& list);

// "[$" + header + "]": how config.dat names one visible column.
QString VisibleColumnToken(const QString& header);
// The stored visible columns (Config/Visible/Col); empty: every column.
QString ReadVisibleColumns();
// Stores the visible columns; false when config.dat could not be written.
bool SaveVisibleColumns(const QString& value);
// Hides the list columns the stored value leaves out (none when it is
// empty) and the column 状态, from the grid's first non-fixed column on.
// It only hides: a column shown again is shown by VisibleColumnsWindow.
// The list's after-refresh handler calls it (then fixes the money formats
// and the count itself).
void ApplyStoredVisibleColumns(GridObject& grid);
