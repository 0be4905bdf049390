/*
 * Keeps two process-wide registries: one pairs forms with their skin objects, the other lists
 * window controls. Each registry is created by its accessor function on first use and freed when
 * the program ends. Each owns a private watcher component that is linked by free notification to
 * every listed component; when one is destroyed, the watcher's callback erases all of its entries.
 * Removing the last entry for a component unlinks it. Snapshots hand out weak pointers or
 * component references, so a caller can walk a list that changes during the walk.
 */
#include "forms/uVaDiroHelper.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace vadiro {

namespace {

// A component linked by free notification to what a registry lists, so that the registry
// drops a component as soon as it is destroyed.
class TRegistryWatcher : public vcl::TComponent {
public:
    // The callback receives each component the watcher hears is being removed.
    explicit TRegistryWatcher(std::function<void(vcl::TComponent*)> OnGone)
        : vcl::TComponent(nullptr), FOnGone(std::move(OnGone)) {}

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override {
        vcl::TComponent::Notification(AComponent, Operation);
        // It owns nothing, so a removal it hears of is a watched component being destroyed.
        if (Operation == vcl::TOperation::opRemove && AComponent) FOnGone(AComponent);
    }

private:
    std::function<void(vcl::TComponent*)> FOnGone;
};

[[noreturn]] void IndexError(int Index) {
    throw vcl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

} // namespace

// --- TKvFormSkinHelper ---

TKvFormSkinHelper::TKvFormSkinHelper() {
    FWatcher = std::make_unique<TRegistryWatcher>([this](vcl::TComponent* Gone) {
        // Erases every entry watching the destroyed form, including duplicates from repeated Add
        // calls.
        std::erase_if(FList, [Gone](const TEntry& e) { return e.Watched == Gone; });
    });
}

TKvFormSkinHelper::~TKvFormSkinHelper() {
    // Unlinks the forms that are still listed.
    FWatcher.reset();
}

void TKvFormSkinHelper::Add(vcl::TForm* AForm, TVaDiroForm* AVaDiroForm) {
    // Held by shared_ptr, so the weak pointers from Snapshot expire as soon as the entry is
    // erased.
    auto data = std::make_shared<TFormSkinHelperDataRec>();
    data->Form = AForm;
    data->VaDiroObj = AVaDiroForm;
    // Duplicates are not checked: a form added twice gets two entries, and IndexOf and Get find
    // the first. A null form is listed but not watched.
    FList.push_back({std::move(data), AForm});
    if (AForm) FWatcher->FreeNotification(AForm);
}

int TKvFormSkinHelper::IndexOf(vcl::TForm* AForm) const {
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].Data->Form == AForm) return int(i);
    return -1;
}

PFormSkinHelperData TKvFormSkinHelper::Get(vcl::TForm* AForm) const {
    int i = IndexOf(AForm);
    return i < 0 ? nullptr : FList[size_t(i)].Data.get();
}

void TKvFormSkinHelper::Remove(vcl::TForm* AForm) {
    if (int i = IndexOf(AForm); i >= 0) Erase(size_t(i));
}

void TKvFormSkinHelper::Remove(vcl::TForm* AForm, TVaDiroForm* AVaDiroForm) {
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].Data->Form == AForm && FList[i].Data->VaDiroObj == AVaDiroForm) {
            Erase(i);
            return;
        }
}

void TKvFormSkinHelper::Erase(size_t Index) {
    // The watch is dropped only when no remaining entry watches the same component. Example: with
    // two entries for form A, removing one keeps A watched.
    vcl::TComponent* watched = FList[Index].Watched;
    FList.erase(FList.begin() + std::ptrdiff_t(Index));
    if (!watched) return;
    bool listed = std::any_of(FList.begin(), FList.end(),
                              [watched](const TEntry& e) { return e.Watched == watched; });
    if (!listed) FWatcher->RemoveFreeNotification(watched);
}

PFormSkinHelperData TKvFormSkinHelper::Items(int Index) const {
    // An index outside 0..Count()-1 throws EListError instead of reading the list.
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FList[size_t(Index)].Data.get();
}

std::vector<std::weak_ptr<TFormSkinHelperDataRec>> TKvFormSkinHelper::Snapshot() const {
    std::vector<std::weak_ptr<TFormSkinHelperDataRec>> result;
    result.reserve(FList.size());
    for (const TEntry& e : FList)
        result.emplace_back(e.Data);
    return result;
}

// --- TKvWinControlHelper ---

TKvWinControlHelper::TKvWinControlHelper() {
    FWatcher = std::make_unique<TRegistryWatcher>([this](vcl::TComponent* Gone) {
        std::erase_if(FItems, [Gone](const TItem& i) { return i.Watched == Gone; });
    });
}

TKvWinControlHelper::~TKvWinControlHelper() {
    FWatcher.reset();
}

void TKvWinControlHelper::Add(vcl::TWinControl* AControl) {
    if (!AControl) return;
    // The control is both the listed item and the watched component.
    FItems.push_back({AControl, AControl});
    FWatcher->FreeNotification(AControl);
}

void TKvWinControlHelper::Remove(vcl::TWinControl* AControl) {
    int i = IndexOf(AControl);
    if (i < 0) return;
    vcl::TComponent* watched = FItems[size_t(i)].Watched;
    FItems.erase(FItems.begin() + i);
    // After the erase, IndexOf finds any duplicate entry; the watch stays while one remains.
    if (IndexOf(AControl) < 0) FWatcher->RemoveFreeNotification(watched);
}

int TKvWinControlHelper::IndexOf(vcl::TWinControl* AControl) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Control == AControl) return int(i);
    return -1;
}

vcl::TWinControl* TKvWinControlHelper::Items(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FItems[size_t(Index)].Control;
}

std::vector<vcl::TComponentRef<vcl::TWinControl>> TKvWinControlHelper::Snapshot() const {
    std::vector<vcl::TComponentRef<vcl::TWinControl>> result;
    result.reserve(FItems.size());
    for (const TItem& i : FItems)
        result.emplace_back(i.Control);
    return result;
}

// --- the registries of the process ---

namespace {

TKvFormSkinHelper* lTKvFormSkinHelperObj = nullptr;
TKvWinControlHelper* lTKvWinControlHelper = nullptr;

// Frees the registries when the program ends: the form registry first.
struct TFinalization {
    ~TFinalization() {
        delete lTKvFormSkinHelperObj;
        lTKvFormSkinHelperObj = nullptr;
        delete lTKvWinControlHelper;
        lTKvWinControlHelper = nullptr;
    }
} lFinalization;

} // namespace

TKvFormSkinHelper* TKvFormSkinHelperObj() {
    // Created on the first call, and freed by lFinalization when the program ends.
    if (!lTKvFormSkinHelperObj) lTKvFormSkinHelperObj = new TKvFormSkinHelper();
    return lTKvFormSkinHelperObj;
}

TKvWinControlHelper* TKvWinControlHelperObj() {
    if (!lTKvWinControlHelper) lTKvWinControlHelper = new TKvWinControlHelper();
    return lTKvWinControlHelper;
}

} // namespace vadiro
