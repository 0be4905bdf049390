// Fonts: the platform's font description (name, height, style, charset, quality), its
// resolution to an installed face through fontconfig and pango, and the text metrics of the
// resolved font. Resolved fonts are cached and shared; GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gfx {

// Rendering quality, as the platform numbers it. The ClearType qualities render grayscale
// like fqAntialiased; fqNonAntialiased renders without antialiasing.
enum class TFontQuality : uint8_t {
    fqDefault,
    fqDraft,
    fqProof,
    fqNonAntialiased,
    fqAntialiased,
    fqClearType,
    fqClearTypeNatural,
};

// Character sets, as the platform numbers them. Kept as data: text is UTF-8 whatever the set.
inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;
inline constexpr uint8_t SHIFTJIS_CHARSET = 128;
inline constexpr uint8_t HANGEUL_CHARSET = 129;
inline constexpr uint8_t GB2312_CHARSET = 134;
inline constexpr uint8_t CHINESEBIG5_CHARSET = 136;
inline constexpr uint8_t OEM_CHARSET = 255;

// Font weights of the text metrics.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// The largest em size or cell height a font is resolved at, in pixels; larger heights are
// taken as this.
inline constexpr int kMaxFontPixels = 4096;

// Rounds a * b / c to nearest, halves away from zero, as the platform's MulDiv does; -1 when c
// is 0.
int MulDiv(int a, int b, int c);

// A font as the platform describes one: a value, compared field by field.
struct TFontDesc {
    // The platform family name ("Tahoma", "Segoe UI", "Microsoft YaHei"); resolved to an
    // installed family (ResolveFontFamily). Empty means the default family.
    std::string Name = "Tahoma";
    // Pixels. Negative: the character height (the em size), the usual form. Positive: the cell
    // height (ascent + descent). 0: the default size of 8 points at PixelsPerInch.
    int Height = -11;
    // The resolution that converts between Height and Size.
    int PixelsPerInch = 96;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint8_t Charset = DEFAULT_CHARSET;
    TFontQuality Quality = TFontQuality::fqDefault;

    // Points: -MulDiv(Height, 72, PixelsPerInch), so a cell height gives a negative size.
    int Size() const;
    // Height := -MulDiv(points, PixelsPerInch, 72); a negative size sets a cell height.
    void SetSize(int points);

    friend bool operator==(const TFontDesc&, const TFontDesc&) = default;
};

// The platform's text metrics of a resolved font, in pixels.
struct TTextMetric {
    int tmHeight = 0;          // cell height: tmAscent + tmDescent, the height of one line
    int tmAscent = 0;          // cell top to baseline
    int tmDescent = 0;         // baseline to cell bottom
    int tmInternalLeading = 0; // tmHeight minus the em size
    int tmExternalLeading = 0; // extra space the font asks for between lines
    int tmAveCharWidth = 0;    // the font's average character width
    int tmMaxCharWidth = 0;    // the widest advance in the font
    int tmWeight = FW_NORMAL;
    int tmOverhang = 0;
    bool tmItalic = false;
    bool tmUnderlined = false;
    bool tmStruckOut = false;
    uint8_t tmCharSet = DEFAULT_CHARSET;
};

namespace detail {
struct TFontImpl;
}

// A font description resolved to an installed face at its pixel size, with its metrics.
// Immutable and shared (TFontRef); text functions take it.
class TResolvedFont {
public:
    explicit TResolvedFont(std::unique_ptr<detail::TFontImpl> impl);
    ~TResolvedFont();
    TResolvedFont(const TResolvedFont&) = delete;
    TResolvedFont& operator=(const TResolvedFont&) = delete;

    const TFontDesc& Desc() const;
    // The installed family the name resolved to.
    const std::string& Family() const;
    // The em size in pixels (fractional for a cell height).
    double PixelSize() const;
    const TTextMetric& Metrics() const;
    // Unique for the life of the process; keys the layout cache.
    uint64_t Id() const;

    const detail::TFontImpl& Impl() const { return *FImpl; }

private:
    std::unique_ptr<detail::TFontImpl> FImpl;
};

using TFontRef = std::shared_ptr<const TResolvedFont>;

// The resolved font of a description, from the cache of resolved fonts. The first call of a
// process loads the font configuration (some milliseconds); later calls for the same
// description are a lookup.
TFontRef ResolveFont(const TFontDesc& desc);

// The installed family that fontconfig gives for a platform family name. Chinese, Japanese and
// Korean platform names ("Microsoft YaHei", "SimSun", "MS Gothic" ...) resolve to an installed
// font of that language; names fontconfig does not know fall back to its default sans-serif.
std::string ResolveFontFamily(std::string_view name);

// Empties the caches of resolved fonts and laid-out text. Fonts still referenced stay valid.
void ClearFontCaches();

} // namespace gfx
