// The component streaming's two forms converted into each other: the binary form ("TPF0")
// into the text form (object Name: TClass ... end) and back.
#include "platform/vcl/Streaming.h"

#include "platform/vcl/StreamingPrivate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vcl {

using namespace detail;

// --- Binary form to text --------------------------------------------------------------------

class TBinaryToText {
public:
    explicit TBinaryToText(std::span<const uint8_t> data) : R(data) {}

    std::string Run() {
        const uint8_t* sig = R.Take(4, "the signature");
        if (std::memcmp(sig, kSignature, 4) != 0)
            R.Error("Invalid stream format: the signature is not TPF0", 0);
        ConvertObject(0, 1);
        return std::move(Out);
    }

private:
    // Indentation stops growing past kMaxIndent columns. Nesting is bounded, but up to it each
    // level adds two columns to every line inside: a deep list of one-byte values would turn
    // each byte into a line of a hundred blanks. Capped, the text stays within a small multiple
    // of the binary form at any depth; readers of the text form ignore indentation.
    static constexpr int kMaxIndent = 32;
    // The count is clamped to 0..kMaxIndent, so an indent of 40 writes 32 blanks and a negative
    // indent writes none.
    void Indent(int n) { Out.append(size_t(std::clamp(n, 0, kMaxIndent)), ' '); }

    // Writes the header line, then the properties two columns deeper, then the child objects, then
    // a matching "end" line. The binary form holds two zero-terminated lists per object:
    // properties first, then children. Each ReadListEnd consumes one terminator, so the two loops
    // must keep this order.
    void ConvertObject(int indent, int depth) {
        size_t at = R.FPos;
        if (depth > kMaxStreamNesting)
            R.Error("Objects nested deeper than " + std::to_string(kMaxStreamNesting) + " levels",
                    at);
        TReader::THeader h = R.ReadHeader();
        Indent(indent);
        // Only one keyword is written. If a header carries both the inherited and inline flags,
        // "inherited" wins.
        if (h.Flags.Contains(TFilerFlag::ffInherited))
            Out += "inherited ";
        else if (h.Flags.Contains(TFilerFlag::ffInline))
            Out += "inline ";
        else
            Out += "object ";
        if (!h.Name.empty()) Out += h.Name + ": ";
        Out += h.ClassName;
        // The child position goes in brackets, e.g. "object Button1: TButton [3]". The text parser
        // reads it back with IntegerLiteral and sets flag bit 2.
        if (h.Flags.Contains(TFilerFlag::ffChildPos))
            Out += " [" + std::to_string(h.ChildPos) + "]";
        Out += kEol;
        while (!R.EndOfList())
            ConvertProperty(indent + 2, depth);
        R.ReadListEnd();
        while (!R.EndOfList())
            ConvertObject(indent + 2, depth + 1);
        R.ReadListEnd();
        Indent(indent);
        Out += "end";
        Out += kEol;
    }

    // The name is checked with IsDottedIdent so that the produced text parses back through the
    // text parser's dotted-name rule. The value gets this same indent, so nested list and
    // collection lines sit two columns deeper.
    void ConvertProperty(int indent, int depth) {
        size_t at = R.FPos;
        std::string name = R.ReadShortStr("a property name");
        if (!IsDottedIdent(name)) R.Error("Invalid property name " + Quote(name), at);
        Indent(indent);
        Out += name + " = ";
        ConvertValue(indent, depth);
        Out += kEol;
    }

    // The depth is shared with ConvertObject. A property value starts at its object's depth and
    // each nested list or collection adds one, so object and value nesting together stay within
    // kMaxStreamNesting.
    void ConvertValue(int indent, int depth) {
        size_t at = R.FPos;
        if (depth > kMaxStreamNesting)
            R.Error("Values nested deeper than " + std::to_string(kMaxStreamNesting) + " levels",
                    at);
        // NextValue only peeks at the tag. Cases that read raw bytes skip it themselves with
        // ++R.FPos, while ReadInt64, ReadFloat, ReadIdent and ConvertString are called with the
        // tag still unread.
        TValueType t = R.NextValue();
        switch (t) {
        // Each element goes on its own line, two columns in. The loop stops at the zero byte that
        // EndOfList detects, and the second ++R.FPos consumes it; an empty list prints "()".
        case TValueType::vaList:
            ++R.FPos;
            Out += "(";
            while (!R.EndOfList()) {
                Out += kEol;
                Indent(indent + 2);
                ConvertValue(indent + 2, depth + 1);
            }
            ++R.FPos;
            Out += ")";
            return;
        case TValueType::vaInt8:
        case TValueType::vaInt16:
        case TValueType::vaInt32:
        case TValueType::vaInt64:
            Out += std::to_string(R.ReadInt64());
            return;
        case TValueType::vaExtended:
        case TValueType::vaDouble:
            Out += FormatFloat(R.ReadFloat());
            return;
        // The suffix letters s, c and d are what the text parser's ConvertNumber reads to choose
        // vaSingle, vaCurrency or vaDate again; a float without a suffix goes back as vaExtended.
        case TValueType::vaSingle:
            ++R.FPos;
            Out += FormatSingle(Load<float>(R.Take(4, "a float"))) + "s";
            return;
        case TValueType::vaCurrency:
            ++R.FPos;
            Out += FormatCurrency(Load<int64_t>(R.Take(8, "a float"))) + "c";
            return;
        case TValueType::vaDate:
            ++R.FPos;
            Out += FormatFloat(Load<double>(R.Take(8, "a float"))) + "d";
            return;
        case TValueType::vaString:
        case TValueType::vaLString:
        case TValueType::vaWString:
        case TValueType::vaUTF8String:
            ConvertString(indent);
            return;
        case TValueType::vaIdent:
        case TValueType::vaFalse:
        case TValueType::vaTrue:
        case TValueType::vaNil:
        case TValueType::vaNull:
            Out += R.ReadIdent();
            return;
        // Upper-case hex, starting a new indented line before every 32nd byte. For example, 40
        // bytes give a line of 64 digits and a line of 16, and zero bytes give "{}".
        case TValueType::vaBinary: {
            ++R.FPos;
            size_t len = R.TakeLength(1, "binary data");
            const uint8_t* p = R.Take(len, "binary data");
            static const char hex[] = "0123456789ABCDEF";
            Out += "{";
            for (size_t i = 0; i < len; ++i) {
                if (i % 32 == 0) {
                    Out += kEol;
                    Indent(indent + 2);
                }
                Out += hex[p[i] >> 4];
                Out += hex[p[i] & 15];
            }
            Out += "}";
            return;
        }
        // Members are short strings ending at an empty one. Each is checked with IsValidIdent
        // because the text parser reads members with Ident. Members A and B print as "[A, B]".
        case TValueType::vaSet: {
            ++R.FPos;
            Out += "[";
            bool first = true;
            for (;;) {
                size_t memberAt = R.FPos;
                std::string m = R.ReadShortStr("a set member");
                if (m.empty()) break;
                if (!IsValidIdent(m)) R.Error("Invalid set member " + Quote(m), memberAt);
                if (!first) Out += ", ";
                Out += m;
                first = false;
            }
            Out += "]";
            return;
        }
        // Each item prints as "item", then "[n]" when an integer tag precedes the item's list,
        // then its properties four columns in, then "end". The item's property list and the
        // collection itself each end at a zero byte, which ++R.FPos skips.
        case TValueType::vaCollection: {
            ++R.FPos;
            Out += "<";
            while (!R.EndOfList()) {
                Out += kEol;
                Indent(indent + 2);
                Out += "item";
                if (IsIntTag(R.NextValue())) Out += " [" + std::to_string(R.ReadInt64()) + "]";
                size_t listAt = R.FPos;
                TValueType l = R.ReadValue();
                if (l != TValueType::vaList)
                    R.Error(std::string("Item expected, found ") + ValueTypeName(l), listAt);
                Out += kEol;
                while (!R.EndOfList())
                    ConvertProperty(indent + 4, depth + 1);
                ++R.FPos;
                Indent(indent + 2);
                Out += "end";
            }
            ++R.FPos;
            Out += ">";
            return;
        }
        }
    }

    // Printable ASCII in quotes, everything else as #nnn (UTF-16 units); strings longer than
    // 64 units continue on further lines joined by " +".
    void ConvertString(int indent) {
        std::u16string u;
        size_t at = R.FPos;
        TValueType t = R.ReadValue();
        // Wide units are assembled low byte first, so bytes 0x41 0x00 give u'A'.
        if (t == TValueType::vaWString) {
            size_t len = R.TakeLength(2, "a string");
            const uint8_t* p = R.Take(len * 2, "a string");
            u.resize(len);
            for (size_t i = 0; i < len; ++i)
                u[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        } else if (t == TValueType::vaUTF8String) {
            size_t len = R.TakeLength(1, "a string");
            const uint8_t* p = R.Take(len, "a string");
            u = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), len));
        } else {
            size_t len =
                t == TValueType::vaString ? *R.Take(1, "a string") : R.TakeLength(1, "a string");
            const uint8_t* p = R.Take(len, "a string");
            u.assign(p, p + len);
        }
        (void)at;
        // An empty string still needs a literal in the text, so it is written as ''.
        if (u.empty()) {
            Out += "''";
            return;
        }
        const size_t chunk = 64;
        size_t i = 0;
        bool firstChunk = true;
        while (i < u.size()) {
            size_t end = std::min(u.size(), i + chunk);
            // Chunks are at most 64 units: a 100-unit string splits into 64 and 36. If unit 63 is
            // a high surrogate (0xD800..0xDBFF) and more units follow, the chunk takes 65, so a
            // surrogate pair is never split by the " +" join.
            if (end < u.size() && u[end - 1] >= 0xD800 && u[end - 1] <= 0xDBFF) ++end;
            if (!firstChunk) {
                Out += " +";
                Out += kEol;
                Indent(indent + 2);
            }
            firstChunk = false;
            bool quoted = false;
            for (; i < end; ++i) {
                char16_t c = u[i];
                // A quote is opened at the first printable unit, an embedded quote is doubled, and
                // the quote is closed before any #nnn. For example, it's followed by a line feed
                // prints as 'it''s'#10.
                if (c >= 32 && c < 127) {
                    if (!quoted) Out += '\'';
                    quoted = true;
                    Out += char(c);
                    if (c == '\'') Out += '\'';
                } else {
                    if (quoted) Out += '\'';
                    quoted = false;
                    // Appended piece by piece: GCC 12 at -O3 takes "#" + std::to_string(...)
                    // for an overlapping copy (a false -Wrestrict).
                    Out += '#';
                    Out += std::to_string(unsigned(c));
                }
            }
            // An open quote is closed at the end of each chunk, so every line holds complete
            // literals.
            if (quoted) Out += '\'';
        }
    }

    // Reader over the binary data; its FPos is the one cursor that every conversion method
    // advances.
    TReader R;
    // The text built so far, returned by Run.
    std::string Out;
};

std::string ObjectBinaryToText(std::span<const uint8_t> Data) {
    // Each call builds its own converter, because the reader position and the output text live in
    // the object.
    return TBinaryToText(Data).Run();
}

// --- Text form to binary --------------------------------------------------------------------

namespace {

class TTextToBinary {
public:
    explicit TTextToBinary(std::string_view text) : S(text) {
        // A UTF-8 byte order mark is not part of the text.
        if (S.size() >= 3 && S.substr(0, 3) == "\xEF\xBB\xBF") P = 3;
    }

    std::vector<uint8_t> Run() {
        // Byte by byte: GCC 12 at -O2 takes a range insert into the empty vector for an
        // overflow (a false -Wstringop-overflow).
        for (int i = 0; i < 4; ++i)
            Out.push_back(uint8_t(kSignature[i]));
        // The root object starts at depth 1, as in TBinaryToText, so both directions enforce the
        // same nesting limit.
        ConvertObject(1);
        return std::move(Out);
    }

    // The text line of a byte offset of the produced binary form.
    int LineOf(size_t offset) const {
        // Map holds (output offset, text line) pairs added in increasing offset order, so the last
        // pair at or below the offset gives the line. With pairs (4,1) and (20,3), offset 25 gives
        // 3, and offset 2 keeps the default of 1. The scan covers every pair.
        int line = 1;
        for (auto& [off, l] : Map)
            if (off <= offset) line = l;
        return line;
    }

private:
    [[noreturn]] void Error(const std::string& reason) const {
        // Every message names the current Line. Because this throws, no parse function continues
        // past a call to Error.
        throw EParserError(reason, "line " + std::to_string(Line));
    }

    void SkipWs() {
        // Every byte at or below space counts as blank, tabs and CR included. Only '\n' advances
        // Line, so LF and CRLF endings each count once.
        while (P < S.size() && static_cast<unsigned char>(S[P]) <= ' ') {
            if (S[P] == '\n') ++Line;
            ++P;
        }
    }
    bool AtEnd() const { return P >= S.size(); }
    char Peek() const { return AtEnd() ? '\0' : S[P]; }
    static bool IdentStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    static bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }

    // Reads at P without skipping blanks, so callers call SkipWs first. Dotted names therefore
    // cannot have blanks around the dots.
    std::string Ident(const char* what) {
        if (!IdentStart(Peek())) Error(std::string(what) + " expected");
        size_t start = P;
        while (!AtEnd() && IdentChar(S[P]))
            ++P;
        return std::string(S.substr(start, P - start));
    }
    std::string PeekIdent() const {
        // Returns "" when no identifier starts at P, letting callers test for keywords without
        // moving P. Since "" also means some other character, the end of the text must be checked
        // separately.
        size_t q = P;
        if (q >= S.size() || !IdentStart(S[q])) return "";
        while (q < S.size() && IdentChar(S[q]))
            ++q;
        return std::string(S.substr(P, q - P));
    }
    void Expect(char c) {
        SkipWs();
        if (Peek() != c) Error(std::string("'") + c + "' expected");
        ++P;
    }
    // Records that the output bytes from this offset onward came from the current line; LineOf
    // uses these marks.
    void Mark() { Map.emplace_back(Out.size(), Line); }

    // The length is a single byte, hence the 255 limit. An empty string writes only the 0 byte,
    // which is how an unnamed object's name is stored.
    void PutShortStr(const std::string& s) {
        if (s.size() > 255) Error("Name longer than 255 characters");
        Out.push_back(uint8_t(s.size()));
        Out.insert(Out.end(), s.begin(), s.end());
    }

    static bool IsObjectKeyword(const std::string& w) {
        return SameText(w, "object") || SameText(w, "inherited") || SameText(w, "inline");
    }

    // Header grammar: a keyword, an optional "Name:", the class, and an optional "[n]". A flag
    // byte 0xF0|flags is written only when some flag is set. For example, "inline Frame1: TFrame
    // [2]" writes 0xF6, the integer 2, then "TFrame" and "Frame1", class before name.
    void ConvertObject(int depth) {
        SkipWs();
        int headerLine = Line;
        if (depth > kMaxStreamNesting)
            Error("Objects nested deeper than " + std::to_string(kMaxStreamNesting) + " levels");
        std::string kw = PeekIdent();
        if (!IsObjectKeyword(kw)) Error("'object' expected");
        P += kw.size();
        // Bit 1 marks inherited and bit 4 marks inline. A header has one keyword, so at most one
        // of the two is set.
        uint8_t flags = SameText(kw, "inherited") ? 1 : SameText(kw, "inline") ? 4 : 0;
        SkipWs();
        std::string first = Ident("Object name or class name");
        std::string name, cls;
        SkipWs();
        if (Peek() == ':') {
            ++P;
            SkipWs();
            name = first;
            cls = Ident("Class name");
        } else {
            cls = first;
        }
        SkipWs();
        int64_t childPos = 0;
        if (Peek() == '[') {
            ++P;
            SkipWs();
            childPos = IntegerLiteral();
            Expect(']');
            flags |= 2;
        }
        // The mark uses the line where the header began, so read errors at this object point at
        // its keyword line.
        Map.emplace_back(Out.size(), headerLine);
        if (flags) {
            Out.push_back(uint8_t(0xF0 | flags));
            if (flags & 2) PutInteger(Out, childPos);
        }
        PutShortStr(cls);
        PutShortStr(name);
        // Properties run until "end" or an object keyword, so no property can be written under
        // those names. AtEnd is tested after PeekIdent so that running out of text reports the
        // missing "end".
        for (;;) {
            SkipWs();
            std::string w = PeekIdent();
            if (AtEnd()) Error("'end' expected");
            if (SameText(w, "end") || IsObjectKeyword(w)) break;
            ConvertProperty(depth);
        }
        // This zero closes the property list. The children follow and another zero closes them,
        // giving the two lists TBinaryToText reads.
        Out.push_back(0);
        for (;;) {
            SkipWs();
            std::string w = PeekIdent();
            if (SameText(w, "end")) break;
            if (!IsObjectKeyword(w)) Error("'end' expected");
            ConvertObject(depth + 1);
        }
        Out.push_back(0);
        // Skips the three letters of "end" that the loop above found with PeekIdent.
        P += 3;
    }

    void ConvertProperty(int depth) {
        SkipWs();
        // The mark makes read errors at this property name its line.
        Mark();
        std::string name = Ident("Property name");
        while (Peek() == '.') {
            ++P;
            name += '.';
            name += Ident("Property name");
        }
        PutShortStr(name);
        Expect('=');
        SkipWs();
        ConvertValue(depth);
    }

    // Reads an optional sign, then decimal digits or $hex. Hex stops at 16 digits, and decimal
    // checks for overflow before each multiply. The final range check lets a negative value reach
    // 2^63, so "-9223372036854775808" wraps through 0 - v to INT64_MIN, while positive values stop
    // at INT64_MAX.
    int64_t IntegerLiteral() {
        bool neg = false;
        if (Peek() == '-' || Peek() == '+') neg = S[P++] == '-';
        uint64_t v = 0;
        size_t start = P;
        if (Peek() == '$') {
            ++P;
            start = P;
            while (!AtEnd() && std::isxdigit(static_cast<unsigned char>(S[P]))) {
                if (P - start >= 16) Error("Number too large");
                char c = S[P++];
                v = v * 16 + uint64_t(std::isdigit(static_cast<unsigned char>(c))
                                          ? c - '0'
                                          : (c | 0x20) - 'a' + 10);
            }
        } else {
            while (!AtEnd() && std::isdigit(static_cast<unsigned char>(S[P]))) {
                uint64_t d = uint64_t(S[P++] - '0');
                if (v > (UINT64_MAX - d) / 10) Error("Number too large");
                v = v * 10 + d;
            }
        }
        // This catches a sign or "$" with no digits after it.
        if (P == start) Error("Number expected");
        if (neg ? v > uint64_t(INT64_MAX) + 1 : v > uint64_t(INT64_MAX)) Error("Number too large");
        return neg ? int64_t(0 - v) : int64_t(v);
    }

    void ConvertNumber() {
        // Decides between integer and float by looking ahead, then rewinds to start for integers.
        // "12" and "$1F" become integers; "1.5" becomes vaExtended; "2.5s", "3c" and "1d" become
        // single, currency and date; "-INF" becomes an infinite float.
        size_t start = P;
        if (Peek() == '-' || Peek() == '+') ++P;
        if (Peek() == '$' || !IsFloatAhead()) {
            P = start;
            int64_t v = IntegerLiteral();
            // Trailing identifier characters are rejected, so "12abc" is an error rather than 12
            // followed by a name.
            if (IdentChar(Peek())) Error("Invalid number");
            PutInteger(Out, v);
            return;
        }
        if (IdentStart(Peek())) { // -INF
            std::string w = Ident("Number");
            if (!SameText(w, "INF")) Error("Number expected");
            PutFloat(S[start] == '-' ? -HUGE_VAL : HUGE_VAL);
            return;
        }
        // The scan is loose, and from_chars decides. "1.2.3" fails because from_chars stops at the
        // second dot and r.ptr falls short of the end.
        while (!AtEnd() && (std::isdigit(static_cast<unsigned char>(S[P])) || S[P] == '.'))
            ++P;
        if (Peek() == 'e' || Peek() == 'E') {
            ++P;
            if (Peek() == '-' || Peek() == '+') ++P;
            while (!AtEnd() && std::isdigit(static_cast<unsigned char>(S[P])))
                ++P;
        }
        std::string lit(S.substr(start, P - start));
        // std::from_chars does not accept a leading '+', so it is removed first.
        if (!lit.empty() && lit[0] == '+') lit.erase(0, 1);
        double v = 0;
        auto r = std::from_chars(lit.data(), lit.data() + lit.size(), v);
        if (r.ec != std::errc() || r.ptr != lit.data() + lit.size()) Error("Invalid number " + lit);
        char suffix = Peek();
        if (suffix == 's' || suffix == 'S') {
            ++P;
            Out.push_back(uint8_t(TValueType::vaSingle));
            Store(Out, float(v));
        } else if (suffix == 'c' || suffix == 'C') {
            ++P;
            Out.push_back(uint8_t(TValueType::vaCurrency));
            Store(Out, CurrencyLiteral(lit, v));
        } else if (suffix == 'd' || suffix == 'D') {
            ++P;
            Out.push_back(uint8_t(TValueType::vaDate));
            Store(Out, v);
        } else {
            PutFloat(v);
        }
        if (IdentChar(Peek())) Error("Invalid number");
    }

    // Currency is an integer count of 1/10000: taken from the digits exactly, not through a
    // double, so that every value written reads back.
    int64_t CurrencyLiteral(const std::string& lit, double approx) {
        // With an exponent, the value goes through the double, rounded to the nearest unit and
        // bounded at ±9.2e18 so the cast stays inside int64.
        if (lit.find_first_of("eE") != std::string::npos) {
            double scaled = std::nearbyint(approx * 10000.0);
            if (!(scaled >= -9.2e18 && scaled <= 9.2e18)) Error("Currency value out of range");
            return int64_t(scaled);
        }
        size_t i = 0;
        bool neg = !lit.empty() && lit[0] == '-';
        if (neg) ++i;
        __int128 v = 0;
        int fracDigits = -1;
        // Digits are accumulated and then scaled to four decimals. "1.5" gives 15 scaled to 15000,
        // "12" gives 120000, and "0.123456" gives 1234 (digits past the fourth are dropped, not
        // rounded).
        for (; i < lit.size(); ++i) {
            if (lit[i] == '.') {
                fracDigits = 0;
                continue;
            }
            if (fracDigits >= 4) continue; // finer than the unit: dropped
            v = v * 10 + (lit[i] - '0');
            if (fracDigits >= 0) ++fracDigits;
            // This bound keeps the __int128 from overflowing on long digit strings; the check
            // below narrows the result to int64.
            if (v > (__int128(1) << 64)) Error("Currency value out of range");
        }
        for (int k = std::max(fracDigits, 0); k < 4; ++k)
            v *= 10;
        if (neg) v = -v;
        if (v < INT64_MIN || v > INT64_MAX) Error("Currency value out of range");
        return int64_t(v);
    }

    // After an optional sign: whether the number is a float (has '.', an exponent, or is INF).
    bool IsFloatAhead() const {
        // A letter counts as a float so that INF reaches ConvertNumber's INF branch. A single
        // s/c/d suffix counts only when no identifier character follows, so "3s" is a float while
        // "3sx" is read as an integer and then rejected.
        size_t q = P;
        if (q < S.size() && IdentStart(S[q])) return true;
        while (q < S.size() && std::isdigit(static_cast<unsigned char>(S[q])))
            ++q;
        if (q < S.size() && (S[q] == '.' || S[q] == 'e' || S[q] == 'E')) return true;
        return q < S.size() &&
               (S[q] == 's' || S[q] == 'c' || S[q] == 'd' || S[q] == 'S' || S[q] == 'C' ||
                S[q] == 'D') &&
               !(q + 1 < S.size() && IdentChar(S[q + 1]));
    }

    void PutFloat(double v) {
        // Floats without a suffix are stored as vaExtended in the 10-byte form that
        // DoubleToExtended fills.
        Out.push_back(uint8_t(TValueType::vaExtended));
        uint8_t b[10];
        DoubleToExtended(v, b);
        Out.insert(Out.end(), b, b + 10);
    }

    // One string: quoted runs and #nnn characters, joined across lines by '+'.
    std::u16string StringLiteral() {
        std::u16string u;
        for (;;) {
            // A quoted run decodes UTF-8 through DecodeUtf8 and reads '' as one quote. A run must
            // close on the same line.
            if (Peek() == '\'') {
                ++P;
                for (;;) {
                    if (AtEnd() || S[P] == '\n' || S[P] == '\r') Error("Unterminated string");
                    if (S[P] == '\'') {
                        if (P + 1 < S.size() && S[P + 1] == '\'') {
                            u += u'\'';
                            P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    uint32_t cp = 0;
                    if (!DecodeUtf8(S, P, cp)) Error("Invalid UTF-8 in a string");
                    AppendUnit(u, cp);
                }
            } else if (Peek() == '#') {
                // Accepts #nnn in decimal or #$hh in hex. The limit is checked after every digit,
                // so the value never exceeds 0x10FFFF.
                ++P;
                uint32_t v = 0;
                size_t start = P;
                bool hex = Peek() == '$';
                if (hex) start = ++P;
                while (!AtEnd() && (hex ? std::isxdigit(static_cast<unsigned char>(S[P]))
                                        : std::isdigit(static_cast<unsigned char>(S[P])))) {
                    char c = S[P++];
                    v = v * (hex ? 16 : 10) + uint32_t(std::isdigit(static_cast<unsigned char>(c))
                                                           ? c - '0'
                                                           : (c | 0x20) - 'a' + 10);
                    if (v > 0x10FFFF) Error("Character code too large");
                }
                if (P == start) Error("Character code expected after #");
                AppendUnit(u, v);
            } else {
                break;
            }
            // A piece joins the next one when '+' follows, even across blanks and lines, or when
            // the next piece starts immediately, as in 'a'#13#10'b'. Otherwise P and Line are
            // rewound so the blanks and their line count stay with the caller. For example, 'a'
            // 'b' stops after 'a'.
            size_t save = P;
            int saveLine = Line;
            SkipWs();
            if (Peek() == '+') {
                ++P;
                SkipWs();
                if (Peek() != '\'' && Peek() != '#') Error("String expected after '+'");
            } else if (Peek() != '\'' && Peek() != '#') {
                P = save;
                Line = saveLine;
                break;
            } else if (P != save) {
                // Strings separated only by blanks do not join.
                P = save;
                Line = saveLine;
                break;
            }
        }
        return u;
    }

    void ConvertValue(int depth) {
        // The caller has already skipped blanks, and the first character picks the value kind.
        if (depth > kMaxStreamNesting)
            Error("Values nested deeper than " + std::to_string(kMaxStreamNesting) + " levels");
        char c = Peek();
        if (c == '(') {
            ++P;
            Out.push_back(uint8_t(TValueType::vaList));
            for (;;) {
                SkipWs();
                if (AtEnd()) Error("')' expected");
                if (Peek() == ')') {
                    ++P;
                    break;
                }
                // A Null value would read as the end of the list.
                if (SameText(PeekIdent(), "Null")) Error("Null cannot be an element of a list");
                ConvertValue(depth + 1);
            }
            Out.push_back(0);
        } else if (c == '[') {
            // "[]" writes vaSet followed at once by the 0 terminator. Otherwise members are
            // separated by commas and the terminator follows them.
            ++P;
            Out.push_back(uint8_t(TValueType::vaSet));
            SkipWs();
            if (Peek() == ']') {
                ++P;
            } else {
                for (;;) {
                    SkipWs();
                    PutShortStr(Ident("Set member"));
                    SkipWs();
                    if (Peek() == ',') {
                        ++P;
                        continue;
                    }
                    Expect(']');
                    break;
                }
            }
            Out.push_back(0);
        } else if (c == '<') {
            // Each item writes its optional "[n]" as an integer, then vaList, its properties and a
            // 0; a final 0 closes the collection. This is the layout that TBinaryToText reads item
            // by item.
            ++P;
            Out.push_back(uint8_t(TValueType::vaCollection));
            for (;;) {
                SkipWs();
                if (Peek() == '>') {
                    ++P;
                    break;
                }
                std::string w = PeekIdent();
                if (!SameText(w, "item")) Error("'item' expected");
                P += w.size();
                SkipWs();
                if (Peek() == '[') {
                    ++P;
                    SkipWs();
                    int64_t order = IntegerLiteral();
                    Expect(']');
                    PutInteger(Out, order);
                }
                Out.push_back(uint8_t(TValueType::vaList));
                for (;;) {
                    SkipWs();
                    if (AtEnd()) Error("'end' expected");
                    if (SameText(PeekIdent(), "end")) {
                        P += 3;
                        break;
                    }
                    ConvertProperty(depth + 1);
                }
                Out.push_back(0);
            }
            Out.push_back(0);
        } else if (c == '{') {
            // Blanks may fall between any hex digits, so "{0A 1F}" gives 0x0A, 0x1F. The bytes are
            // collected first because their count is written ahead of them.
            ++P;
            std::vector<uint8_t> bytes;
            int nibbles = 0;
            uint8_t cur = 0;
            for (;;) {
                SkipWs();
                if (AtEnd()) Error("'}' expected");
                char h = S[P];
                if (h == '}') {
                    ++P;
                    break;
                }
                if (!std::isxdigit(static_cast<unsigned char>(h))) Error("Invalid binary data");
                ++P;
                cur = uint8_t(cur * 16 + (std::isdigit(static_cast<unsigned char>(h))
                                              ? h - '0'
                                              : (h | 0x20) - 'a' + 10));
                if (++nibbles == 2) {
                    bytes.push_back(cur);
                    nibbles = 0;
                    cur = 0;
                }
            }
            if (nibbles) Error("Binary data with an odd number of hex digits");
            Out.push_back(uint8_t(TValueType::vaBinary));
            Store(Out, int32_t(bytes.size()));
            Out.insert(Out.end(), bytes.begin(), bytes.end());
        } else if (c == '\'' || c == '#') {
            // Every string literal is written through PutUtf16String, whatever characters it
            // holds.
            PutUtf16String(Out, StringLiteral());
        } else if (c == '-' || c == '+' || c == '$' ||
                   std::isdigit(static_cast<unsigned char>(c))) {
            ConvertNumber();
        } else if (IdentStart(c)) {
            // Dotted names such as Owner.Name are allowed. False, True, nil, Null, NAN and INF
            // (matched with SameText) map to their own tags or floats; any other name becomes a
            // vaIdent short string.
            std::string w = Ident("Value");
            while (Peek() == '.') { // Owner.Name
                ++P;
                w += '.';
                w += Ident("Name");
            }
            if (SameText(w, "False"))
                Out.push_back(uint8_t(TValueType::vaFalse));
            else if (SameText(w, "True"))
                Out.push_back(uint8_t(TValueType::vaTrue));
            else if (SameText(w, "nil"))
                Out.push_back(uint8_t(TValueType::vaNil));
            else if (SameText(w, "Null"))
                Out.push_back(uint8_t(TValueType::vaNull));
            else if (SameText(w, "NAN"))
                PutFloat(std::nan(""));
            else if (SameText(w, "INF"))
                PutFloat(HUGE_VAL);
            else {
                Out.push_back(uint8_t(TValueType::vaIdent));
                PutShortStr(w);
            }
        } else if (AtEnd()) {
            Error("Value expected at the end of the text");
        } else {
            Error(std::string("Invalid character ") + Quote(std::string(1, c)));
        }
    }

    // The text being parsed; the converter does not own it.
    std::string_view S;
    // Read position in S, moved forward by every parse method.
    size_t P = 0;
    // Current 1-based line, counted only by SkipWs and restored by StringLiteral when it rewinds.
    int Line = 1;
    std::vector<uint8_t> Out;
    // (output offset, line) pairs appended in offset order, read by LineOf.
    std::vector<std::pair<size_t, int>> Map;
};

} // namespace

std::vector<uint8_t> ObjectTextToBinary(std::string_view Text) {
    // Parse errors already name the text line through Error.
    return TTextToBinary(Text).Run();
}

TComponent* ReadComponentFromText(std::string_view Text, TComponent* Root, TComponent* Owner,
                                  const std::set<std::string>& AllowedClasses) {
    // Parsing runs outside the try, so an EParserError reaches the caller unchanged.
    TTextToBinary conv(Text);
    std::vector<uint8_t> binary = conv.Run();
    try {
        return ReadComponentFromBinary(binary, Root, Owner, AllowedClasses);
    } catch (const EReadError& e) {
        // Name the text line rather than an offset into the intermediate binary form.
        if (e.Offset() == EFilerError::npos) throw;
        std::string where = "line " + std::to_string(conv.LineOf(e.Offset()));
        // The more specific EClassNotFound type is kept, so callers that catch it still do.
        if (dynamic_cast<const EClassNotFound*>(&e)) throw EClassNotFound(e.Reason(), where);
        throw EReadError(e.Reason(), where);
    }
}

} // namespace vcl
