/*
 * Reads and writes component trees in a tagged binary stream in which every value starts with a
 * TValueType byte followed by its payload. TClassRegistry keeps one TClassInfo per registered C++
 * type, with a parent link, a property table and hooks that upcast, create and recognise objects;
 * TReader and TWriter walk these records instead of the objects' own types. Writing puts the
 * signature first, then each component's class name, its name, the properties that differ from
 * defaults or from a freshly made instance, and its children, with each list closed by a zero
 * byte. Reading mirrors this: it creates or fills components, records component references as
 * fixups, resolves them once the whole tree is read, and only then calls Loaded. The file and text
 * helpers at the end wrap these two paths.
 */
#include "platform/vcl/Streaming.h"

#include "platform/vcl/StreamingPrivate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

namespace vcl {

using TFlag = TComponentStateFlag;

using namespace detail;

namespace detail {

// Indexes by the enum's numeric value, so the array order must match TValueType; the precondition
// is t <= vaDouble, which NextValue enforces before a byte becomes a TValueType.
const char* ValueTypeName(TValueType t) {
    static const char* const names[] = {
        "vaNull",    "vaList",  "vaInt8",       "vaInt16",  "vaInt32",    "vaExtended",
        "vaString",  "vaIdent", "vaFalse",      "vaTrue",   "vaBinary",   "vaSet",
        "vaLString", "vaNil",   "vaCollection", "vaSingle", "vaCurrency", "vaDate",
        "vaWString", "vaInt64", "vaUTF8String", "vaDouble"};
    return names[size_t(t)];
}

// These are the four widths PutInteger may choose, so readers accept any of them wherever an
// integer or a number is expected.
bool IsIntTag(TValueType t) {
    return t == TValueType::vaInt8 || t == TValueType::vaInt16 || t == TValueType::vaInt32 ||
           t == TValueType::vaInt64;
}

// Splits on '.' and checks each piece with IsValidIdent; "Font.Size" checks "Font" and then
// "Size", and an empty input is rejected before splitting.
bool IsDottedIdent(std::string_view s) {
    if (s.empty()) return false;
    size_t start = 0;
    for (;;) {
        size_t dot = s.find('.', start);
        // When no dot is left, the length is npos, so substr takes the rest of the string.
        if (!IsValidIdent(s.substr(start, dot == std::string_view::npos ? dot : dot - start)))
            return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// Wraps the text in single quotes, without escaping any quotes inside it, for use in error
// messages.
std::string Quote(std::string_view s) {
    // Appended piece by piece: "'" + std::string&& makes GCC 12 at -O3 warn falsely
    // (-Wrestrict) inside the library's own string code.
    std::string quoted;
    quoted.reserve(s.size() + 2);
    quoted += '\'';
    quoted += s;
    quoted += '\'';
    return quoted;
}

// --- Unicode ------------------------------------------------------------------------------

void AppendUtf8(std::string& out, uint32_t cp) {
    // Picks the length from the code point's range; for example U+00E9 gives 0xC0|3 = 0xC3 and
    // 0x80|0x29 = 0xA9. Callers pass values up to 0x10FFFF.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; false for an invalid one (i then moves by one byte).
bool DecodeUtf8(std::string_view s, size_t& i, uint32_t& cp) {
    // Reads each byte as unsigned, so the range tests below compare 0..255 rather than negative
    // chars.
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4; continuation bytes (10xxxxxx) and 0xF8..0xFF give 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length is checked against the input before any continuation byte is read, so indexes
    // stay in range; on failure the cursor moves a single byte so the caller can resynchronise.
    if (len == 0 || i + size_t(len) > s.size()) {
        ++i;
        return false;
    }
    if (len == 1) {
        cp = c;
        ++i;
        return true;
    }
    // Keeps only the payload bits of the lead byte: 0x7F >> 2 = 0x1F for two bytes, 0x0F for
    // three, 0x07 for four.
    uint32_t v = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((b(i + size_t(k)) & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        v = (v << 6) | (b(i + size_t(k)) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates; C0 80 decodes to 0, which is
    // below minimum[2] = 0x80 and so fails.
    static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < minimum[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
        ++i;
        return false;
    }
    cp = v;
    i += size_t(len);
    return true;
}

// Appends one code point as one UTF-16 unit or a surrogate pair.
void AppendUnit(std::u16string& u, uint32_t cp) {
    // Splits the code point into a surrogate pair; U+1F600 minus 0x10000 is 0xF600, giving
    // D800|0x3D = D83D and DC00|0x200 = DE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        u += char16_t(0xD800 | (cp >> 10));
        u += char16_t(0xDC00 | (cp & 0x3FF));
    } else {
        u += char16_t(cp);
    }
}

// Invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0xFFFD;
        // A failed decode leaves cp unset, so it is reset here; since DecodeUtf8 then advances one
        // byte, each bad byte yields one U+FFFD.
        if (!DecodeUtf8(s, i, cp)) cp = 0xFFFD;
        AppendUnit(out, cp);
    }
    return out;
}

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t u = s[i];
        // A high surrogate followed by a low one is combined as 0x10000 + ((hi - D800) << 10) +
        // (lo - DC00); D83D DE00 gives back U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// WriteString uses this to decide whether the bytes can be stored unchanged as a single-byte
// string.
bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// --- Numbers ------------------------------------------------------------------------------

// 80-bit extended precision, as the binary form stores floats.
void DoubleToExtended(double v, uint8_t out[10]) {
    // Builds the 10-byte layout: bytes 0-7 hold a 64-bit mantissa with an explicit integer bit,
    // and bytes 8-9 hold a 15-bit exponent biased by 16383 plus the sign bit. Both parts are
    // stored little-endian.
    uint64_t mant = 0;
    uint16_t exp = 0;
    bool neg = std::signbit(v);
    // NaN uses an all-ones exponent with the top two mantissa bits set; infinity sets only the
    // integer bit. Zero falls through with mantissa and exponent 0, but the sign is still kept, so
    // -0.0 keeps its sign bit.
    if (std::isnan(v)) {
        exp = 0x7FFF;
        mant = 0xC000000000000000ull;
    } else if (std::isinf(v)) {
        exp = 0x7FFF;
        mant = 0x8000000000000000ull;
    } else if (v != 0) {
        int e = 0;
        double f = std::frexp(std::fabs(v), &e); // |v| = f * 2^e, f in [0.5, 1)
        // Because f lies in [0.5, 1), f * 2^64 puts the leading 1 in bit 63 and stays below 2^64.
        // Since |v| = (mant / 2^63) * 2^(e-1), the biased exponent is e-1+16383; for 1.0, frexp
        // gives 0.5 and e = 1, so mant = 0x8000000000000000 and exp = 0x3FFF.
        mant = uint64_t(std::ldexp(f, 64));
        exp = uint16_t(e - 1 + 16383);
    }
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t(mant >> (8 * i));
    uint16_t se = uint16_t(exp | (neg ? 0x8000 : 0));
    out[8] = uint8_t(se);
    out[9] = uint8_t(se >> 8);
}

double ExtendedToDouble(const uint8_t in[10]) {
    uint64_t mant = 0;
    for (int i = 0; i < 8; ++i)
        mant |= uint64_t(in[i]) << (8 * i);
    uint16_t se = uint16_t(in[8] | (in[9] << 8));
    bool neg = (se & 0x8000) != 0;
    int exp = se & 0x7FFF;
    double v;
    if (exp == 0x7FFF) {
        // The shift drops the explicit integer bit, so a zero fraction means infinity and anything
        // else means NaN.
        v = (mant << 1) == 0 ? HUGE_VAL : std::nan("");
    } else if (mant == 0) {
        v = 0;
    } else {
        // Reverses the scaling: mantissa 2^63 with exponent 16383 gives 2^63 * 2^-63 = 1. The
        // 64-bit mantissa is rounded to double precision, and out-of-range exponents become 0 or
        // infinity through ldexp.
        v = std::ldexp(double(mant), exp - 16383 - 63);
    }
    return neg ? -v : v;
}

// to_chars gives the shortest text that reads back as the same double; the tail then adjusts the
// exponent form, and integral values get ".0", so 3 prints as "3.0" and text readers see a float,
// not an integer.
std::string FormatFloat(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    if (e != std::string::npos) {
        // "1e-05" -> "1E-5"
        std::string mant = s.substr(0, e), ex = s.substr(e + 1);
        bool negExp = !ex.empty() && ex[0] == '-';
        if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.erase(0, 1);
        // Strips leading exponent zeros but keeps at least one digit; find_first_not_of returns
        // npos for "00", and the min with size-1 keeps a single "0".
        ex.erase(0, std::min(ex.find_first_not_of('0'), ex.size() - 1));
        return mant + "E" + (negExp ? "-" : "") + ex;
    }
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

// Formats at float precision, so 0.1f prints "0.1" rather than the digits of its double widening.
// Only the exponent letter is upper-cased here; the sign and leading zeros stay ("1E-05"), and no
// ".0" is added.
std::string FormatSingle(float v) {
    if (std::isnan(v) || std::isinf(v)) return FormatFloat(v);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// Treats the value as fixed point with four decimals: -12345 gives "-1.2345", and 15000 gives "1"
// plus the fraction "5000" trimmed to "1.5".
std::string FormatCurrency(int64_t v) {
    bool neg = v < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
    uint64_t a = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    std::string s = (neg ? "-" : "") + std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        std::string f = std::to_string(frac);
        // Left-pads the fraction to four digits so that 5 becomes "0005" and prints as "0.0005"
        // once trailing zeros are trimmed.
        f = std::string(4 - f.size(), '0') + f;
        f.erase(f.find_last_not_of('0') + 1);
        s += "." + f;
    }
    return s;
}

// Chooses the smallest tag that holds the value: 127 takes vaInt8 plus one byte, 200 takes vaInt16
// plus two, and values outside 32 bits take vaInt64.
void PutInteger(std::vector<uint8_t>& out, int64_t v) {
    if (v >= -128 && v <= 127) {
        out.push_back(uint8_t(TValueType::vaInt8));
        out.push_back(uint8_t(int8_t(v)));
    } else if (v >= -32768 && v <= 32767) {
        out.push_back(uint8_t(TValueType::vaInt16));
        Store(out, int16_t(v));
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
        out.push_back(uint8_t(TValueType::vaInt32));
        Store(out, int32_t(v));
    } else {
        out.push_back(uint8_t(TValueType::vaInt64));
        Store(out, v);
    }
}

// If every unit is below 0x80, units are stored as single bytes: vaString with a one-byte length
// up to 255, otherwise vaLString with an int32 length. Otherwise the string is stored as vaWString
// with an int32 count of UTF-16 units, two bytes each, so U+1F600 counts as 2.
void PutUtf16String(std::vector<uint8_t>& out, std::u16string_view s) {
    bool ascii = std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
    if (ascii) {
        if (s.size() <= 255) {
            out.push_back(uint8_t(TValueType::vaString));
            out.push_back(uint8_t(s.size()));
        } else {
            out.push_back(uint8_t(TValueType::vaLString));
            Store(out, int32_t(s.size()));
        }
        for (char16_t c : s)
            out.push_back(uint8_t(c));
    } else {
        out.push_back(uint8_t(TValueType::vaWString));
        Store(out, int32_t(s.size()));
        for (char16_t c : s)
            Store(out, uint16_t(c));
    }
}

} // namespace detail

namespace {

// ColorToIdent returns the first entry whose value matches, so if two names share a value the
// earlier one is the one written.
const std::pair<const char*, gfx::TColor> kColorNames[] = {
    {"clBlack", gfx::clBlack},
    {"clMaroon", gfx::clMaroon},
    {"clGreen", gfx::clGreen},
    {"clOlive", gfx::clOlive},
    {"clNavy", gfx::clNavy},
    {"clPurple", gfx::clPurple},
    {"clTeal", gfx::clTeal},
    {"clGray", gfx::clGray},
    {"clSilver", gfx::clSilver},
    {"clRed", gfx::clRed},
    {"clLime", gfx::clLime},
    {"clYellow", gfx::clYellow},
    {"clBlue", gfx::clBlue},
    {"clFuchsia", gfx::clFuchsia},
    {"clAqua", gfx::clAqua},
    {"clWhite", gfx::clWhite},
    {"clMoneyGreen", gfx::clMoneyGreen},
    {"clSkyBlue", gfx::clSkyBlue},
    {"clCream", gfx::clCream},
    {"clMedGray", gfx::clMedGray},
    {"clActiveBorder", gfx::clActiveBorder},
    {"clActiveCaption", gfx::clActiveCaption},
    {"clAppWorkSpace", gfx::clAppWorkSpace},
    {"clBackground", gfx::clBackground},
    {"clBtnFace", gfx::clBtnFace},
    {"clBtnHighlight", gfx::clBtnHighlight},
    {"clBtnShadow", gfx::clBtnShadow},
    {"clBtnText", gfx::clBtnText},
    {"clCaptionText", gfx::clCaptionText},
    {"clDefault", gfx::clDefault},
    {"clGradientActiveCaption", gfx::clGradientActiveCaption},
    {"clGradientInactiveCaption", gfx::clGradientInactiveCaption},
    {"clGrayText", gfx::clGrayText},
    {"clHighlight", gfx::clHighlight},
    {"clHighlightText", gfx::clHighlightText},
    {"clHotLight", gfx::clHotLight},
    {"clInactiveBorder", gfx::clInactiveBorder},
    {"clInactiveCaption", gfx::clInactiveCaption},
    {"clInactiveCaptionText", gfx::clInactiveCaptionText},
    {"clInfoBk", gfx::clInfoBk},
    {"clInfoText", gfx::clInfoText},
    {"clMenu", gfx::clMenu},
    {"clMenuBar", gfx::clMenuBar},
    {"clMenuHighlight", gfx::clMenuHighlight},
    {"clMenuText", gfx::clMenuText},
    {"clNone", gfx::clNone},
    {"clScrollBar", gfx::clScrollBar},
    {"cl3DDkShadow", gfx::cl3DDkShadow},
    {"cl3DLight", gfx::cl3DLight},
    {"clWindow", gfx::clWindow},
    {"clWindowFrame", gfx::clWindowFrame},
    {"clWindowText", gfx::clWindowText},
};

// Older spellings accepted when reading.
const std::pair<const char*, gfx::TColor> kColorAliases[] = {
    {"clLtGray", gfx::clSilver},
    {"clDkGray", gfx::clGray},
};

} // namespace

// Returns nothing for colours without a name; the writer then stores them as plain integers.
std::optional<std::string> ColorToIdent(gfx::TColor Color) {
    for (auto& [name, value] : kColorNames)
        if (value == Color) return std::string(name);
    return std::nullopt;
}

// Canonical names are checked before the aliases, so "clLtGray" reads as clSilver and is written
// back as "clSilver".
std::optional<gfx::TColor> IdentToColor(std::string_view Ident) {
    for (auto& [name, value] : kColorNames)
        if (SameText(name, Ident)) return value;
    for (auto& [name, value] : kColorAliases)
        if (SameText(name, Ident)) return value;
    return std::nullopt;
}

// --- Registry -------------------------------------------------------------------------------

bool TClassInfo::InheritsFrom(const TClassInfo* Other) const {
    // The walk starts at this class itself, so a class counts as inheriting from itself; a null
    // Other never matches.
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (c == Other) return true;
    return false;
}

// The own table is searched before the parents', so a derived property shadows a base one with the
// same name. Level receives the number of parent steps taken, which Upcast needs to turn the
// object pointer into one for the declaring class.
const TPropInfo* TClassInfo::FindProperty(std::string_view PropName, int* Level) const {
    int level = 0;
    for (const TClassInfo* c = this; c; c = c->FParent, ++level)
        for (const TPropInfo& p : c->FProps)
            if (SameText(p.Name, PropName)) {
                if (Level) *Level = level;
                return &p;
            }
    return nullptr;
}

// Applies one FUpcast per level, so base-subobject offsets are applied step by step; Levels 0
// returns Ptr unchanged, and a class without FUpcast yields nullptr if asked to go higher.
void* TClassInfo::Upcast(void* Ptr, int Levels) const {
    const TClassInfo* c = this;
    for (int i = 0; i < Levels && c && Ptr; ++i, c = c->FParent)
        Ptr = c->FUpcast ? c->FUpcast(Ptr) : nullptr;
    return Ptr;
}

namespace {
// The upcast uses static_cast from T* to Parent* so the pointer offset is right under multiple
// inheritance. FFromPersistent uses dynamic_cast, which yields null for objects that are not a T;
// ClassOf relies on that. Only TComponent gets a factory here.
template <class T, class Parent>
TClassBuilder<T> RegisterBuiltin(TClassRegistry& reg, const char* name) {
    const std::type_info* parent = nullptr;
    if constexpr (!std::is_void_v<Parent>) parent = &typeid(Parent);
    TClassInfo& info = reg.Add(name, typeid(T), parent);
    if constexpr (!std::is_void_v<Parent>)
        info.FUpcast = [](void* p) -> void* { return static_cast<Parent*>(static_cast<T*>(p)); };
    info.FFromPersistent = [](TPersistent* p) -> void* { return dynamic_cast<T*>(p); };
    info.FToPersistent = [](void* p) -> TPersistent* { return static_cast<T*>(p); };
    if constexpr (std::is_same_v<T, TComponent>)
        info.FCreate = [](TComponent* owner) -> TComponent* { return new TComponent(owner); };
    return TClassBuilder<T>(info);
}
} // namespace

TClassRegistry::TClassRegistry() = default;

// Built on first use; bases are registered before the classes derived from them because Add
// requires the parent to exist already.
TClassRegistry& TClassRegistry::Instance() {
    static TClassRegistry registry;
    static bool builtins = false;
    if (!builtins) {
        builtins = true;
        RegisterBuiltin<TPersistent, void>(registry, "TPersistent");
        // With Default(0), a Tag of 0 is written only when a newly created component would hold
        // some other value.
        RegisterBuiltin<TComponent, TPersistent>(registry, "TComponent")
            .Integer("Tag", &TComponent::Tag, &TComponent::SetTag)
            .Default(0);
        RegisterBuiltin<TCollectionItem, TPersistent>(registry, "TCollectionItem");
        RegisterBuiltin<TStrings, TPersistent>(registry, "TStrings");
        RegisterBuiltin<TStringList, TStrings>(registry, "TStringList");
    }
    return registry;
}

// Linear search with SameText; the first match wins.
const TClassInfo* TClassRegistry::FindClass(std::string_view Name) const {
    for (auto& c : FClasses)
        if (SameText(c->FName, Name)) return c.get();
    return nullptr;
}

// Matches the exact C++ type only; derived types are handled by ClassOf.
const TClassInfo* TClassRegistry::FindClass(const std::type_info& Type) const {
    for (auto& c : FClasses)
        if (c->FType == std::type_index(Type)) return c.get();
    return nullptr;
}

// Answers are cached per dynamic type, null included. For an unregistered type it picks the
// registered class with the longest parent chain whose FFromPersistent accepts the object; an
// unregistered subclass of TStringList matches TPersistent (depth 0), TStrings (1) and TStringList
// (2), and gets TStringList.
const TClassInfo* TClassRegistry::ClassOf(const TPersistent* Obj) const {
    if (!Obj) return nullptr;
    std::type_index type(typeid(*Obj));
    for (auto& [t, info] : FClassOfCache)
        if (t == type) return info;
    const TClassInfo* best = FindClass(typeid(*Obj));
    if (!best) {
        int bestDepth = -1;
        for (auto& c : FClasses) {
            // The hook takes a non-const pointer; dynamic_cast only inspects the object.
            if (!c->FFromPersistent || !c->FFromPersistent(const_cast<TPersistent*>(Obj))) continue;
            int depth = 0;
            for (const TClassInfo* p = c->FParent; p; p = p->FParent)
                ++depth;
            if (depth > bestDepth) {
                bestDepth = depth;
                best = c.get();
            }
        }
    }
    FClassOfCache.emplace_back(type, best);
    return best;
}

// Pairs the pointer converted to the class's own type with its record; this pair is what property
// getters and setters expect.
TStreamObject TClassRegistry::ObjectOf(TPersistent* Obj) const {
    const TClassInfo* info = ClassOf(Obj);
    if (!info) return {};
    return {info->FFromPersistent(Obj), info};
}

// Registering the same type under the same name again returns the existing record. The same type
// under another name, or another type under an equal name (by SameText), throws. Records are held
// by unique_ptr, so references returned here stay valid as the vector grows.
TClassInfo& TClassRegistry::Add(const std::string& Name, std::type_index Type,
                                const std::type_info* Parent) {
    for (auto& c : FClasses) {
        if (c->FType == Type) {
            if (c->FName != Name)
                throw std::logic_error("Class " + c->FName + " is already registered as " + Name);
            return *c;
        }
        if (SameText(c->FName, Name))
            throw std::logic_error("Class name " + Name + " is already registered");
    }
    if (!IsValidIdent(Name)) throw std::logic_error("Invalid class name " + Name);
    const TClassInfo* parent = nullptr;
    if (Parent) {
        parent = FindClass(*Parent);
        if (!parent)
            throw std::logic_error("Register the base of " + Name + " (" + ClassNameOf(*Parent) +
                                   ") first");
    }
    auto info = std::make_unique<TClassInfo>();
    info->FName = Name;
    info->FType = Type;
    info->FParent = parent;
    FClasses.push_back(std::move(info));
    // A new class may be the exact or a deeper match for types already cached, so cached answers
    // are dropped.
    FClassOfCache.clear();
    return *FClasses.back();
}

// --- TReader --------------------------------------------------------------------------------

TReader::TReader(std::span<const uint8_t> Data) : FData(Data) {}
TReader::~TReader() = default;

// Always throws, which is why the readers below can end a path with Error and no return.
void TReader::Error(const std::string& Reason, size_t At) const {
    throw EReadError(Reason, "offset " + std::to_string(At), At);
}

// Written as Count > size - FPos so the check cannot overflow, given FPos <= size. The pointer
// returned points into the caller's buffer.
const uint8_t* TReader::Take(size_t Count, const char* What) {
    if (Count > FData.size() - FPos)
        Error(std::string("Stream truncated: ") + What + " needs " + std::to_string(Count) +
                  " bytes, " + std::to_string(FData.size() - FPos) + " left",
              FPos);
    const uint8_t* p = FData.data() + FPos;
    FPos += Count;
    return p;
}

// Checks that count times unit size fits in the bytes left before anyone allocates, so a corrupt
// length cannot request huge memory; the product is done in 64 bits. A length of 10 with UnitSize
// 2 needs 20 bytes. The payload itself is not consumed here.
size_t TReader::TakeLength(size_t UnitSize, const char* What) {
    size_t at = FPos;
    int32_t len = Load<int32_t>(Take(4, What));
    if (len < 0) Error(std::string("Negative length ") + std::to_string(len) + " of " + What, at);
    uint64_t bytes = uint64_t(len) * UnitSize;
    if (bytes > FData.size() - FPos)
        Error(std::string("Length ") + std::to_string(len) + " of " + What + " exceeds the " +
                  std::to_string(FData.size() - FPos) + " bytes left",
              at);
    return size_t(len);
}

// One length byte (0..255) followed by that many bytes; the content is not checked here.
std::string TReader::ReadShortStr(const char* What) {
    size_t len = *Take(1, What);
    const uint8_t* p = Take(len, What);
    return std::string(reinterpret_cast<const char*>(p), len);
}

// Peeks without consuming, and rejects bytes beyond the last known tag.
TValueType TReader::NextValue() const {
    if (FPos >= FData.size()) Error("Stream truncated: a value is missing", FPos);
    uint8_t t = FData[FPos];
    if (t > uint8_t(TValueType::vaDouble)) Error("Unknown value type " + std::to_string(t), FPos);
    return TValueType(t);
}

bool TReader::EndOfList() const {
    // Names follow lists as well as values: only the byte is looked at.
    if (FPos >= FData.size()) Error("Stream truncated: the end of a list is missing", FPos);
    // The zero byte is both the vaNull tag and the length byte of an empty name, so it ends value
    // lists and property lists alike.
    return FData[FPos] == 0;
}

TValueType TReader::ReadValue() {
    TValueType t = NextValue();
    ++FPos;
    return t;
}

// FListDepth bounds nesting, so input nested very deeply fails here instead of recursing through
// SkipValue without limit.
void TReader::ReadListBegin() {
    size_t at = FPos;
    TValueType t = ReadValue();
    if (t != TValueType::vaList) Error(std::string("List expected, found ") + ValueTypeName(t), at);
    if (++FListDepth > kMaxStreamNesting)
        Error("Lists nested deeper than " + std::to_string(kMaxStreamNesting) + " levels", at);
}

// Property and component lists are also closed here without a matching ReadListBegin, so the depth
// is decremented only while it is positive.
void TReader::ReadListEnd() {
    size_t at = FPos;
    TValueType t = ReadValue();
    if (t != TValueType::vaNull)
        Error(std::string("End of list expected, found ") + ValueTypeName(t), at);
    if (FListDepth > 0) --FListDepth;
}

// Each width is loaded as its signed type, so vaInt8 0xFF reads as -1.
int64_t TReader::ReadInt64() {
    size_t at = FPos;
    switch (TValueType t = ReadValue()) {
    case TValueType::vaInt8:
        return Load<int8_t>(Take(1, "an integer"));
    case TValueType::vaInt16:
        return Load<int16_t>(Take(2, "an integer"));
    case TValueType::vaInt32:
        return Load<int32_t>(Take(4, "an integer"));
    case TValueType::vaInt64:
        return Load<int64_t>(Take(8, "an integer"));
    default:
        Error(std::string("Integer expected, found ") + ValueTypeName(t), at);
    }
}

int TReader::ReadInteger() {
    size_t at = FPos;
    int64_t v = ReadInt64();
    // Narrows with a range check; a vaInt64 holding 2^31 fails here.
    if (v < INT32_MIN || v > INT32_MAX) Error("Integer " + std::to_string(v) + " out of range", at);
    return int(v);
}

bool TReader::ReadBoolean() {
    size_t at = FPos;
    TValueType t = ReadValue();
    if (t == TValueType::vaTrue) return true;
    if (t == TValueType::vaFalse) return false;
    Error(std::string("Boolean expected, found ") + ValueTypeName(t), at);
}

// Integer tags are handed to ReadInt64, which consumes its own tag, so FPos is advanced only after
// that test. Currency divides by 10000 (15000 gives 1.5); vaDate holds a double.
double TReader::ReadFloat() {
    size_t at = FPos;
    TValueType t = NextValue();
    if (IsIntTag(t)) return double(ReadInt64());
    ++FPos;
    switch (t) {
    case TValueType::vaExtended:
        return ExtendedToDouble(Take(10, "a float"));
    case TValueType::vaDouble:
    case TValueType::vaDate:
        return Load<double>(Take(8, "a float"));
    case TValueType::vaSingle:
        return Load<float>(Take(4, "a float"));
    case TValueType::vaCurrency:
        return double(Load<int64_t>(Take(8, "a float"))) / 10000.0;
    default:
        Error(std::string("Number expected, found ") + ValueTypeName(t), at);
    }
}

std::string TReader::ReadString() {
    size_t at = FPos;
    TValueType t = ReadValue();
    switch (t) {
    case TValueType::vaString:
    case TValueType::vaLString: {
        // vaString carries a one-byte length and vaLString an int32 length.
        size_t len = t == TValueType::vaString ? *Take(1, "a string") : TakeLength(1, "a string");
        const uint8_t* p = Take(len, "a string");
        // Single-byte strings of older streams: bytes above 127 are taken as Latin-1.
        std::string s;
        s.reserve(len);
        // Each byte becomes one code point, so 0xE9 becomes "é" (C3 A9).
        for (size_t i = 0; i < len; ++i)
            AppendUtf8(s, p[i]);
        return s;
    }
    case TValueType::vaWString: {
        size_t len = TakeLength(2, "a string");
        const uint8_t* p = Take(len * 2, "a string");
        std::u16string u(len, u'\0');
        for (size_t i = 0; i < len; ++i)
            u[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        return Utf16ToUtf8(u);
    }
    case TValueType::vaUTF8String: {
        size_t len = TakeLength(1, "a string");
        const uint8_t* p = Take(len, "a string");
        // Returned as the bytes stored, without UTF-8 checks.
        return std::string(reinterpret_cast<const char*>(p), len);
    }
    default:
        Error(std::string("String expected, found ") + ValueTypeName(t), at);
    }
}

std::string TReader::ReadIdent() {
    size_t at = FPos;
    // The four bare tags stand for the names WriteIdent turns into tags, and they come back in one
    // fixed spelling.
    switch (TValueType t = ReadValue()) {
    case TValueType::vaIdent: {
        std::string s = ReadShortStr("an identifier");
        // Dotted for references to components of another root.
        if (!IsDottedIdent(s)) Error("Invalid identifier " + Quote(s), at);
        return s;
    }
    case TValueType::vaFalse:
        return "False";
    case TValueType::vaTrue:
        return "True";
    case TValueType::vaNil:
        return "nil";
    case TValueType::vaNull:
        return "Null";
    default:
        Error(std::string("Identifier expected, found ") + ValueTypeName(t), at);
    }
}

// Consumes exactly one value of any type; lists and collections recurse, and FListDepth bounds the
// depth.
void TReader::SkipValue() {
    size_t at = FPos;
    switch (TValueType t = NextValue()) {
    case TValueType::vaList:
        ReadListBegin();
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        return;
    case TValueType::vaCollection:
        // Counts as one level of lists; the ReadListEnd that closes it gives the level back.
        ++FPos;
        if (++FListDepth > kMaxStreamNesting) Error("Collections nested too deep", at);
        while (!EndOfList()) {
            // An item may start with its position in an ancestor, which is skipped along with the
            // item.
            if (IsIntTag(NextValue())) ReadInt64();
            ReadListBegin();
            while (!EndOfList()) {
                ReadShortStr("a property name");
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        return;
    case TValueType::vaSet:
        ++FPos;
        // Set members are names up to the first empty one.
        while (!ReadShortStr("a set member").empty()) {
        }
        return;
    case TValueType::vaBinary:
        ++FPos;
        // An int32 length followed by the bytes, checked by TakeLength before Take.
        Take(TakeLength(1, "binary data"), "binary data");
        return;
    case TValueType::vaIdent:
    case TValueType::vaFalse:
    case TValueType::vaTrue:
    case TValueType::vaNil:
    case TValueType::vaNull:
        ReadIdent();
        return;
    case TValueType::vaString:
    case TValueType::vaLString:
    case TValueType::vaWString:
    case TValueType::vaUTF8String:
        ReadString();
        return;
    default:
        // What remains are the float tags; ReadFloat raises the error for any other tag.
        if (IsIntTag(t))
            ReadInt64();
        else
            ReadFloat();
        return;
    }
}

void TReader::CheckAllowed(const std::string& ClassName, size_t At) const {
    // An empty list allows every class; otherwise the name must match an entry by SameText.
    if (!FAllowed.empty() &&
        std::none_of(FAllowed.begin(), FAllowed.end(),
                     [&](const std::string& a) { return SameText(a, ClassName); }))
        throw EClassNotFound("Class " + ClassName + " is not allowed here",
                             "offset " + std::to_string(At), At);
}

TReader::THeader TReader::ReadHeader() {
    THeader h;
    // A prefix byte has 0xF in its high nibble and flags in the low three bits. This is why
    // WriteComponent refuses class names of 0xF0 bytes or more: their length byte would look like
    // a prefix.
    if (FPos < FData.size() && (FData[FPos] & 0xF0) == 0xF0) {
        size_t at = FPos;
        uint8_t flags = FData[FPos++] & 0x0F;
        if (flags & ~0x07) Error("Unknown object flags " + std::to_string(flags), at);
        h.Flags = TFilerFlags::FromBits(flags);
        // ffChildPos adds an integer position after the flags.
        if (h.Flags.Contains(TFilerFlag::ffChildPos)) h.ChildPos = ReadInteger();
    }
    h.ClassAt = FPos;
    h.ClassName = ReadShortStr("a class name");
    if (!IsValidIdent(h.ClassName)) Error("Invalid class name " + Quote(h.ClassName), h.ClassAt);
    size_t nameAt = FPos;
    h.Name = ReadShortStr("an object name");
    // An empty object name is allowed; any other must be a valid identifier.
    if (!h.Name.empty() && !IsValidIdent(h.Name))
        Error("Invalid object name " + Quote(h.Name), nameAt);
    return h;
}

namespace {
// Turns anything a setter or constructor throws into a read error at the given place.
template <class F> void Guarded(const TReader& r, const std::string& what, size_t at, F&& f) {
    // Filer errors pass through unchanged, so a nested error keeps its own message and offset; any
    // other std::exception becomes a read error at At with the given prefix.
    try {
        f();
    } catch (const EFilerError&) {
        throw;
    } catch (const std::exception& e) {
        r.Error(what + ": " + e.what(), at);
    }
}
} // namespace

// With Root given, the stream is read into it; with null, the root is created from its class name
// and owned by Owner. On any exception, every flagged component gets its flags cleared and each
// component created during this read is deleted, newest first, before the rethrow. The root's
// properties are read at depth 1 and its children at depth 2.
TComponent* TReader::ReadRootComponent(TComponent* Root, TComponent* Owner) {
    const uint8_t* sig = Take(4, "the signature");
    if (std::memcmp(sig, kSignature, 4) != 0)
        Error("Invalid stream format: the signature is not TPF0", 0);
    try {
        THeader h = ReadHeader();
        if (!Root) {
            CheckAllowed(h.ClassName, h.ClassAt);
            const TClassInfo* info = TClassRegistry::Instance().FindClass(h.ClassName);
            if (!info)
                throw EClassNotFound("Class " + h.ClassName + " not found",
                                     "offset " + std::to_string(h.ClassAt), h.ClassAt);
            if (!info->CanCreate()) Error("Class " + h.ClassName + " cannot be created", h.ClassAt);
            Guarded(*this, "Cannot create " + h.ClassName, h.ClassAt,
                    [&] { Root = info->FCreate(Owner); });
            FCreated.emplace_back(Root);
        }
        // csLoading and csReading are set before any property is read, so setters can see that
        // loading is in progress.
        Root->FComponentState += {TFlag::csLoading, TFlag::csReading};
        FLoaded.emplace_back(Root);
        Guarded(*this, "Error reading " + h.Name, h.ClassAt, [&] { Root->SetName(h.Name); });
        TStreamObject obj = TClassRegistry::Instance().ObjectOf(Root);
        if (!obj.Class) Error("Class " + Root->ClassName() + " is not registered", h.ClassAt);
        ReadProperties(obj, h.Name, 1);
        while (!EndOfList())
            ReadComponent(Root, Root, 2);
        ReadListEnd();
        // References are resolved only after the whole tree exists, so a property may name a
        // component that appears later in the stream.
        ResolveReferences(Root);
    } catch (...) {
        for (auto& ref : FLoaded)
            if (TComponent* c = ref.Get())
                c->FComponentState -= {TFlag::csLoading, TFlag::csReading};
        // Newest first, so components created under an owner built during this read are deleted
        // before that owner.
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
            delete it->Get();
        throw;
    }
    // csReading is cleared on every component before any Loaded runs, so each Loaded sees the
    // others already out of the reading state.
    for (auto& ref : FLoaded)
        if (TComponent* c = ref.Get()) c->FComponentState.Exclude(TFlag::csReading);
    for (auto& ref : FLoaded)
        if (TComponent* c = ref.Get()) c->Loaded();
    return Root;
}

namespace {
// The component a reference names, seen from Root: its own name, a component it owns, or
// "Owner.Name" for a component of another root owned by Root's owner.
TComponent* FindReference(TComponent* Root, const std::string& Name) {
    // "Form2.Button1" takes Form2 as Root itself or as a component of Root's owner, then looks up
    // Button1 among Form2's components; a name with two dots gives null.
    size_t dot = Name.find('.');
    if (dot == std::string::npos)
        return SameText(Name, Root->Name()) ? Root : Root->FindComponent(Name);
    if (Name.find('.', dot + 1) != std::string::npos) return nullptr;
    std::string ownerName = Name.substr(0, dot), compName = Name.substr(dot + 1);
    TComponent* owner = nullptr;
    if (SameText(ownerName, Root->Name()))
        owner = Root;
    else if (Root->Owner())
        owner = Root->Owner()->FindComponent(ownerName);
    return owner ? owner->FindComponent(compName) : nullptr;
}
} // namespace

void TReader::ResolveReferences(TComponent* Root) {
    // Each fixup was recorded by ReadPropValue with the offset of the name, so errors point at the
    // reference in the stream.
    for (const TFixup& f : FFixups) {
        TComponent* target = FindReference(Root, f.Name);
        if (!target) Error(f.Context + ": Component " + f.Name + " not found", f.At);
        // The target's class must suit the property before SetComponent is called.
        if (!f.Prop->AcceptsComponent(target))
            Error(f.Context + ": Component " + f.Name + " (" + target->ClassName() +
                      ") does not suit the property",
                  f.At);
        Guarded(*this, f.Context, f.At, [&] { f.Prop->SetComponent(f.Ptr, target); });
    }
    // Cleared so a later read on this reader starts without stale fixups.
    FFixups.clear();
}

// Depth counts object levels and is checked against kMaxStreamNesting before anything is read.
void TReader::ReadComponent(TComponent* Parent, TComponent* Root, int Depth) {
    size_t at = FPos;
    if (Depth > kMaxStreamNesting)
        Error("Objects nested deeper than " + std::to_string(kMaxStreamNesting) + " levels", at);
    THeader h = ReadHeader();
    TComponent* comp = nullptr;
    // With ffInherited the component already exists in Root and is looked up by name; otherwise it
    // is created after the allowed-class and registry checks.
    if (h.Flags.Contains(TFilerFlag::ffInherited)) {
        // Made by the ancestor's constructor: read into the existing one.
        comp = Root->FindComponent(h.Name);
        if (!comp) Error("Ancestor for " + Quote(h.Name) + " not found", at);
    } else {
        CheckAllowed(h.ClassName, h.ClassAt);
        const TClassInfo* info = TClassRegistry::Instance().FindClass(h.ClassName);
        if (!info)
            throw EClassNotFound("Class " + h.ClassName + " not found",
                                 "offset " + std::to_string(h.ClassAt), h.ClassAt);
        if (!info->CanCreate()) Error("Class " + h.ClassName + " cannot be created", h.ClassAt);
        // The parent may hand its children to another owner; without one, Root owns them.
        TComponent* owner = Parent->GetChildOwner();
        if (!owner) owner = Root;
        Guarded(*this, "Cannot create " + h.ClassName, h.ClassAt,
                [&] { comp = info->FCreate(owner); });
        // Recorded so ReadRootComponent can delete it if anything later fails.
        FCreated.emplace_back(comp);
    }
    comp->FComponentState += {TFlag::csLoading, TFlag::csReading};
    FLoaded.emplace_back(comp);
    Guarded(*this, "Error reading " + h.Name, h.ClassAt, [&] {
        comp->SetName(h.Name);
        // SetParentComponent is skipped when the component is its own parent.
        if (Parent != comp) comp->SetParentComponent(Parent);
    });
    TStreamObject obj = TClassRegistry::Instance().ObjectOf(comp);
    if (!obj.Class) Error("Class " + comp->ClassName() + " is not registered", h.ClassAt);
    ReadProperties(obj, h.Name, Depth);
    // Children come after the property list and are read recursively, one level deeper.
    while (!EndOfList())
        ReadComponent(comp, Root, Depth + 1);
    ReadListEnd();
}

// Reads name and value pairs until the zero byte, then consumes that byte.
void TReader::ReadProperties(TStreamObject Obj, const std::string& Path, int Depth) {
    while (!EndOfList())
        ReadProperty(Obj, Path, Depth);
    ReadListEnd();
}

// Dotted names such as "Font.Size" walk through pkObject properties: each segment is looked up,
// the pointer is upcast to the declaring class, and GetObject gives the next object. The last
// segment is read as a published property, or else offered to the define-properties hooks.
void TReader::ReadProperty(TStreamObject Obj, const std::string& Path, int Depth) {
    size_t at = FPos;
    std::string name = ReadShortStr("a property name");
    if (!IsDottedIdent(name)) Error("Invalid property name " + Quote(name), at);
    std::string context = "Error reading " + (Path.empty() ? std::string() : Path + ".") + name;
    TStreamObject cur = Obj;
    size_t start = 0;
    for (size_t dot; (dot = name.find('.', start)) != std::string::npos; start = dot + 1) {
        std::string seg = name.substr(start, dot - start);
        int level = 0;
        const TPropInfo* p = cur.Class->FindProperty(seg, &level);
        if (!p || p->Kind != TPropKind::pkObject)
            Error(context + ": Property " + seg + " does not exist", at);
        // Upcast by the level FindProperty found, because the getter expects a pointer to the
        // class that declares it.
        void* ptr = cur.Class->Upcast(cur.Ptr, level);
        Guarded(*this, context, at, [&] { cur = p->GetObject(ptr); });
        if (!cur.Ptr || !cur.Class) Error(context + ": Property " + seg + " has no object", at);
    }
    std::string last = name.substr(start);
    int level = 0;
    const TPropInfo* p = cur.Class->FindProperty(last, &level);
    // An object property has no value of its own; WriteProperties writes its contents as dotted
    // names.
    if (p && p->Kind == TPropKind::pkObject)
        Error(context + ": Property " + last + " is an object; its properties are written as " +
                  last + ".Name",
              at);
    // Failures while reading the value name the property.
    auto withContext = [&](auto&& f) {
        try {
            f();
        } catch (const EReadError& e) {
            // Errors that already carry this context are rethrown unchanged. Others get it
            // prepended but keep their place and offset, giving for example "Error reading
            // Button1.Caption: String expected, found vaInt8".
            if (e.Reason().rfind("Error reading ", 0) == 0 && e.Reason().find(context) == 0) throw;
            throw EReadError(context + ": " + e.Reason(), e.Where(), e.Offset());
        } catch (const EFilerError&) {
            throw;
        } catch (const std::exception& e) {
            Error(context + ": " + e.what(), at);
        }
    };
    if (p) {
        void* ptr = cur.Class->Upcast(cur.Ptr, level);
        withContext([&] { ReadPropValue(*p, ptr, context, Depth); });
        return;
    }
    // Not published: perhaps a property the object defines itself.
    std::string savedName = FPropName;
    bool savedMatched = FPropMatched;
    FPropName = last;
    FPropMatched = false;
    withContext([&] {
        // The hook registered for a class that is not a TPersistent (or for its base), then
        // the object's own DefineProperties.
        int lvl = 0;
        // Only the nearest class with a hook is called, with nullptr as the ancestor argument;
        // then the object's own DefineProperties runs. Once FPropMatched is set, later
        // DefineProperty calls return early.
        for (const TClassInfo* c = cur.Class; c; c = c->FParent, ++lvl)
            if (c->FDefineProperties) {
                c->FDefineProperties(cur.Class->Upcast(cur.Ptr, lvl), nullptr, *this);
                break;
            }
        if (TPersistent* per = cur.Class->AsPersistent(cur.Ptr)) per->DefineProperties(this);
    });
    bool matched = FPropMatched;
    FPropName = savedName;
    FPropMatched = savedMatched;
    // If neither pass claimed the name, the property is unknown.
    if (!matched) Error(context + ": Property " + last + " does not exist", at);
}

void TReader::ReadPropValue(const TPropInfo& Prop, void* Ptr, const std::string& Context,
                            int Depth) {
    size_t at = FPos;
    switch (Prop.Kind) {
    case TPropKind::pkInteger:
        // SetOrd receives every ordinal kind as an int64: integers, 0/1 for booleans, indexes, set
        // bits and colours.
        Prop.SetOrd(Ptr, ReadInteger());
        return;
    case TPropKind::pkBoolean:
        Prop.SetOrd(Ptr, ReadBoolean() ? 1 : 0);
        return;
    case TPropKind::pkEnumeration: {
        // The ordinal is the index of the matching spelling (by SameText).
        std::string id = ReadIdent();
        for (size_t i = 0; i < Prop.Spellings.size(); ++i)
            if (SameText(Prop.Spellings[i], id)) {
                Prop.SetOrd(Ptr, int64_t(i));
                return;
            }
        // Error throws, so control never falls through into the set case.
        Error("Invalid property value " + id, at);
    }
    case TPropKind::pkSet: {
        TValueType t = ReadValue();
        if (t != TValueType::vaSet)
            Error(std::string("Set expected, found ") + ValueTypeName(t), at);
        // Member i sets bit i, so with spellings {"fsBold", "fsItalic"}, reading fsItalic gives 2;
        // only the first 64 spellings can be used.
        uint64_t bits = 0;
        for (;;) {
            size_t memberAt = FPos;
            std::string m = ReadShortStr("a set member");
            if (m.empty()) break;
            size_t i = 0;
            while (i < Prop.Spellings.size() && i < 64 && !SameText(Prop.Spellings[i], m))
                ++i;
            if (i == Prop.Spellings.size() || i >= 64)
                Error("Invalid set member " + Quote(m), memberAt);
            bits |= uint64_t(1) << i;
        }
        Prop.SetOrd(Ptr, int64_t(bits));
        return;
    }
    case TPropKind::pkString:
        Prop.SetStr(Ptr, ReadString());
        return;
    case TPropKind::pkFloat:
        Prop.SetFloat(Ptr, ReadFloat());
        return;
    case TPropKind::pkColor: {
        // A colour may be a name from the colour table or a plain integer.
        if (NextValue() == TValueType::vaIdent) {
            std::string id = ReadIdent();
            auto c = IdentToColor(id);
            if (!c) Error("Invalid colour " + id, at);
            Prop.SetOrd(Ptr, *c);
        } else {
            Prop.SetOrd(Ptr, ReadInteger());
        }
        return;
    }
    case TPropKind::pkCollection: {
        // The collection belongs to the object and is filled in place.
        TCollection* coll = Prop.GetCollection(Ptr);
        if (!coll) Error("The collection does not exist", at);
        ReadCollection(coll, Context, Depth + 1);
        return;
    }
    case TPropKind::pkComponent: {
        TValueType t = NextValue();
        // nil is set at once; a name has to wait for the fixup pass.
        if (t == TValueType::vaNil) {
            ++FPos;
            Prop.SetComponent(Ptr, nullptr);
            return;
        }
        if (t != TValueType::vaIdent)
            Error(std::string("Component name expected, found ") + ValueTypeName(t), at);
        // Resolved once the whole tree is read: the component may come later in the stream.
        FFixups.push_back({Ptr, &Prop, ReadIdent(), Context, at});
        return;
    }
    case TPropKind::pkObject:
        break;
    }
    // Only pkObject reaches this point, and ReadProperty has already rejected it.
    Error("Unexpected value", at);
}

// The collection is cleared first, so the stream replaces its items. BeginUpdate and EndUpdate
// bracket the read even on failure, and an EndUpdate error during unwinding is swallowed so the
// original exception propagates. Depth is checked here because items are not counted in
// FListDepth.
void TReader::ReadCollection(TCollection* Collection, const std::string& /*Context*/, int Depth) {
    size_t at = FPos;
    if (Depth > kMaxStreamNesting)
        Error("Collections nested deeper than " + std::to_string(kMaxStreamNesting) + " levels",
              at);
    TValueType t = ReadValue();
    if (t != TValueType::vaCollection)
        Error(std::string("Collection expected, found ") + ValueTypeName(t), at);
    Collection->BeginUpdate();
    try {
        Collection->Clear();
        while (!EndOfList()) {
            size_t itemAt = FPos;
            // The position is read only to move past it.
            if (IsIntTag(NextValue())) ReadInteger(); // the item's position in an ancestor
            TValueType l = ReadValue();
            if (l != TValueType::vaList)
                Error(std::string("Item expected, found ") + ValueTypeName(l), itemAt);
            TCollectionItem* item = nullptr;
            Guarded(*this, "Cannot add an item", itemAt, [&] { item = Collection->Add(); });
            TStreamObject obj = TClassRegistry::Instance().ObjectOf(item);
            if (!obj.Class) Error("Item class " + item->ClassName() + " is not registered", itemAt);
            // Items use an empty path, so their errors name only the property.
            ReadProperties(obj, "", Depth + 1);
        }
        ReadListEnd();
    } catch (...) {
        try {
            Collection->EndUpdate();
        } catch (...) {
        }
        throw;
    }
    Collection->EndUpdate();
}

void TReader::DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                             std::function<void(TWriter&)>, bool) {
    // Acts only for the name ReadProperty is looking for, and only once; the writer callback and
    // the flag are not used when reading.
    if (FPropMatched || !ReadData || !SameText(Name, FPropName)) return;
    FPropMatched = true;
    ReadData(*this);
}

void TReader::DefineBinaryProperty(const std::string& Name,
                                   std::function<void(std::span<const uint8_t>)> ReadData,
                                   std::function<void(std::vector<uint8_t>&)>, bool) {
    // Same matching rule as DefineProperty.
    if (FPropMatched || !ReadData || !SameText(Name, FPropName)) return;
    FPropMatched = true;
    size_t at = FPos;
    TValueType t = ReadValue();
    if (t != TValueType::vaBinary)
        Error(std::string("Binary data expected, found ") + ValueTypeName(t), at);
    size_t len = TakeLength(1, "binary data");
    const uint8_t* p = Take(len, "binary data");
    // The span points into the stream data and is valid only while the caller's buffer lives.
    ReadData(std::span<const uint8_t>(p, len));
}

// --- TWriter --------------------------------------------------------------------------------

struct TWriter::TRefs {
    // One reference component per class, created without an owner and deleted in the destructor; a
    // class that cannot be created maps to null, so creation is not tried again.
    std::map<const TClassInfo*, TComponent*> Components;
    // Reference items live inside the Scratch collections and are freed with them.
    std::map<const TClassInfo*, TCollectionItem*> Items;
    // Each collection holds one reference item of its item class.
    std::vector<std::unique_ptr<TCollection>> Scratch;
    ~TRefs() {
        for (auto& [info, c] : Components)
            delete c;
    }
};

TWriter::TWriter() : FRefs(std::make_unique<TRefs>()) {}
TWriter::~TWriter() = default;

namespace {
// Writer errors carry no location, unlike read errors.
[[noreturn]] void WriteError(const std::string& reason) {
    throw EWriteError(reason, "");
}
} // namespace

// The smallest tag that fits, as PutInteger chooses.
void TWriter::WriteInteger(int64_t Value) {
    PutInteger(FOut, Value);
}

void TWriter::WriteBoolean(bool Value) {
    WriteValue(Value ? TValueType::vaTrue : TValueType::vaFalse);
}

// Floats are written as vaExtended, 10 bytes, even though the reader accepts other float tags too.
void TWriter::WriteFloat(double Value) {
    WriteValue(TValueType::vaExtended);
    uint8_t b[10];
    DoubleToExtended(Value, b);
    FOut.insert(FOut.end(), b, b + 10);
}

// ASCII text is stored unchanged. Any other text has a byte of 0x80 or more, which becomes a unit
// of 0x80 or more (U+FFFD included), so it is written as vaWString; vaUTF8String is never produced
// here.
void TWriter::WriteString(const std::string& Value) {
    if (Value.size() > size_t(INT32_MAX)) WriteError("String too long to write");
    if (IsAscii(Value)) {
        if (Value.size() <= 255) {
            WriteValue(TValueType::vaString);
            FOut.push_back(uint8_t(Value.size()));
        } else {
            WriteValue(TValueType::vaLString);
            Store(FOut, int32_t(Value.size()));
        }
        FOut.insert(FOut.end(), Value.begin(), Value.end());
    } else {
        PutUtf16String(FOut, Utf8ToUtf16(Value));
    }
}

void TWriter::WriteIdent(const std::string& Value) {
    // The four special names become bare tags matched by SameText, and ReadIdent returns them in
    // fixed spelling, so "true" reads back as "True".
    if (SameText(Value, "False")) return WriteValue(TValueType::vaFalse);
    if (SameText(Value, "True")) return WriteValue(TValueType::vaTrue);
    if (SameText(Value, "nil")) return WriteValue(TValueType::vaNil);
    if (SameText(Value, "Null")) return WriteValue(TValueType::vaNull);
    if (!IsValidIdent(Value)) WriteError("Invalid identifier " + Quote(Value));
    WriteValue(TValueType::vaIdent);
    WriteShortStr(Value);
}

void TWriter::WriteBinary(std::span<const uint8_t> Bytes) {
    if (Bytes.size() > size_t(INT32_MAX)) WriteError("Binary data too long to write");
    WriteValue(TValueType::vaBinary);
    // An int32 length, which is why sizes above INT32_MAX are refused.
    Store(FOut, int32_t(Bytes.size()));
    FOut.insert(FOut.end(), Bytes.begin(), Bytes.end());
}

void TWriter::WriteShortStr(const std::string& S) {
    // One length byte; the error shows the first 40 bytes of the name.
    if (S.size() > 255) WriteError("Name longer than 255 bytes: " + S.substr(0, 40) + "...");
    FOut.push_back(uint8_t(S.size()));
    FOut.insert(FOut.end(), S.begin(), S.end());
}

// FRoot is saved and restored, on exceptions too, so a nested write sees its own root and the
// outer one gets it back.
void TWriter::WriteRootComponent(TComponent* Root) {
    FOut.insert(FOut.end(), kSignature, kSignature + 4);
    TComponent* saved = FRoot;
    FRoot = Root;
    try {
        WriteComponent(Root, Root, 1);
    } catch (...) {
        FRoot = saved;
        throw;
    }
    FRoot = saved;
}

// A reference to the root or to a component it owns is written by name. Any other needs a named
// owner and is written "Owner.Name": Button1 owned by Form2, written while Form1 is the root,
// becomes "Form2.Button1", which FindReference resolves.
void TWriter::WriteReference(const std::string& PropName, TComponent* Target) {
    std::string name = Target->Name();
    if (name.empty()) WriteError("Property " + PropName + " refers to a component without a name");
    if (FRoot && Target != FRoot && Target->Owner() != FRoot) {
        TComponent* owner = Target->Owner();
        if (!owner || owner->Name().empty())
            WriteError("Property " + PropName + " refers to " + name +
                       ", which has no named owner");
        name = owner->Name() + "." + name;
    }
    WriteValue(TValueType::vaIdent);
    WriteShortStr(name);
}

// A fresh instance, created once and cached, shows what a newly constructed object holds. It is
// used only if ObjectOf gives back the same class record, so a factory that returns another type
// gives no reference.
TStreamObject TWriter::ReferenceFor(const TClassInfo* Info) {
    auto it = FRefs->Components.find(Info);
    TComponent* ref = nullptr;
    if (it != FRefs->Components.end()) {
        ref = it->second;
    } else {
        if (Info->CanCreate()) {
            try {
                ref = Info->FCreate(nullptr);
            } catch (const std::exception&) {
                ref = nullptr; // no counterpart: compare with the declared defaults only
            }
        }
        FRefs->Components[Info] = ref;
    }
    if (!ref) return {};
    TStreamObject obj = TClassRegistry::Instance().ObjectOf(ref);
    return obj.Class == Info ? obj : TStreamObject{};
}

// Cached per item class; a failure is cached as null too, so the item is then compared with the
// declared defaults only.
TStreamObject TWriter::ReferenceItemFor(const TCollection* Collection, const TClassInfo* Info) {
    auto it = FRefs->Items.find(Info);
    TCollectionItem* ref = nullptr;
    if (it != FRefs->Items.end()) {
        ref = it->second;
    } else {
        try {
            FRefs->Scratch.push_back(
                std::make_unique<TCollection>(nullptr, Collection->ItemClass()));
            ref = FRefs->Scratch.back()->Add();
        } catch (const std::exception&) {
            ref = nullptr;
        }
        FRefs->Items[Info] = ref;
    }
    if (!ref) return {};
    TStreamObject obj = TClassRegistry::Instance().ObjectOf(ref);
    return obj.Class == Info ? obj : TStreamObject{};
}

// The exact dynamic type must be registered: ClassOf could give a registered base, and reading
// that name back would create the wrong type. The component is written as class name, name,
// properties, a zero, children, and a zero; no flags prefix is written.
void TWriter::WriteComponent(TComponent* Component, TComponent* Root, int Depth) {
    if (Depth > kMaxStreamNesting)
        WriteError("Objects nested deeper than " + std::to_string(kMaxStreamNesting) + " levels");
    const TClassInfo* info = TClassRegistry::Instance().ClassOf(Component);
    if (!info || info->FType != std::type_index(typeid(*Component)))
        WriteError("Class " + Component->ClassName() + " is not registered");
    if (info->Name().size() >= 0xF0) WriteError("Class name too long: " + info->Name());
    // Nested writes of the same component must not clear csWriting early, so the guard clears it
    // only if it was not set on entry.
    bool wasWriting = Component->ComponentState().Contains(TFlag::csWriting);
    struct TStateGuard {
        TComponent* C;
        bool Was;
        ~TStateGuard() {
            if (!Was) C->FComponentState.Exclude(TFlag::csWriting);
        }
    } guard{Component, wasWriting};
    Component->FComponentState.Include(TFlag::csWriting);
    WriteShortStr(info->Name());
    WriteShortStr(Component->Name());
    TStreamObject obj{info->FFromPersistent(Component), info};
    WriteProperties(obj, ReferenceFor(info), "", Depth);
    WriteListEnd();
    // Root is passed along so the component can choose which children belong to this root.
    Component->GetChildren([&](TComponent* child) { WriteComponent(child, Root, Depth + 1); },
                           Root);
    WriteListEnd();
}

// Properties are written base class first: the chain is walked from the topmost parent down to
// Obj.Class, with the object and reference upcast to each level. A property is skipped when it
// holds its default and the reference, if any, holds it too, so reading into a new object restores
// every difference.
void TWriter::WriteProperties(TStreamObject Obj, TStreamObject Ref, const std::string& Prefix,
                              int Depth) {
    if (Depth > kMaxStreamNesting)
        WriteError("Objects nested deeper than " + std::to_string(kMaxStreamNesting) + " levels");
    // A reference of another class cannot be read through these property records.
    if (Ref.Class != Obj.Class) Ref = {};
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = Obj.Class; c; c = c->FParent)
        chain.push_back(c);
    for (int level = int(chain.size()) - 1; level >= 0; --level) {
        void* ptr = Obj.Class->Upcast(Obj.Ptr, level);
        void* ref = Ref.Ptr ? Ref.Class->Upcast(Ref.Ptr, level) : nullptr;
        for (const TPropInfo& p : chain[size_t(level)]->FProps) {
            // The Stored hook can suppress a property whatever its value.
            if (p.Stored && !p.Stored(ptr)) continue;
            std::string name = Prefix + p.Name;
            switch (p.Kind) {
            case TPropKind::pkInteger:
            case TPropKind::pkBoolean:
            case TPropKind::pkEnumeration:
            case TPropKind::pkSet:
            case TPropKind::pkColor: {
                int64_t v = p.GetOrd(ptr);
                // Tag 0 with default 0 is skipped if the reference also has 0; if the reference's
                // constructor set 5, Tag 0 is written.
                if (p.OrdDefault && v == *p.OrdDefault && !(ref && p.GetOrd(ref) != *p.OrdDefault))
                    break;
                WriteShortStr(name);
                if (p.Kind == TPropKind::pkInteger) {
                    WriteInteger(v);
                } else if (p.Kind == TPropKind::pkBoolean) {
                    WriteBoolean(v != 0);
                } else if (p.Kind == TPropKind::pkEnumeration) {
                    // The ordinal must index Spellings.
                    if (v < 0 || uint64_t(v) >= p.Spellings.size())
                        WriteError("Property " + name + " has no name for the value " +
                                   std::to_string(v));
                    WriteIdent(p.Spellings[size_t(v)]);
                } else if (p.Kind == TPropKind::pkSet) {
                    WriteValue(TValueType::vaSet);
                    // Clears the lowest set bit each pass, so v = 5 writes Spellings[0] and then
                    // Spellings[2], followed by a zero byte as the empty name that ends the set.
                    for (uint64_t bits = uint64_t(v); bits; bits &= bits - 1) {
                        size_t i = size_t(std::countr_zero(bits));
                        if (i >= p.Spellings.size())
                            WriteError("Property " + name + " has no name for the member " +
                                       std::to_string(i));
                        WriteShortStr(p.Spellings[i]);
                    }
                    FOut.push_back(0);
                } else if (auto id = ColorToIdent(gfx::TColor(v))) {
                    WriteIdent(*id);
                } else {
                    WriteInteger(v);
                }
                break;
            }
            case TPropKind::pkString: {
                std::string v = p.GetStr(ptr);
                if (v == p.StrDefault && !(ref && p.GetStr(ref) != p.StrDefault)) break;
                WriteShortStr(name);
                WriteString(v);
                break;
            }
            case TPropKind::pkFloat: {
                double v = p.GetFloat(ptr);
                // With NaN, == is false, so a NaN value is always written and a NaN in the
                // reference counts as differing.
                if (v == p.FloatDefault && !(ref && !(p.GetFloat(ref) == p.FloatDefault))) break;
                WriteShortStr(name);
                WriteFloat(v);
                break;
            }
            case TPropKind::pkObject: {
                TStreamObject sub = p.GetObject(ptr);
                if (!sub.Ptr) break;
                TStreamObject subRef = ref ? p.GetObject(ref) : TStreamObject{};
                // The sub-object gets no entry of its own; its properties are written with the
                // "Name." prefix, for example "Font.Size", which ReadProperty walks.
                WriteProperties(sub, subRef, name + ".", Depth + 1);
                break;
            }
            case TPropKind::pkCollection: {
                TCollection* coll = p.GetCollection(ptr);
                // A present collection is always written, even when it is empty.
                if (!coll) break;
                WriteShortStr(name);
                WriteCollection(coll, Depth + 1);
                break;
            }
            case TPropKind::pkComponent: {
                TComponent* target = p.GetComponent(ptr);
                if (!target) {
                    // nil is the default, written only where a new object has a reference.
                    if (ref && p.GetComponent(ref)) {
                        WriteShortStr(name);
                        WriteValue(TValueType::vaNil);
                    }
                    break;
                }
                WriteShortStr(name);
                WriteReference(name, target);
                break;
            }
            }
        }
    }
    // FPropPath lets DefineProperty write the full dotted name, and FAncestor gives
    // DefineProperties the reference object to compare with; both are saved and restored because
    // nested WriteProperties calls change them.
    std::string savedPath = FPropPath;
    const TPersistent* savedAncestor = FAncestor;
    FPropPath = Prefix;
    FAncestor = Ref.Ptr ? Ref.Class->AsPersistent(Ref.Ptr) : nullptr;
    int level = 0;
    for (const TClassInfo* c = Obj.Class; c; c = c->FParent, ++level)
        if (c->FDefineProperties) {
            // Only the nearest hook runs, as on reading, and it gets the reference object upcast
            // to the same level.
            c->FDefineProperties(Obj.Class->Upcast(Obj.Ptr, level),
                                 Ref.Ptr ? Ref.Class->Upcast(Ref.Ptr, level) : nullptr, *this);
            break;
        }
    if (TPersistent* per = Obj.Class->AsPersistent(Obj.Ptr)) per->DefineProperties(this);
    FPropPath = savedPath;
    FAncestor = savedAncestor;
}

void TWriter::WriteCollection(TCollection* Collection, int Depth) {
    if (Depth > kMaxStreamNesting)
        WriteError("Collections nested deeper than " + std::to_string(kMaxStreamNesting) +
                   " levels");
    // Items are written without the position integer, which ReadCollection treats as optional.
    WriteValue(TValueType::vaCollection);
    for (int i = 0; i < Collection->Count(); ++i) {
        TCollectionItem* item = Collection->Items(i);
        TStreamObject obj = TClassRegistry::Instance().ObjectOf(item);
        if (!obj.Class) WriteError("Item class " + item->ClassName() + " is not registered");
        WriteListBegin();
        WriteProperties(obj, ReferenceItemFor(Collection, obj.Class), "", Depth + 1);
        WriteListEnd();
    }
    WriteListEnd();
}

void TWriter::DefineProperty(const std::string& Name, std::function<void(TReader&)>,
                             std::function<void(TWriter&)> WriteData, bool HasData) {
    // Writes nothing unless HasData is set; the callback writes the value through this writer.
    if (!HasData || !WriteData) return;
    WriteShortStr(FPropPath + Name);
    WriteData(*this);
}

void TWriter::DefineBinaryProperty(const std::string& Name,
                                   std::function<void(std::span<const uint8_t>)>,
                                   std::function<void(std::vector<uint8_t>&)> WriteData,
                                   bool HasData) {
    // The callback fills a buffer, which is then written with its int32 length.
    if (!HasData || !WriteData) return;
    WriteShortStr(FPropPath + Name);
    std::vector<uint8_t> bytes;
    WriteData(bytes);
    WriteBinary(bytes);
}

// --- Convenience ----------------------------------------------------------------------------

std::vector<uint8_t> WriteComponentToBinary(TComponent* Root) {
    // Each call uses a new writer, so reference instances are created again for every write.
    TWriter writer;
    writer.WriteRootComponent(Root);
    return writer.Data();
}

std::string WriteComponentToText(TComponent* Root) {
    return ObjectBinaryToText(WriteComponentToBinary(Root));
}

TComponent* ReadComponentFromBinary(std::span<const uint8_t> Data, TComponent* Root,
                                    TComponent* Owner,
                                    const std::set<std::string>& AllowedClasses) {
    TReader reader(Data);
    reader.SetAllowedClasses(AllowedClasses);
    // The allowed-class list applies to every class created in the tree, the root included.
    return reader.ReadRootComponent(Root, Owner);
}

void WriteComponentFile(const std::filesystem::path& FileName, TComponent* Root,
                        TStreamFormat Format) {
    // The stream is built before the file is opened, so a write error while serialising leaves any
    // existing file untouched.
    std::vector<uint8_t> binary = WriteComponentToBinary(Root);
    std::ofstream f(FileName, std::ios::binary | std::ios::trunc);
    if (!f) throw EWriteError("Cannot create file " + FileName.string(), "");
    if (Format == TStreamFormat::sfText) {
        std::string text = ObjectBinaryToText(binary);
        f.write(text.data(), std::streamsize(text.size()));
    } else {
        f.write(reinterpret_cast<const char*>(binary.data()), std::streamsize(binary.size()));
    }
    // flush reports any earlier failed write through the stream state.
    if (!f.flush()) throw EWriteError("Cannot write file " + FileName.string(), "");
}

TComponent* ReadComponentFile(const std::filesystem::path& FileName, TComponent* Root,
                              TComponent* Owner, const std::set<std::string>& AllowedClasses) {
    std::error_code ec;
    // The size is checked against kMaxStreamFileSize before the buffer is allocated.
    uintmax_t size = std::filesystem::file_size(FileName, ec);
    if (ec) throw EReadError("Cannot open file " + FileName.string() + ": " + ec.message(), "");
    if (size > kMaxStreamFileSize)
        throw EReadError(
            "File " + FileName.string() + " is too large (" + std::to_string(size) + " bytes)", "");
    std::ifstream f(FileName, std::ios::binary);
    if (!f) throw EReadError("Cannot open file " + FileName.string(), "");
    std::string data(size_t(size), '\0');
    f.read(data.data(), std::streamsize(size));
    // Trimmed to the bytes actually read, in case the file shrank after its size was taken.
    data.resize(size_t(f.gcount()));
    // The signature chooses the binary reader; anything else is read as text.
    if (data.size() >= 4 && data.compare(0, 4, kSignature) == 0)
        return ReadComponentFromBinary(
            std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), Root, Owner,
            AllowedClasses);
    return ReadComponentFromText(data, Root, Owner, AllowedClasses);
}

} // namespace vcl
