#include "assets/AssetCardData.h"

// Placeholder until the card work lands.
QString FindTopCompany(ConnectionObject&, const QString& number, bool* ok)
{
    if (ok)
        *ok = true;
    return number;
}
