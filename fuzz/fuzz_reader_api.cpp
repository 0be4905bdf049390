// Drives TReader's public API the way property hooks use it: values of each type, skipped
// values, lists and the checks between them, in an order the input chooses, over bytes the
// input gives. Once directly on a reader of those bytes, and once from inside a component
// stream, where a DefineProperties hook reads its property's value with the same calls and
// the reader then goes on with the rest of the stream. Each call must either succeed or throw
// a filer error; nothing may crash, read out of bounds, recurse without bound or allocate
// without bound.
//
// Input: one byte N, then N operation bytes, then the bytes to read.
#include "platform/vcl/Classes.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace vcl;

std::span<const uint8_t> gOps;

void Check(bool Condition) {
    if (!Condition) std::abort();
}

// Runs the operations on the reader; stops at the first error, which it passes on.
void RunOps(TReader& R, size_t Size) {
    for (uint8_t op : gOps) {
        switch (op % 16) {
        case 0:
            R.NextValue();
            break;
        case 1:
            R.ReadValue();
            break;
        case 2:
            R.EndOfList();
            break;
        case 3:
            R.ReadListBegin();
            break;
        case 4:
            R.ReadListEnd();
            break;
        case 5:
            R.ReadInteger();
            break;
        case 6:
            R.ReadInt64();
            break;
        case 7:
            R.ReadBoolean();
            break;
        case 8:
            R.ReadFloat();
            break;
        case 9:
            R.ReadString();
            break;
        case 10:
            R.ReadIdent();
            break;
        case 11:
            R.SkipValue();
            break;
        case 12: // a list of strings, as TStrings reads its Strings
            R.ReadListBegin();
            while (!R.EndOfList())
                R.ReadString();
            R.ReadListEnd();
            break;
        case 13: // a list of anything, skipped element by element
            R.ReadListBegin();
            while (!R.EndOfList())
                R.SkipValue();
            R.ReadListEnd();
            break;
        case 14: // whatever comes, read by its type
            switch (R.NextValue()) {
            case TValueType::vaInt8:
            case TValueType::vaInt16:
            case TValueType::vaInt32:
            case TValueType::vaInt64:
                R.ReadInt64();
                break;
            case TValueType::vaString:
            case TValueType::vaLString:
            case TValueType::vaWString:
            case TValueType::vaUTF8String:
                R.ReadString();
                break;
            case TValueType::vaExtended:
            case TValueType::vaSingle:
            case TValueType::vaCurrency:
            case TValueType::vaDate:
            case TValueType::vaDouble:
                R.ReadFloat();
                break;
            default:
                R.SkipValue();
                break;
            }
            break;
        case 15:
            R.Position();
            break;
        }
        Check(R.Position() <= Size);
    }
}

// A component whose "Data" property is read by the operations.
class THooked : public TComponent {
public:
    using TComponent::TComponent;
    // The length of the stream being read.
    size_t StreamSize = 0;

protected:
    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        Filer->DefineProperty(
            "Data", [this](TReader& R) { RunOps(R, StreamSize); }, nullptr, false);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterClass<THooked, TComponent>("THooked");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t n = std::min<size_t>(data[0], size - 1);
    gOps = std::span(data + 1, n);
    std::span<const uint8_t> bytes(data + 1 + n, size - 1 - n);

    // Directly on the bytes.
    {
        TReader r(bytes);
        try {
            RunOps(r, bytes.size());
        } catch (const EFilerError&) {
        }
    }

    // From inside a stream: a THooked root whose first property is Data, its value the bytes.
    std::vector<uint8_t> stream = {'T', 'P', 'F', '0', 7, 'T', 'H', 'o', 'o',
                                   'k', 'e', 'd', 0,   4, 'D', 'a', 't', 'a'};
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    THooked root(nullptr);
    root.StreamSize = stream.size();
    try {
        ReadComponentFromBinary(stream, &root);
    } catch (const EFilerError&) {
    }
    return 0;
}
