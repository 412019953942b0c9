// The card's accessory, custom-item, document and picture tabs.
#include "assets/AssetCardWindow.h"
