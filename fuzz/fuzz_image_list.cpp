// Feeds arbitrary bytes to the reader of stored image lists, as the store's Refresh and the
// default data module read them: a binary stream when the bytes start with "TPF0", else the
// text form. Each must either fill the list or throw a filer error, never crash, read out of
// bounds or allocate without bound; whatever was read must write out again.
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroImageList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vadiro::TVaDiroImageList list(nullptr);
    try {
        if (size >= 4 && std::memcmp(data, "TPF0", 4) == 0)
            vcl::ReadComponentFromBinary(std::span(data, size), &list, nullptr,
                                         {"TVaDiroImageList"});
        else
            vcl::ReadComponentFromText(std::string_view(reinterpret_cast<const char*>(data), size),
                                       &list, nullptr, {"TVaDiroImageList"});
    } catch (const vcl::EFilerError&) {
        return 0;
    }
    vcl::WriteComponentToBinary(&list);
    return 0;
}
