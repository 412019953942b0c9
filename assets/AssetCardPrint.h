#pragma once
// Asset cards printed through a report template: 1 large (Reports/Card.grf),
// 2 small (Reports/Cardmini.grf), in a modal preview.

#include <QStringList>

// Every asset of the register, whatever its state and the user's grants.
void PrintAssetCards(int kind);
// The assets of those numbers (the rows selected in the list, in selection
// order); nothing when the list is empty.
void PrintSelectedAssetCards(int kind, const QStringList& assetNumbers);
