#include <vadiro/VaDiro.h>

int main() {
    gfx::TBitmap32 a(17, 17), b;
    a.Clear(0xFF336699);
    vadiro::ResizeBitmap32(a, b, 1.5f);
    return b.Width() == 26 && b.Pixel(5, 5) == 0xFF336699u ? 0 : 1;
}
