#include "assets/AssetCardPrint.h"

// Placeholders until the card printing lands.
void PrintAssetCards(int) {}

void PrintSelectedAssetCards(int, const QStringList&) {}
