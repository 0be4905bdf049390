// Feeds arbitrary bytes to the binary component stream reader and to the converter into the
// text form: each must either succeed or throw a filer error, never crash or allocate without
// bound; text converted from a binary stream must convert back, and stay proportional in size.
#include "platform/vcl/Streaming.h"
#include "vcl/StreamTestClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    streamtest::RegisterStreamTestClasses();
    std::span<const uint8_t> bytes(data, size);
    try {
        delete vcl::ReadComponentFromBinary(bytes, nullptr);
    } catch (const vcl::EFilerError&) {
    }
    std::string text;
    try {
        text = vcl::ObjectBinaryToText(bytes);
    } catch (const vcl::EFilerError&) {
        return 0;
    }
    // The text form stays within a small multiple of the binary form at any nesting depth
    // (one-byte values on lines of their own, indented up to a fixed limit).
    if (text.size() > 48 * size) std::abort();
    vcl::ObjectTextToBinary(text); // must not throw: the text form written is always readable
    return 0;
}
