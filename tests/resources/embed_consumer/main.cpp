// Adds the images embedded by vadiro_embed_images to the store and finds them by identifier.
#include <vadiro/VaDiro.h>

#include "vadiro_embedded/AppImages.h"

int main() {
    vadiro::TVaDiroResManager* store = vadiro::TVaDiroResManagerObj();
    store->AddRes(vadiro_embedded::AppImages(), "app_badge", "", "");
    store->AddRes(vadiro::FindEmbeddedImages("AppImages"), "opaque_tile", "Tile", "");
    const vadiro::TVaDiroImage* badge = store->GetImageByName("APP_BADGE", true);
    const vadiro::TVaDiroImage* tile = store->GetImageByName("tile", true);
    return badge && badge->Width() == 3 && badge->Pixel(0, 0) == 0xFFFF0000u && tile &&
                   tile->Pixel(1, 1) == 0xFF808080u
               ? 0
               : 1;
}
