#include "platform/gfx/Text.h"

#include "platform/gfx/PixelKernels.h"

#include "platform/gfx/Coverage.h"
#include "platform/gfx/FontPrivate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace gfx {

namespace {

// A byte range of a line's text drawn underlined (the access key of a "&" prefix).
struct TUnderline {
    int Begin = 0;
    int End = 0;
};

// One line of text as laid out and rendered once: its width, the x of every character, the
// break opportunities, and its coverage mask, all relative to the top-left of its cell. The
// pango layout is the font's own, laid out with this line again when it is needed after other
// lines took it (LayoutOf).
struct TTextRun {
    uint64_t Serial = 0; // unique among runs: names the line a font's layout holds
    std::string Text;
    bool ExpandTabs = false;
    std::vector<TUnderline> Underlines;
    int Width = 0;
    int Top = 0; // where the layout's top lies below the cell's top (baselines meet at tmAscent)

    bool HaveExtents = false;
    std::vector<int> CharByte; // byte offset of every character, then the text's size
    std::vector<int> CharX;    // x of every character's start, then the width

    bool Rendered = false;
    int MaskLeft = 0, MaskTop = 0, MaskWidth = 0, MaskHeight = 0;
    std::vector<uint8_t> Mask;
    // Each mask row's inked columns [first, second): the rest of the row is 0 and is skipped.
    std::vector<std::pair<uint16_t, uint16_t>> RowInk;

    bool InCache = false;
    size_t CachedBytes = 0; // mask bytes the cache counts for this run

    TTextRun() = default;
    TTextRun(const TTextRun&) = delete;
    TTextRun& operator=(const TTextRun&) = delete;
};
using TRunRef = std::shared_ptr<TTextRun>;

// Least recently used runs go first, when there are too many or their masks take too much
// memory. Runs are shared, so a caller keeps the ones it holds even when the cache lets them go.
// The runs sit in a fixed array of slots chained in use order; an open-addressed table of slot
// numbers (with each key's hash beside it) finds them, so that a look-up touches one table
// entry and one slot rather than a chain of nodes.
class TRunCache {
public:
    static constexpr size_t kCapacity = 2048;
    static constexpr size_t kMaxMaskBytes = size_t(16) << 20;

    TRunCache() : FSlots(kCapacity), FTable(kTableSize) {
        for (uint32_t i = 0; i < kCapacity; ++i)
            FSlots[i].Next = i + 1 < kCapacity ? i + 1 : kNone;
        FFree = 0;
    }

    TRunRef Find(const std::string& key) {
        const uint64_t hash = Hash(key);
        for (size_t pos = hash & kMask;; pos = (pos + 1) & kMask) {
            const TEntry& e = FTable[pos];
            if (e.Slot == kNone) return nullptr;
            if (e.Hash == hash && FSlots[e.Slot].Key == key) {
                MoveToFront(e.Slot);
                return FSlots[e.Slot].Run;
            }
        }
    }
    // Adds a run under a key not in the cache.
    void Add(std::string&& key, TRunRef run) {
        if (FFree == kNone) EvictOldest();
        const uint32_t slot = FFree;
        TSlot& s = FSlots[slot];
        FFree = s.Next;
        s.Hash = Hash(key);
        s.Key = std::move(key);
        run->InCache = true;
        s.Run = std::move(run);
        LinkFront(slot);
        ++FCount;
        size_t pos = s.Hash & kMask;
        while (FTable[pos].Slot != kNone)
            pos = (pos + 1) & kMask;
        FTable[pos] = {s.Hash, slot};
        Trim();
    }
    // Counts a run's freshly rendered mask.
    void Charge(TTextRun& run) {
        if (!run.InCache) return;
        run.CachedBytes = run.Mask.size() + run.RowInk.size() * sizeof(run.RowInk[0]);
        FBytes += run.CachedBytes;
        Trim();
    }
    void Clear() {
        while (FCount > 0)
            EvictOldest();
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr size_t kTableSize = 2 * kCapacity * 2; // at most a quarter full
    static constexpr size_t kMask = kTableSize - 1;
    static_assert((kTableSize & kMask) == 0);

    struct TSlot {
        std::string Key;
        uint64_t Hash = 0;
        TRunRef Run;
        uint32_t Prev = kNone, Next = kNone;
    };
    struct TEntry {
        uint64_t Hash = 0;
        uint32_t Slot = kNone;
    };

    static uint64_t Hash(const std::string& key) {
        // Spread over the high bits too: the table takes the low ones.
        const uint64_t h = std::hash<std::string>{}(key);
        return h ^ (h >> 29) ^ (h >> 47);
    }

    void Unlink(uint32_t slot) {
        TSlot& s = FSlots[slot];
        (s.Prev != kNone ? FSlots[s.Prev].Next : FHead) = s.Next;
        (s.Next != kNone ? FSlots[s.Next].Prev : FTail) = s.Prev;
        s.Prev = s.Next = kNone;
    }
    void LinkFront(uint32_t slot) {
        TSlot& s = FSlots[slot];
        s.Prev = kNone;
        s.Next = FHead;
        (FHead != kNone ? FSlots[FHead].Prev : FTail) = slot;
        FHead = slot;
    }
    void MoveToFront(uint32_t slot) {
        if (FHead == slot) return;
        Unlink(slot);
        LinkFront(slot);
    }

    void Trim() {
        while (FCount > 1 && FBytes > kMaxMaskBytes)
            EvictOldest();
    }
    void EvictOldest() {
        const uint32_t slot = FTail;
        TSlot& s = FSlots[slot];
        // Out of the table, closing the gap (linear probing keeps no tombstones): later
        // entries of the probe sequence that would no longer be reached move back into it.
        size_t pos = s.Hash & kMask;
        while (FTable[pos].Slot != slot)
            pos = (pos + 1) & kMask;
        for (size_t next = (pos + 1) & kMask; FTable[next].Slot != kNone;
             next = (next + 1) & kMask) {
            const size_t home = FTable[next].Hash & kMask;
            // Whether `home` lies cyclically in (pos, next]: then the entry stays.
            const bool stays =
                pos <= next ? (pos < home && home <= next) : (pos < home || home <= next);
            if (stays) continue;
            FTable[pos] = FTable[next];
            pos = next;
        }
        FTable[pos] = {};

        TTextRun& run = *s.Run;
        run.InCache = false;
        FBytes -= run.CachedBytes;
        run.CachedBytes = 0;
        Unlink(slot);
        s.Run.reset();
        s.Key.clear();
        s.Next = FFree;
        FFree = slot;
        --FCount;
    }

    std::vector<TSlot> FSlots;
    std::vector<TEntry> FTable;
    uint32_t FHead = kNone, FTail = kNone, FFree = kNone;
    size_t FCount = 0;
    size_t FBytes = 0;
};

TRunCache& RunCache() {
    static TRunCache cache;
    return cache;
}

int PixelsRound(int pangoUnits) {
    return int(std::lround(double(pangoUnits) / PANGO_SCALE));
}

// The font's layout holding the run's line. Laying out a line sets everything a line may set
// (attributes, tab stops, text), so that nothing of the line it held before stays.
PangoLayout* LayoutOf(const TResolvedFont& font, const TTextRun& run) {
    const detail::TFontImpl& impl = font.Impl();
    if (!impl.Layout) {
        impl.Layout = pango_layout_new(impl.Context);
        pango_layout_set_font_description(impl.Layout, impl.Pango);
        impl.LaidOut = 0;
    }
    PangoLayout* layout = impl.Layout;
    if (impl.LaidOut == run.Serial) return layout;
    impl.LaidOut = run.Serial;

    PangoAttrList* attrs = nullptr;
    if (impl.Desc.Underline || impl.Desc.StrikeOut || !run.Underlines.empty()) {
        attrs = pango_attr_list_new();
        if (impl.Desc.Underline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (impl.Desc.StrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        for (const TUnderline& u : run.Underlines) {
            PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            a->start_index = unsigned(u.Begin);
            a->end_index = unsigned(u.End);
            pango_attr_list_insert(attrs, a);
        }
    }
    pango_layout_set_attributes(layout, attrs);
    if (attrs) pango_attr_list_unref(attrs);

    PangoTabArray* array = nullptr;
    if (run.ExpandTabs) {
        // Tab stops every eight average character widths; one stop per tab is always enough.
        int tabs = int(std::count(run.Text.begin(), run.Text.end(), '\t'));
        if (tabs > 0) {
            int step = std::max(1, 8 * font.Metrics().tmAveCharWidth);
            array = pango_tab_array_new(tabs, TRUE);
            for (int i = 0; i < tabs; ++i)
                pango_tab_array_set_tab(array, i, PANGO_TAB_LEFT, (i + 1) * step);
        }
    }
    pango_layout_set_tabs(layout, array);
    if (array) pango_tab_array_free(array);

    pango_layout_set_text(layout, run.Text.data(), int(run.Text.size()));
    return layout;
}

TRunRef MakeRun(const TResolvedFont& font, const std::string& text, bool expandTabs,
                const std::vector<TUnderline>& underlines) {
    static uint64_t lastSerial = 0;
    auto run = std::make_shared<TTextRun>();
    run->Serial = ++lastSerial;
    run->Text = text;
    run->ExpandTabs = expandTabs;
    run->Underlines = underlines;
    PangoLayout* layout = LayoutOf(font, *run);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    run->Width = std::max(0, PixelsRound(logical.x + logical.width));
    run->Top = font.Metrics().tmAscent - PixelsRound(pango_layout_get_baseline(layout));
    return run;
}

void AppendBytes(std::string& key, const void* p, size_t n) {
    key.append(static_cast<const char*>(p), n);
}

TRunRef GetRun(const TResolvedFont& font, const std::string& text, bool expandTabs,
               const std::vector<TUnderline>& underlines = {}) {
    expandTabs = expandTabs && text.find('\t') != std::string::npos;
    std::string key;
    key.reserve(16 + text.size() + underlines.size() * 8);
    uint64_t id = font.Id();
    AppendBytes(key, &id, sizeof id);
    key.push_back(char(expandTabs));
    uint32_t count = uint32_t(underlines.size());
    AppendBytes(key, &count, sizeof count);
    for (const TUnderline& u : underlines) {
        AppendBytes(key, &u.Begin, sizeof u.Begin);
        AppendBytes(key, &u.End, sizeof u.End);
    }
    key += text;
    TRunCache& cache = RunCache();
    if (TRunRef run = cache.Find(key)) return run;
    TRunRef run = MakeRun(font, text, expandTabs, underlines);
    cache.Add(std::move(key), run);
    return run;
}

// Character offsets and x positions. Characters that shape into one cluster share its width
// evenly, as pango reports it.
void EnsureExtents(const TResolvedFont& font, TTextRun& run) {
    if (run.HaveExtents) return;
    run.HaveExtents = true;
    const std::string& text = run.Text;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
        run.CharByte.push_back(int(p - text.data()));
    size_t n = run.CharByte.size();
    run.CharByte.push_back(int(text.size()));

    std::vector<int> widths(n, 0);
    PangoLayout* layout = LayoutOf(font, run);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* lr = pango_layout_iter_get_run_readonly(iter);
        if (!lr) continue;
        int chars = lr->item->num_chars;
        std::vector<int> w(size_t(std::max(chars, 0)), 0);
        pango_glyph_item_get_logical_widths(lr, pango_layout_get_text(layout), w.data());
        auto first =
            std::lower_bound(run.CharByte.begin(), run.CharByte.end() - 1, lr->item->offset) -
            run.CharByte.begin();
        for (int k = 0; k < chars && size_t(first) + size_t(k) < n; ++k)
            widths[size_t(first) + size_t(k)] += w[size_t(k)];
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);

    run.CharX.resize(n + 1);
    int64_t sum = 0;
    run.CharX[0] = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += widths[i];
        run.CharX[i + 1] = int(std::lround(double(sum) / PANGO_SCALE));
    }
}

constexpr int kMaxMaskSide = 32767; // cairo's limit
constexpr int64_t kMaxMaskPixels = int64_t(1) << 24;

// The first and the last non-zero byte of p[0 .. n), or -1 when all are 0; eight at a time.
int FirstNonZero(const uint8_t* p, int n) {
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            std::memcpy(&v, p + i, 8);
            if (v) return i + std::countr_zero(v) / 8;
        }
    }
    for (; i < n; ++i)
        if (p[i]) return i;
    return -1;
}

int LastNonZero(const uint8_t* p, int n) {
    int i = n;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i >= 8; i -= 8) {
            uint64_t v;
            std::memcpy(&v, p + i - 8, 8);
            if (v) return i - 1 - std::countl_zero(v) / 8;
        }
    }
    for (; i > 0; --i)
        if (p[i - 1]) return i - 1;
    return -1;
}

// Renders the run's coverage once: an A8 mask trimmed to the pixels the glyphs touch.
void EnsureMask(const TResolvedFont& font, TTextRun& run) {
    if (run.Rendered) return;
    run.Rendered = true;
    PangoLayout* layout = LayoutOf(font, run);
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    if (ink.width <= 0 || ink.height <= 0) return;
    // Hinting may move outlines a little outside pango's ink box; a margin keeps them.
    const int margin = 2;
    // A line whose ink would be larger than this is not drawn, rather than allocated.
    if (ink.width > kMaxMaskSide - 2 * margin || ink.height > kMaxMaskSide - 2 * margin) return;
    int x0 = ink.x - margin, y0 = ink.y - margin;
    int w = ink.width + 2 * margin, h = ink.height + 2 * margin;
    if (int64_t(w) * h > kMaxMaskPixels) return;
    // A fresh surface each time: cairo knows it is clear, and composites the glyphs onto it
    // much faster than onto a reused one it must take as drawn on.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_move_to(cr, -x0, -y0);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);

    int left = w, top = h, right = -1, bottom = -1;
    std::vector<std::pair<int, int>> inked(size_t(h), {0, 0});
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = data + y * stride;
        const int first = FirstNonZero(row, w);
        if (first < 0) continue;
        const int last = LastNonZero(row, w);
        inked[size_t(y)] = {first, last + 1};
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right >= 0) {
        run.MaskLeft = x0 + left;
        run.MaskTop = y0 + top + run.Top;
        run.MaskWidth = right - left + 1;
        run.MaskHeight = bottom - top + 1;
        run.Mask.resize(size_t(run.MaskWidth) * size_t(run.MaskHeight));
        run.RowInk.resize(size_t(run.MaskHeight));
        for (int y = 0; y < run.MaskHeight; ++y) {
            std::memcpy(&run.Mask[size_t(y) * size_t(run.MaskWidth)],
                        data + (top + y) * stride + left, size_t(run.MaskWidth));
            const auto [first, end] = inked[size_t(top + y)];
            run.RowInk[size_t(y)] =
                first < end
                    ? std::pair<uint16_t, uint16_t>(uint16_t(first - left), uint16_t(end - left))
                    : std::pair<uint16_t, uint16_t>(0, 0);
        }
    }
    cairo_surface_destroy(surface);
    RunCache().Charge(run);
}

// The target's clip rectangles inside its image, and inside `limit` when given.
std::vector<TRect> ClipRects(const TTextTarget& target, const TRect* limit) {
    std::vector<TRect> rects;
    for (const TRect& c : target.ClipRects()) {
        TRect r;
        if (!IntersectRect(r, c, target.Bitmap.BoundsRect())) continue;
        if (limit && !IntersectRect(r, r, *limit)) continue;
        rects.push_back(r);
    }
    return rects;
}

// Puts a run's coverage into the image with its cell's top-left at device pixel (x, y).
bool BlitRun(TBitmap32& bmp, int x, int y, const TResolvedFont& font, TTextRun& run, TColor32 color,
             const TRect& clip) {
    EnsureMask(font, run);
    if (run.Mask.empty()) return false;
    TRect r = Bounds(x + run.MaskLeft, y + run.MaskTop, run.MaskWidth, run.MaskHeight);
    TRect vis;
    if (!IntersectRect(vis, r, clip)) return false;
    unsigned colorAlpha = AlphaComponent(color);
    if (colorAlpha == 0) return false;
    for (int dy = vis.Top; dy < vis.Bottom; ++dy) {
        const uint8_t* m = &run.Mask[size_t(dy - r.Top) * size_t(run.MaskWidth)];
        const auto [first, end] = run.RowInk[size_t(dy - r.Top)];
        const int b = std::max(int(first), vis.Left - r.Left);
        const int e = std::min(int(end), vis.Right - r.Left);
        if (b < e) detail::MergeCoverageRow(bmp.ScanLine(dy) + r.Left + b, m + b, e - b, color);
    }
    return true;
}

// ---- text preparation ------------------------------------------------------------------

// A line of display text with the ranges to underline.
struct TLine {
    std::string Text;
    std::vector<TUnderline> Underlines;
};

TLine Sub(const TLine& line, int begin, int end) {
    TLine r;
    r.Text = line.Text.substr(size_t(begin), size_t(end - begin));
    for (const TUnderline& u : line.Underlines) {
        int b = std::max(u.Begin, begin), e = std::min(u.End, end);
        if (b < e) r.Underlines.push_back({b - begin, e - begin});
    }
    return r;
}

TLine Concat(TLine a, const TLine& b) {
    int shift = int(a.Text.size());
    a.Text += b.Text;
    for (const TUnderline& u : b.Underlines)
        a.Underlines.push_back({u.Begin + shift, u.End + shift});
    return a;
}

bool IsPlainAscii(std::string_view text) {
    for (char c : text)
        if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E) return false;
    return true;
}

enum TPrepare : unsigned {
    prPrefix = 1,     // "&" marks the next character as the access key, "&&" is "&"
    prKeepBreaks = 2, // CR and LF stay (they break lines); else they are blanks
    prKeepTabs = 4,   // tabs stay (expanded); else they are blanks
};

// Display text from caller's text: malformed UTF-8 becomes U+FFFD, control characters become
// blanks, one for one (so that nothing but our own code breaks lines, and every character keeps
// its place), the prefix rule applies.
TLine Prepare(std::string_view text, unsigned how) {
    TLine out;
    if (IsPlainAscii(text) && (!(how & prPrefix) || text.find('&') == std::string_view::npos)) {
        out.Text.assign(text);
        return out;
    }
    out.Text.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    bool underlineNext = false;
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        int len = 1;
        if (*p == '\0') {
            c = 0;
        } else if (c == gunichar(-1) || c == gunichar(-2)) {
            c = 0xFFFD;
        } else {
            len = int(g_utf8_next_char(p) - p);
        }
        p += len;
        if ((how & prPrefix) && c == '&' && !underlineNext) {
            if (p < end && *p == '&') {
                ++p; // "&&": a literal "&"
            } else {
                underlineNext = true;
                continue;
            }
        }
        bool lineBreak = (c == '\r' || c == '\n') && (how & prKeepBreaks);
        if (c == '\t' && (how & prKeepTabs)) {
            // kept
        } else if (!lineBreak && (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029)) {
            c = ' ';
        }
        char buf[8];
        int n = g_unichar_to_utf8(c, buf);
        int begin = int(out.Text.size());
        out.Text.append(buf, size_t(n));
        if (underlineNext && !lineBreak) out.Underlines.push_back({begin, begin + n});
        underlineNext = false;
    }
    return out;
}

// Paragraphs at CR LF, LF or CR. A break at the very end starts no further line; no text has
// no lines.
std::vector<TLine> SplitLines(const TLine& text) {
    std::vector<TLine> lines;
    const std::string& s = text.Text;
    size_t start = 0;
    while (start < s.size()) {
        size_t br = s.find_first_of("\r\n", start);
        if (br == std::string::npos) {
            lines.push_back(Sub(text, int(start), int(s.size())));
            break;
        }
        lines.push_back(Sub(text, int(start), int(br)));
        start = br + ((s[br] == '\r' && br + 1 < s.size() && s[br + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// ---- layout of DrawText ----------------------------------------------------------------

class TFormatter {
public:
    TFormatter(const TResolvedFont& font, bool expandTabs) : FFont(font), FTabs(expandTabs) {}

    TRunRef Run(const TLine& line) { return GetRun(FFont, line.Text, FTabs, line.Underlines); }

    int Width(const TLine& line) { return Run(line)->Width; }

    // Word wrapping at the break opportunities pango finds (spaces, and between ideographs).
    // A word wider than the line stays whole and overflows, unless breakWords, which breaks it
    // between characters as an edit control does.
    void Wrap(const TLine& para, int width, bool breakWords, std::vector<TLine>& lines) {
        TRunRef run = Run(para);
        EnsureExtents(FFont, *run);
        int n = int(run->CharByte.size()) - 1;
        if (n == 0) {
            lines.push_back(para);
            return;
        }
        int attrCount = 0;
        const PangoLogAttr* attrs =
            pango_layout_get_log_attrs_readonly(LayoutOf(FFont, *run), &attrCount);
        const std::vector<int>& X = run->CharX;
        auto trimmed = [&](int s, int b) {
            while (b > s && attrs[b - 1].is_white)
                --b;
            return b;
        };
        int s = 0;
        while (s < n) {
            int best = -1;
            for (int b = s + 1; b <= n; ++b) {
                if (b < n && !attrs[b].is_line_break) continue;
                if (X[size_t(trimmed(s, b))] - X[size_t(s)] <= width)
                    best = b;
                else
                    break;
            }
            if (best < 0) {
                int wordEnd = s + 1;
                while (wordEnd < n && !attrs[wordEnd].is_line_break)
                    ++wordEnd;
                best = wordEnd;
                if (breakWords) {
                    int fit = -1, first = -1;
                    for (int c = s + 1; c <= wordEnd; ++c) {
                        if (c < n && !attrs[c].is_cursor_position) continue;
                        if (first < 0) first = c;
                        if (X[size_t(c)] - X[size_t(s)] <= width)
                            fit = c;
                        else
                            break;
                    }
                    best = fit > 0 ? fit : first;
                }
            }
            int e = trimmed(s, best);
            lines.push_back(Sub(para, run->CharByte[size_t(s)], run->CharByte[size_t(e)]));
            s = best;
        }
    }

    // The line cut at its end to fit `width` with "..." after it. With `force` the ellipsis is
    // added even when the line fits (more text follows that is not shown).
    TLine EndEllipsis(const TLine& line, int width, bool force) {
        TRunRef run = Run(line);
        if (!force && run->Width <= width) return line;
        EnsureExtents(FFont, *run);
        const std::vector<int>& X = run->CharX;
        std::vector<int> stops = CursorStops(*run);
        int ell = Width(Dots());
        size_t k = stops.size();
        while (k > 1 && X[size_t(stops[k - 1])] + ell > width)
            --k;
        for (;; --k) {
            int c = stops[k - 1];
            TLine candidate = Concat(Sub(line, 0, run->CharByte[size_t(c)]), Dots());
            if (Width(candidate) <= width || k == 1) return candidate;
        }
    }

    // Keeps as much as possible of the text after the last path separator, taking characters
    // out before it; without a separator, out of the middle.
    TLine PathEllipsis(const TLine& line, int width) {
        TRunRef run = Run(line);
        if (run->Width <= width) return line;
        EnsureExtents(FFont, *run);
        const std::vector<int>& X = run->CharX;
        const std::vector<int>& B = run->CharByte;
        std::vector<int> stops = CursorStops(*run);
        int n = stops.back();
        int ell = Width(Dots());
        size_t sep = line.Text.find_last_of("\\/");
        auto build = [&](int head, int tail) {
            return Concat(Concat(Sub(line, 0, B[size_t(head)]), Dots()),
                          Sub(line, B[size_t(tail)], B[size_t(n)]));
        };
        auto estimate = [&](int head, int tail) {
            return X[size_t(head)] + ell + X[size_t(n)] - X[size_t(tail)];
        };
        if (sep != std::string::npos) {
            int tail = int(std::lower_bound(B.begin(), B.end(), int(sep)) - B.begin());
            for (size_t k = stops.size(); k-- > 0;) {
                int head = stops[k];
                if (head > tail) continue;
                if (estimate(head, tail) > width && head > 0) continue;
                TLine candidate = build(head, tail);
                if (Width(candidate) <= width) return candidate;
            }
            return EndEllipsis(build(0, tail), width, false);
        }
        // From the middle outwards, alternately from the left and the right part.
        size_t mid = stops.size() / 2;
        size_t lo = mid, hi = mid; // head = stops[lo], tail = stops[hi]
        bool fromLeft = true;
        for (;;) {
            int head = stops[lo], tail = stops[hi];
            if (estimate(head, tail) <= width) {
                TLine candidate = build(head, tail);
                if (Width(candidate) <= width) return candidate;
            }
            if (lo == 0 && hi == stops.size() - 1) return build(0, n);
            if ((fromLeft && lo > 0) || hi == stops.size() - 1)
                --lo;
            else
                ++hi;
            fromLeft = !fromLeft;
        }
    }

private:
    static const TLine& Dots() {
        static const TLine dots{"...", {}};
        return dots;
    }

    // Character indices where a line may be cut: grapheme boundaries, 0 and the end included.
    std::vector<int> CursorStops(TTextRun& run) {
        int count = 0;
        const PangoLogAttr* attrs =
            pango_layout_get_log_attrs_readonly(LayoutOf(FFont, run), &count);
        int n = int(run.CharByte.size()) - 1;
        std::vector<int> stops;
        for (int i = 0; i <= n; ++i)
            if (i == 0 || i == n || (i < count && attrs[i].is_cursor_position)) stops.push_back(i);
        return stops;
    }

    const TResolvedFont& FFont;
    bool FTabs;
};

bool FillCell(TBitmap32& bmp, const TRect& cell, const TRect& clip, TColor32 color) {
    TRect r;
    if (!IntersectRect(r, cell, clip)) return false;
    bmp.FillRect(r.Left, r.Top, r.Right, r.Bottom, color);
    return true;
}

int DrawTextImpl(const TTextTarget* target, const TResolvedFont& font, std::string_view text,
                 TRect& rect, unsigned flags, const TTextPaint& paint) {
    const int lineHeight = font.Metrics().tmHeight;
    const bool single = flags & DT_SINGLELINE;
    const bool calc = flags & DT_CALCRECT;
    const bool wrap = (flags & DT_WORDBREAK) && !single;
    const bool tabs = flags & DT_EXPANDTABS;
    unsigned how = (flags & DT_NOPREFIX) ? 0u : unsigned(prPrefix);
    if (!single) how |= prKeepBreaks;
    if (tabs) how |= prKeepTabs;
    TLine prepared = Prepare(text, how);

    TFormatter fmt(font, tabs);
    std::vector<TLine> paragraphs;
    if (single)
        paragraphs.push_back(std::move(prepared));
    else
        paragraphs = SplitLines(prepared);

    const int width = rect.Width();
    std::vector<TLine> lines;
    if (wrap) {
        for (const TLine& p : paragraphs)
            fmt.Wrap(p, width, flags & DT_EDITCONTROL, lines);
    } else {
        lines = std::move(paragraphs);
    }

    // An edit control shows no partly visible last line; the first line always shows.
    bool cut = false;
    if (!calc && !single && (flags & DT_EDITCONTROL) && lineHeight > 0) {
        size_t fit = size_t(std::max(1, rect.Height() / lineHeight));
        if (lines.size() > fit) {
            lines.resize(fit);
            cut = true;
        }
    }

    const unsigned ellipsis = flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    if (ellipsis) {
        for (size_t i = 0; i < lines.size(); ++i) {
            bool last = i + 1 == lines.size();
            TLine& line = lines[i];
            if (cut && last && (ellipsis & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)))
                line = fmt.EndEllipsis(line, width, true);
            else if (ellipsis & DT_PATH_ELLIPSIS)
                line = fmt.PathEllipsis(line, width);
            else if (ellipsis & DT_WORD_ELLIPSIS)
                line = fmt.EndEllipsis(line, width, false);
            else if (!wrap || last) // an end ellipsis ends the text, not every wrapped word
                line = fmt.EndEllipsis(line, width, false);
        }
    }

    // The clip is known before the lines are laid out: a line to be drawn renders its mask
    // while the font's layout still holds it.
    std::vector<TRect> clips;
    if (target && !calc) {
        TRect limit = rect;
        limit.Offset(target->Origin.X, target->Origin.Y);
        clips = ClipRects(*target, (flags & DT_NOCLIP) ? nullptr : &limit);
    }
    std::vector<TRunRef> runs;
    runs.reserve(lines.size());
    int maxWidth = 0;
    for (const TLine& line : lines) {
        runs.push_back(fmt.Run(line));
        if (!clips.empty()) EnsureMask(font, *runs.back());
        maxWidth = std::max(maxWidth, runs.back()->Width);
    }
    const int height = int(lines.size()) * lineHeight;

    if (calc) {
        rect.Right = rect.Left + maxWidth;
        rect.Bottom = rect.Top + height;
        return height;
    }

    int y = rect.Top;
    int result = height;
    if (single && (flags & (DT_VCENTER | DT_BOTTOM))) {
        y = (flags & DT_VCENTER) ? (rect.Top + rect.Bottom - lineHeight) / 2
                                 : rect.Bottom - lineHeight;
        result = y - rect.Top + height;
    }
    if (!target || clips.empty()) return result;

    TBitmap32& bmp = target->Bitmap;
    bmp.BeginUpdate();
    bool drawn = false;
    for (const TRunRef& run : runs) {
        int x = rect.Left;
        if (flags & DT_CENTER)
            x = (rect.Left + rect.Right - run->Width) / 2;
        else if (flags & DT_RIGHT)
            x = rect.Right - run->Width;
        int dx = x + target->Origin.X, dy = y + target->Origin.Y;
        for (const TRect& clip : clips) {
            if (paint.Opaque)
                drawn |= FillCell(bmp, Bounds(dx, dy, run->Width, lineHeight), clip, paint.BkColor);
            drawn |= BlitRun(bmp, dx, dy, font, *run, paint.Color, clip);
        }
        y += lineHeight;
    }
    if (drawn) bmp.Changed();
    bmp.EndUpdate();
    return result;
}

TRunRef SingleLineRun(const TResolvedFont& font, std::string_view text) {
    TLine line = Prepare(text, 0);
    return GetRun(font, line.Text, false);
}

} // namespace

namespace detail {
void ClearTextRunCache() {
    RunCache().Clear();
}
} // namespace detail

int TextWidth(const TResolvedFont& font, std::string_view text) {
    if (text.empty()) return 0;
    return SingleLineRun(font, text)->Width;
}

TSize TextExtent(const TResolvedFont& font, std::string_view text) {
    return {TextWidth(font, text), font.Metrics().tmHeight};
}

std::vector<int> CharWidths(const TResolvedFont& font, std::string_view text) {
    if (text.empty()) return {};
    TRunRef run = SingleLineRun(font, text);
    EnsureExtents(font, *run);
    std::vector<int> widths(run->CharX.size() - 1);
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = run->CharX[i + 1] - run->CharX[i];
    return widths;
}

void TextOut(const TTextTarget& target, int x, int y, const TResolvedFont& font,
             std::string_view text, const TTextPaint& paint) {
    if (text.empty()) return;
    std::vector<TRect> clips = ClipRects(target, nullptr);
    if (clips.empty()) return;
    TRunRef run = SingleLineRun(font, text);
    int dx = x + target.Origin.X, dy = y + target.Origin.Y;
    TBitmap32& bmp = target.Bitmap;
    bmp.BeginUpdate();
    bool drawn = false;
    for (const TRect& clip : clips) {
        if (paint.Opaque)
            drawn |= FillCell(bmp, Bounds(dx, dy, run->Width, font.Metrics().tmHeight), clip,
                              paint.BkColor);
        drawn |= BlitRun(bmp, dx, dy, font, *run, paint.Color, clip);
    }
    if (drawn) bmp.Changed();
    bmp.EndUpdate();
}

int DrawText(const TTextTarget& target, const TResolvedFont& font, std::string_view text,
             TRect& rect, unsigned flags, const TTextPaint& paint) {
    return DrawTextImpl(&target, font, text, rect, flags, paint);
}

int CalcTextRect(const TResolvedFont& font, std::string_view text, TRect& rect, unsigned flags) {
    return DrawTextImpl(nullptr, font, text, rect, flags | DT_CALCRECT, {});
}

} // namespace gfx
