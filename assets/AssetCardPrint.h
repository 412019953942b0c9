#pragma once
// Asset cards printed through a report template, large (Reports/Card.grf)
// or small (Reports/Cardmini.grf), in a modal preview.

#include "platform/report/Report.h"

#include <QString>
#include <QStringList>

// The two kinds of card, by the number the routines below take.
enum AssetCardKind {
    AssetCardLarge = 1,
    AssetCardSmall = 2,
};

// Every asset of the register, whatever its state and the user's grants.
void PrintAssetCards(int kind);
// The assets of those numbers (the rows selected in the list, in selection
// order); nothing when the list is empty.
void PrintSelectedAssetCards(int kind, const QStringList& assetNumbers);

// The template file of a card kind (program directory); empty for any
// other number.
QString AssetCardTemplatePath(int kind);
// The organisation name every card shows (report parameter 单位名称): the
// installation's WAREBOOK_ORGANISATION, "本单位" when it is not set.
QString AssetCardOrganisation();

// The report of the last card print, kept until the next print replaces it.
// A template that cannot be read, or a card query that fails, is said in a
// message box and no preview opens.
extern ReportObject gAssetCardReport;
