#include "core/uKvComm.h"

#include <filesystem>

namespace vadiro {

gfx::TColor WebColorToTColor(int32_t webcolor) {
    const uint32_t v = uint32_t(webcolor);
    if ((v >> 24) == 0) return gfx::TColor(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
    return gfx::TColor(((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24));
}

void TColor2RGB(gfx::TColor Color, uint8_t& R, uint8_t& G, uint8_t& B) {
    const uint32_t v = uint32_t(Color);
    R = uint8_t(v);
    G = uint8_t(v >> 8);
    B = uint8_t(v >> 16);
}

bool IsNullRect(const gfx::TRect& R) {
    return R.Right - R.Left < 1 || R.Bottom - R.Top < 1;
}

bool RectInRect(const gfx::TRect& R1, const gfx::TRect& R2) {
    return R2.Contains(R1.TopLeft()) && R2.Contains(R1.BottomRight());
}

bool PointInRect(const gfx::TRect& R, const gfx::TPoint& P) {
    return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

void IncRect(gfx::TRect& R, int X, int Y) {
    R.Offset(X, Y);
}

std::string GetAbsolutePathEx(const std::string& BasePath, const std::string& RelativePath) {
    namespace fs = std::filesystem;
    const fs::path relative(RelativePath);
    fs::path joined = relative.is_absolute() ? relative : fs::path(BasePath) / relative;
    joined = joined.lexically_normal();
    std::string result = joined.string();
    // Folding "a/b/.." leaves "a/"; the folder is "a".
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

} // namespace vadiro
