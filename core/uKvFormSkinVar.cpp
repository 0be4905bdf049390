#include "core/uKvFormSkinVar.h"

namespace vadiro {

THSBRec gHSB;

} // namespace vadiro
