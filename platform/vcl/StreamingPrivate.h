// What the component streaming's reader and writer share with the converters between the
// binary and text forms: value tags, string encodings and number formats. Not installed.
#pragma once

#include "platform/vcl/Streaming.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vcl::detail {

inline constexpr const char* kSignature = "TPF0";
inline constexpr const char* kEol = "\r\n";

const char* ValueTypeName(TValueType t);
bool IsIntTag(TValueType t);
bool IsDottedIdent(std::string_view s);
std::string Quote(std::string_view s);

void AppendUtf8(std::string& out, uint32_t cp);
// Decodes one UTF-8 sequence at s[i]; false for an invalid one (i then moves by one byte).
bool DecodeUtf8(std::string_view s, size_t& i, uint32_t& cp);
// Appends one code point as one UTF-16 unit or a surrogate pair.
void AppendUnit(std::u16string& u, uint32_t cp);
// Invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
bool IsAscii(std::string_view s);

// 80-bit extended precision, as the binary form stores floats.
void DoubleToExtended(double v, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);
std::string FormatFloat(double v);
std::string FormatSingle(float v);
std::string FormatCurrency(int64_t v);

// Little-endian readers and writers over checked spans.
template <class T> T Load(const uint8_t* p) {
    T v{};
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T> void Store(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.insert(out.end(), b, b + sizeof v);
}

// An integer in the smallest tag that holds it.
void PutInteger(std::vector<uint8_t>& out, int64_t v);
// A string as vaString/vaLString when it is ASCII, else vaWString.
void PutUtf16String(std::vector<uint8_t>& out, std::u16string_view s);

} // namespace vcl::detail
