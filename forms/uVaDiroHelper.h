// The process-wide registries of skinned forms and skinned windowed controls, through which a
// change of skin reaches every window.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

#include <memory>
#include <vector>

namespace vadiro {

class TVaDiroForm;

// A skinned form and the skin component that hooks it.
struct TFormSkinHelperDataRec {
    // Null for a skin component created at design time.
    vcl::TForm* Form = nullptr;
    TVaDiroForm* VaDiroObj = nullptr;
};
using PFormSkinHelperData = TFormSkinHelperDataRec*;

// The registry of skinned forms: one entry per skin component, in the order they were added.
// An entry goes when its skin component removes it or when its form is destroyed, so no entry
// ever names a destroyed form.
class TKvFormSkinHelper : public vcl::TObject {
public:
    TKvFormSkinHelper();
    ~TKvFormSkinHelper() override;
    TKvFormSkinHelper(const TKvFormSkinHelper&) = delete;
    TKvFormSkinHelper& operator=(const TKvFormSkinHelper&) = delete;

    // Appends an entry; a form may be added more than once.
    void Add(vcl::TForm* AForm, TVaDiroForm* AVaDiroForm);
    // The index of the first entry of AForm; -1 when none.
    int IndexOf(vcl::TForm* AForm) const;
    // The first entry of AForm; null when none.
    PFormSkinHelperData Get(vcl::TForm* AForm) const;
    // Removes the first entry of AForm; nothing when there is none.
    void Remove(vcl::TForm* AForm);
    // Removes the entry of that skin component on that form; nothing when there is none. A
    // skin component takes itself out with this one: another component on the same form (or,
    // at design time, on any form) may hold an earlier entry.
    void Remove(vcl::TForm* AForm, TVaDiroForm* AVaDiroForm);

    int Count() const { return int(FList.size()); }
    // The entry at Index; EListError when out of range.
    PFormSkinHelperData Items(int Index) const;

    // The entries in order, for a walk that lets messages run between its steps: an entry
    // reads as expired once it has left the registry, so the walk never reaches a form that
    // was closed meanwhile, nor an entry's form after its skin component was freed.
    std::vector<std::weak_ptr<TFormSkinHelperDataRec>> Snapshot() const;

private:
    // An entry, with its form as the watcher knows it (taken while the form is whole).
    struct TEntry {
        std::shared_ptr<TFormSkinHelperDataRec> Data;
        vcl::TComponent* Watched;
    };
    void Erase(size_t Index);
    std::vector<TEntry> FList;
    // Hears of the destruction of every listed form.
    std::unique_ptr<vcl::TComponent> FWatcher;
};

// The registry of skinned windowed controls (not owned), in the order they were added. A
// control leaves it when it removes itself or when it is destroyed.
class TKvWinControlHelper : public vcl::TObject {
public:
    TKvWinControlHelper();
    ~TKvWinControlHelper() override;
    TKvWinControlHelper(const TKvWinControlHelper&) = delete;
    TKvWinControlHelper& operator=(const TKvWinControlHelper&) = delete;

    void Add(vcl::TWinControl* AControl);
    // Removes the first occurrence of AControl; nothing when it is not listed.
    void Remove(vcl::TWinControl* AControl);
    int IndexOf(vcl::TWinControl* AControl) const;
    int Count() const { return int(FItems.size()); }
    // The control at Index; EListError when out of range.
    vcl::TWinControl* Items(int Index) const;

    // The controls in order, for a walk that may run messages or user code between its steps:
    // a control destroyed meanwhile reads as null.
    std::vector<vcl::TComponentRef<vcl::TWinControl>> Snapshot() const;

private:
    struct TItem {
        vcl::TWinControl* Control;
        vcl::TComponent* Watched;
    };
    std::vector<TItem> FItems;
    // Hears of the destruction of every listed control.
    std::unique_ptr<vcl::TComponent> FWatcher;
};

// The form registry of the process, made on first use.
TKvFormSkinHelper* TKvFormSkinHelperObj();
// The control registry of the process, made on first use.
TKvWinControlHelper* TKvWinControlHelperObj();

} // namespace vadiro
