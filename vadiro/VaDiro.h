// VaDiro: everything an application needs, in one include.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/Color32.h"
#include "platform/gfx/Coverage.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/PngImage.h"
#include "platform/gfx/Text.h"
#include "platform/gfx/Transform.h"
#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/PaintBox32.h"
#include "platform/win/Windows.h"

#include "core/uGR32_Png.h"
#include "core/uVaDiroGraphics.h"
