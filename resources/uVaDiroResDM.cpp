#include "resources/uVaDiroResDM.h"

#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroImageList.h"

#include <memory>

namespace vadiro {

namespace {

constexpr const char* kModuleName = "VaDiroResDM";
constexpr const char* kListName = "VaDiroImageListMain";

// The stored form of the default module: the built-in bytes, used where they lie, until an
// application sets its own.
struct TStoredForm {
    std::vector<uint8_t> Owned;
    std::span<const uint8_t> Bytes = BuiltInResDMStream();
};

TStoredForm& Form() {
    static TStoredForm form;
    return form;
}

std::span<const uint8_t> StoredForm() {
    return Form().Bytes;
}

std::unique_ptr<TVaDiroResDM>& DefaultModule() {
    // The class registry is made first, so that it outlives the module freed at exit.
    RegisterVaDiroResDMClasses();
    static std::unique_ptr<TVaDiroResDM> module;
    return module;
}

} // namespace

TVaDiroResDM::TVaDiroResDM(vcl::TComponent* AOwner) : TComponent(AOwner) {
    RegisterVaDiroResDMClasses();
}

TVaDiroResDM::~TVaDiroResDM() = default;

TVaDiroImageList* TVaDiroResDM::VaDiroImageListMain() const {
    return dynamic_cast<TVaDiroImageList*>(FindComponent(kListName));
}

void RegisterVaDiroResDMClasses() {
    static const bool done = [] {
        RegisterVaDiroImageListClasses();
        vcl::RegisterClass<TVaDiroResDM, vcl::TComponent>("TVaDiroResDM");
        return true;
    }();
    (void)done;
}

void SetDefaultResDMStream(std::span<const uint8_t> Data) {
    TStoredForm& form = Form();
    form.Owned.assign(Data.begin(), Data.end());
    form.Bytes = form.Owned;
}

std::span<const uint8_t> DefaultResDMStream() {
    return StoredForm();
}

TVaDiroResDM* CreateVaDiroResDM() {
    auto module = std::make_unique<TVaDiroResDM>(nullptr);
    if (!StoredForm().empty())
        vcl::ReadComponentFromBinary(StoredForm(), module.get(), nullptr,
                                     {"TVaDiroResDM", "TVaDiroImageList"});
    module->SetName(kModuleName);
    // Every user of the module reaches its list by this name.
    if (!module->VaDiroImageListMain()) {
        if (module->FindComponent(kListName))
            throw vcl::EReadError(std::string(kListName) + " is not an image list", "");
        auto* list = new TVaDiroImageList(module.get());
        list->SetName(kListName);
    }
    return module.release();
}

TVaDiroResDM* VaDiroResDM() {
    auto& module = DefaultModule();
    if (!module) module.reset(CreateVaDiroResDM());
    return module.get();
}

TVaDiroResDM* VaDiroResDMIfAssigned() {
    return DefaultModule().get();
}

void FreeVaDiroResDM() {
    DefaultModule().reset();
}

TVaDiroResDM* RecreateVaDiroResDM() {
    // Made before the old one goes, so that a bad stored form leaves the old module in place.
    std::unique_ptr<TVaDiroResDM> fresh(CreateVaDiroResDM());
    DefaultModule() = std::move(fresh);
    return DefaultModule().get();
}

} // namespace vadiro
