// Feeds arbitrary bytes to the readers of the platform image list: a stored block alone when the
// bytes start with the block's signature "VIL1", a binary form file when they start with "TPF0",
// else the text form. Each must either fill the list or throw a filer error, never crash, read
// out of bounds or allocate without bound; whatever was read must write out and read back the
// same.
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Streaming.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vcl::TImageList list(nullptr);
    try {
        if (size >= 4 && std::memcmp(data, "VIL1", 4) == 0)
            list.ReadData(std::span(data, size));
        else if (size >= 4 && std::memcmp(data, "TPF0", 4) == 0)
            vcl::ReadComponentFromBinary(std::span(data, size), &list, nullptr, {"TImageList"});
        else
            vcl::ReadComponentFromText(std::string_view(reinterpret_cast<const char*>(data), size),
                                       &list, nullptr, {"TImageList"});
    } catch (const vcl::EFilerError&) {
        return 0;
    }
    const std::vector<uint8_t> block = list.WriteData();
    vcl::TImageList copy(nullptr);
    copy.ReadData(block);
    if (copy.WriteData() != block) std::abort();
    vcl::WriteComponentToBinary(&list);
    return 0;
}
