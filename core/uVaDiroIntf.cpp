#include "core/uVaDiroIntf.h"

namespace vadiro {

bool gActiveHighDPI = false;
bool gResImageChanged = false;

const std::vector<std::string> kEllipsisPositionNames = {"epNone", "epPathEllipsis",
                                                         "epEndEllipsis", "epWordEllipsis"};
const std::vector<std::string> kGradientDirectionNames = {"gdHorizontal", "gdVertical"};
const std::vector<std::string> kGradientAlignNames = {"gaCenter", "gaLeft", "gaRight"};
const std::vector<std::string> kKvTextKindNames = {"tkAll", "tkEN", "tkNumInt", "tkNumReal",
                                                   "tkENandNum"};
const std::vector<std::string> kKvSwitchButtonCaptionAlignNames = {"sbcaLeft", "sbcaRigth"};
const std::vector<std::string> kKvCornerNames = {"TopLeft", "TopRight", "BottomLeft",
                                                 "BottomRight"};
const std::vector<std::string> kNCBoderSideKindNames = {"skTitle", "skLeft", "skRight", "skBottom"};
const std::vector<std::string> kVaDiroStyleNames = {"ssColor", "ssPicture"};
const std::vector<std::string> kKvFillStyleNames = {"mfsBlur", "mfsTile", "mfsStretch",
                                                    "mfs9Block"};
const std::vector<std::string> kKvPngFillTypeNames = {"ftNormal", "ftTile",    "ftAutoStretch",
                                                      "ftCenter", "ftStretch", "ftGradient"};
const std::vector<std::string> kVaDiroCustomComboBoxStyleNames = {"csDropDown", "csDropDownList"};
const std::vector<std::string> kSideNames = {"sdLeft", "sdTop", "sdRight", "sdBottom"};
const std::vector<std::string> kKvColorBoxStylesNames = {
    "kvcbStandardColors", "kvcbExtendedColors", "kvcbSystemColors", "kvcbIncludeNone",
    "kvcbIncludeDefault", "kvcbCustomColor",    "kvcbPrettyNames"};

void FreeDynImg(TDynVaDiroImage& Imgs) {
    Imgs.clear();
}
void FreeDynPng(TPngArray& Pngs) {
    Pngs.clear();
}

void FreeArray9BlockImg(TImgArray9Block& Imgs) {
    for (auto& row : Imgs)
        for (auto& img : row)
            img.reset();
}

void FreeArray9BlockPng(TPngArray9Block& Pngs) {
    for (auto& row : Pngs)
        for (auto& png : row)
            png.reset();
}

void FreeArray3BlockPng(TPngArray3Block& Pngs) {
    for (auto& png : Pngs)
        png.reset();
}

} // namespace vadiro
