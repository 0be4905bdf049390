// Feeds arbitrary text to the text component stream reader and to the converter into the
// binary form: each must either succeed or throw a filer error, never crash or allocate
// without bound; a binary stream converted from text must convert back.
#include "platform/vcl/Streaming.h"
#include "vcl/StreamTestClasses.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    streamtest::RegisterStreamTestClasses();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        delete vcl::ReadComponentFromText(text, nullptr);
    } catch (const vcl::EFilerError&) {
    }
    std::vector<uint8_t> binary;
    try {
        binary = vcl::ObjectTextToBinary(text);
    } catch (const vcl::EFilerError&) {
        return 0;
    }
    vcl::ObjectBinaryToText(binary); // must not throw: the binary form made is always readable
    return 0;
}
