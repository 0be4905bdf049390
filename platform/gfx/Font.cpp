/*
 * Resolves platform font descriptions to pango fonts with hinted metrics, and converts between
 * points and pixel heights. ResolveFont looks the description up in a cache keyed by its fields,
 * and only on a miss builds a font. To build one it maps the name to an installed family through
 * alias tables and fontconfig (cached separately), attaches the shared pango context for its
 * antialias mode, sizes the description and measures it. A positive cell height is searched for by
 * remeasuring. Both caches are function-local statics, emptied wholesale when they reach
 * kMaxCachedFonts.
 */
#include "platform/gfx/Font.h"
#include "platform/gfx/FontPrivate.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace gfx {

// Rounds the magnitude and then reapplies the sign, so halves go away from zero. MulDiv(-11, 72,
// 96): p = -792, (792 + 48) / 96 = 8, giving -8. A quotient beyond INT32_MAX also yields -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    int64_t p = int64_t(a) * int64_t(b);
    bool negative = (p < 0) != (c < 0);
    int64_t ap = p < 0 ? -p : p;
    int64_t ac = c < 0 ? -int64_t(c) : int64_t(c);
    int64_t r = (ap + ac / 2) / ac;
    if (r > INT32_MAX) return -1;
    return int(negative ? -r : r);
}

int TFontDesc::Size() const {
    // Height -11 at 96 ppi gives -MulDiv(-11, 72, 96) = 8 points.
    return -MulDiv(Height, 72, PixelsPerInch);
}

void TFontDesc::SetSize(int points) {
    // 8 points at 96 ppi: (768 + 36) / 72 = 11, so Height becomes -11.
    Height = -MulDiv(points, PixelsPerInch, 72);
}

namespace detail {

TFontImpl::~TFontImpl() {
    // Each handle may never have been set, so every release is skipped for null.
    if (Layout) g_object_unref(Layout);
    if (Pango) pango_font_description_free(Pango);
    if (Context) g_object_unref(Context);
}

} // namespace detail

namespace {

// One font map for the process and a context per antialiasing mode. Full hinting with hinted
// metrics keeps stems crisp at small sizes and every advance a whole pixel, so text laid out
// once can be drawn at any integer position with the same pixels.
struct TTextContexts {
    PangoFontMap* Map = nullptr;
    PangoContext* Context[2] = {nullptr, nullptr}; // [antialias]

    // Context[0] renders without antialiasing and Context[1] in grey. Both share the one font map
    // and the same hinting settings.
    TTextContexts() {
        Map = pango_cairo_font_map_new();
        for (int aa = 0; aa < 2; ++aa) {
            PangoContext* ctx = pango_font_map_create_context(Map);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_antialias(options,
                                             aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
            // pango copies the options into the context, so the local options object is destroyed
            // right after.
            pango_cairo_context_set_font_options(ctx, options);
            cairo_font_options_destroy(options);
            pango_context_set_round_glyph_positions(ctx, TRUE);
            Context[aa] = ctx;
        }
    }
    ~TTextContexts() {
        for (PangoContext* ctx : Context)
            if (ctx) g_object_unref(ctx);
        if (Map) g_object_unref(Map);
    }
};

TTextContexts& Contexts() {
    // Built on first use and kept until the process exits; every resolved font takes a reference
    // to one of its contexts.
    static TTextContexts contexts;
    return contexts;
}

// Case is folded only for ASCII bytes; any byte of 128 or more, as in the UTF-8 names of the table
// below, must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x < 128 && y < 128) {
            if (std::tolower(x) != std::tolower(y)) return false;
        } else if (x != y) {
            return false;
        }
    }
    return true;
}

// Platform family names of east Asian fonts, with the language whose font stands in for them.
struct TLanguageFamily {
    const char* Name;
    const char* Lang;
};
constexpr TLanguageFamily kLanguageFamilies[] = {
    {"Microsoft YaHei", "zh-cn"},
    {"Microsoft YaHei UI", "zh-cn"},
    {"微软雅黑", "zh-cn"},
    {"SimHei", "zh-cn"},
    {"黑体", "zh-cn"},
    {"SimSun", "zh-cn"},
    {"NSimSun", "zh-cn"},
    {"宋体", "zh-cn"},
    {"新宋体", "zh-cn"},
    {"DengXian", "zh-cn"},
    {"等线", "zh-cn"},
    {"KaiTi", "zh-cn"},
    {"FangSong", "zh-cn"},
    {"Microsoft JhengHei", "zh-tw"},
    {"MingLiU", "zh-tw"},
    {"PMingLiU", "zh-tw"},
    {"新細明體", "zh-tw"},
    {"MS Gothic", "ja"},
    {"MS PGothic", "ja"},
    {"MS UI Gothic", "ja"},
    {"MS Mincho", "ja"},
    {"MS PMincho", "ja"},
    {"Meiryo", "ja"},
    {"Meiryo UI", "ja"},
    {"Yu Gothic", "ja"},
    {"Yu Gothic UI", "ja"},
    {"Malgun Gothic", "ko"},
    {"Gulim", "ko"},
    {"Dotum", "ko"},
    {"Batang", "ko"},
};

// Fixed-pitch platform families that fontconfig does not alias itself.
constexpr const char* kMonospaceFamilies[] = {"Consolas", "Lucida Console", "Fixedsys",
                                              "Terminal", "Cascadia Mono",  "Cascadia Code"};

constexpr const char* kDefaultFamily = "Tahoma";

// A CJK platform name is kept as the family, but a language is added so that fontconfig prefers an
// installed font of that language. A listed fixed-pitch name is replaced by the generic
// "monospace".
std::string MatchFamily(const std::string& name) {
    const char* family = name.c_str();
    const char* lang = nullptr;
    for (const auto& lf : kLanguageFamilies)
        if (EqualsIgnoreCase(name, lf.Name)) lang = lf.Lang;
    for (const char* mono : kMonospaceFamilies)
        if (EqualsIgnoreCase(name, mono)) family = "monospace";

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    // The configuration and default substitutions fill in the pattern before matching, as
    // fontconfig expects for FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string resolved;
    FcChar8* matched = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched)
        resolved = reinterpret_cast<const char*>(matched);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    // Without any installed font, pango's own fallback still gets a name to work with.
    return resolved.empty() ? std::string("sans-serif") : resolved;
}

std::unordered_map<std::string, std::string>& FamilyCache() {
    static std::unordered_map<std::string, std::string> cache;
    return cache;
}

std::unordered_map<std::string, TFontRef>& FontCache() {
    static std::unordered_map<std::string, TFontRef> cache;
    return cache;
}

// Past this many distinct descriptions the cache starts over; fonts in use stay alive.
constexpr size_t kMaxCachedFonts = 256;

// The key is the name, a NUL separator, then the raw bytes of eight ints. The bools and enum are
// widened to int, so equal descriptions always give equal keys. Name is compared byte for byte, so
// "tahoma" and "Tahoma" are cached separately.
std::string CacheKey(const TFontDesc& d) {
    std::string key = d.Name;
    key.push_back('\0');
    int fields[] = {d.Height,    d.PixelsPerInch, d.Bold,    d.Italic,
                    d.Underline, d.StrikeOut,     d.Charset, int(d.Quality)};
    key.append(reinterpret_cast<const char*>(fields), sizeof fields);
    return key;
}

int PixelsCeil(int pangoUnits) {
    // The small bias keeps an exact multiple of PANGO_SCALE from rounding up through float error.
    // 11 * PANGO_SCALE gives 11, and one unit more gives 12.
    return int(std::ceil(double(pangoUnits) / PANGO_SCALE - 1e-6));
}

int ReadBE16(hb_blob_t* blob, unsigned offset, bool isSigned) {
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // A missing table or an offset past its end yields 0, which MeasureFont treats as no value and
    // falls back on pango's figures.
    if (!data || length < offset + 2) return 0;
    unsigned v = (unsigned(uint8_t(data[offset])) << 8) | uint8_t(data[offset + 1]);
    return isSigned ? int(int16_t(uint16_t(v))) : int(v);
}

// The metrics of the font `pd` describes at its size, as hinted rendering lays it out.
TTextMetric MeasureFont(PangoContext* ctx, const PangoFontDescription* pd, double em) {
    TTextMetric tm;
    PangoFont* font = pango_context_load_font(ctx, pd);
    if (!font) {
        // No font installed at all: plausible proportions, so that layout still works.
        tm.tmAscent = int(std::ceil(em * 0.9));
        tm.tmDescent = int(std::ceil(em * 0.25));
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmAveCharWidth = tm.tmMaxCharWidth = int(std::lround(em / 2));
        return tm;
    }
    PangoFontMetrics* m = pango_font_get_metrics(font, nullptr);
    int ascent = pango_font_metrics_get_ascent(m);
    int descent = pango_font_metrics_get_descent(m);
    int height = pango_font_metrics_get_height(m);
    int approx = pango_font_metrics_get_approximate_char_width(m);
    pango_font_metrics_unref(m);
    tm.tmAscent = PixelsCeil(ascent);
    tm.tmDescent = PixelsCeil(descent);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // The font's line height beyond ascent plus descent, in whole pixels and never negative.
    tm.tmExternalLeading =
        std::max(0, int(std::lround(double(height - ascent - descent) / PANGO_SCALE)));

    // The average and largest advance come from the font's own tables, as the platform
    // reports them, rather than from a sample text.
    hb_font_t* hb = pango_font_get_hb_font(font);
    hb_face_t* face = hb ? hb_font_get_face(hb) : nullptr;
    unsigned upem = face ? hb_face_get_upem(face) : 0;
    int avg = 0, maxAdvance = 0;
    if (face && upem) {
        hb_blob_t* os2 = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
        avg = ReadBE16(os2, 2, true);
        hb_blob_destroy(os2);
        hb_blob_t* hhea = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
        maxAdvance = ReadBE16(hhea, 10, false);
        hb_blob_destroy(hhea);
    }
    // The table values are in font units. With avg 1000, upem 2048 and em 11, the average width is
    // lround(5.37) = 5.
    double scale = upem ? em / upem : 0;
    tm.tmAveCharWidth =
        avg > 0 ? int(std::lround(avg * scale)) : int(std::lround(double(approx) / PANGO_SCALE));
    tm.tmMaxCharWidth = maxAdvance > 0 ? int(std::lround(maxAdvance * scale)) : tm.tmAveCharWidth;
    // Releases the reference pango_context_load_font returned; only the figures copied into tm are
    // kept.
    g_object_unref(font);
    return tm;
}

void SetPangoSize(PangoFontDescription* pd, double em) {
    // Absolute size means em pixels rather than points, in pango units.
    pango_font_description_set_absolute_size(pd, em * PANGO_SCALE);
}

} // namespace

TResolvedFont::TResolvedFont(std::unique_ptr<detail::TFontImpl> impl) : FImpl(std::move(impl)) {}
TResolvedFont::~TResolvedFont() = default;

const TFontDesc& TResolvedFont::Desc() const {
    return FImpl->Desc;
}
const std::string& TResolvedFont::Family() const {
    return FImpl->Family;
}
double TResolvedFont::PixelSize() const {
    return FImpl->PixelSize;
}
const TTextMetric& TResolvedFont::Metrics() const {
    return FImpl->Metrics;
}
uint64_t TResolvedFont::Id() const {
    return FImpl->Id;
}

std::string ResolveFontFamily(std::string_view name) {
    // An empty name resolves as kDefaultFamily. The cache is keyed by the name as given, and the
    // whole map is dropped once it holds kMaxCachedFonts entries.
    std::string key(name.empty() ? std::string_view(kDefaultFamily) : name);
    auto& cache = FamilyCache();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::string family = MatchFamily(key);
    if (cache.size() >= kMaxCachedFonts) cache.clear();
    cache.emplace(key, family);
    return family;
}

TFontRef ResolveFont(const TFontDesc& desc) {
    auto& cache = FontCache();
    std::string key = CacheKey(desc);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;

    // Starts at 1 and only increases, so no two fonts built in one process share an Id.
    static uint64_t nextId = 1;
    auto impl = std::make_unique<detail::TFontImpl>();
    impl->Desc = desc;
    impl->Family = ResolveFontFamily(desc.Name);
    impl->Id = nextId++;
    impl->Antialias = desc.Quality != TFontQuality::fqNonAntialiased;
    // Takes a reference to the shared context; TFontImpl's destructor releases it.
    impl->Context = PANGO_CONTEXT(g_object_ref(Contexts().Context[impl->Antialias ? 1 : 0]));

    PangoFontDescription* pd = pango_font_description_new();
    pango_font_description_set_family(pd, impl->Family.c_str());
    pango_font_description_set_weight(pd, desc.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(pd, desc.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    impl->Pango = pd;

    // Sizes come from streamed forms too; beyond kMaxFontPixels a font is drawn at that size.
    const int64_t limit = kMaxFontPixels;
    // Height 0 means 8 points: -MulDiv(8, 96, 72) = -11 at 96 ppi. The clamp and max keep em
    // between 1 and kMaxFontPixels.
    int height = desc.Height != 0 ? desc.Height : -MulDiv(8, desc.PixelsPerInch, 72);
    height = int(std::clamp<int64_t>(height, -limit, limit));
    double em = std::max(1, std::abs(height));
    SetPangoSize(pd, em);
    TTextMetric tm = MeasureFont(impl->Context, pd, em);
    if (height > 0) {
        // A cell height: find the em size whose hinted ascent plus descent is that height,
        // erring on the smaller side as the platform's font mapper does.
        for (int i = 0; i < 4 && tm.tmHeight != height && tm.tmHeight > 0; ++i) {
            em = std::clamp(em * height / tm.tmHeight, 1.0, double(kMaxFontPixels));
            SetPangoSize(pd, em);
            tm = MeasureFont(impl->Context, pd, em);
        }
        // Hinted heights move in whole pixels, so while the font is still too tall em shrinks by
        // quarter pixels, at most eight times, never below 1.
        for (int i = 0; i < 8 && tm.tmHeight > height && em > 1; ++i) {
            em = std::max(1.0, em - 0.25);
            SetPangoSize(pd, em);
            tm = MeasureFont(impl->Context, pd, em);
        }
    }
    // Cell height minus the em rounded; it is 0 when the em is the taller.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - int(std::lround(em)));
    tm.tmWeight = desc.Bold ? FW_BOLD : FW_NORMAL;
    tm.tmItalic = desc.Italic;
    tm.tmUnderlined = desc.Underline;
    tm.tmStruckOut = desc.StrikeOut;
    tm.tmCharSet = desc.Charset;
    impl->Metrics = tm;
    impl->PixelSize = em;

    // The cache is emptied before the new font is inserted, so the new entry survives. Fonts
    // already returned stay alive through their own shared pointers.
    if (cache.size() >= kMaxCachedFonts) cache.clear();
    auto font = std::make_shared<const TResolvedFont>(std::move(impl));
    cache.emplace(std::move(key), font);
    return font;
}

// Drops only the lookups; fonts still held by callers keep their state.
void ClearFontCaches() {
    detail::ClearTextRunCache();
    FontCache().clear();
    FamilyCache().clear();
}

} // namespace gfx
