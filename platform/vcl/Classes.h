// The foundation of the component model: objects, persistent objects, components with owners
// and free notification, weak component references, sets of enumerations, string lists and
// collections.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace vcl {

class TFiler;
class TReader;
class TWriter;
class TPersistent;
class TComponent;
class TCollection;

// A list index out of range or a list operation that is not allowed.
class EListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A string list operation that is not allowed (duplicates, changing a sorted list).
class EStringListError : public EListError {
public:
    using EListError::EListError;
};
// An invalid or duplicate component name, or an invalid ownership change.
class EComponentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Assign between classes that cannot copy each other.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The class name of a C++ type as the component model spells it: the type's own name without
// namespaces ("vcl::TStringList" gives "TStringList").
std::string ClassNameOf(const std::type_info& type);

// The root of the class tree.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
    // The name of the object's most derived class.
    std::string ClassName() const { return ClassNameOf(typeid(*this)); }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A set of members of an enumeration whose values are 0..63. Iteration visits the members in
// ascending order.
template <class E> class TSet {
    static_assert(std::is_enum_v<E>, "TSet holds enumeration members");

public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items)
            FBits |= Bit(e);
    }
    static constexpr TSet FromBits(uint64_t bits) {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr uint64_t Bits() const { return FBits; }

    constexpr TSet& Include(E e) {
        FBits |= Bit(e);
        return *this;
    }
    constexpr TSet& Exclude(E e) {
        FBits &= ~Bit(e);
        return *this;
    }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr int Count() const { return std::popcount(FBits); }

    friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.FBits | b.FBits); }
    friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.FBits & ~b.FBits); }
    friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.FBits & b.FBits); }
    constexpr TSet& operator+=(TSet b) { return *this = *this + b; }
    constexpr TSet& operator-=(TSet b) { return *this = *this - b; }
    constexpr TSet& operator*=(TSet b) { return *this = *this * b; }
    friend constexpr bool operator==(TSet a, TSet b) { return a.FBits == b.FBits; }
    // Subset and superset.
    friend constexpr bool operator<=(TSet a, TSet b) { return (a.FBits & ~b.FBits) == 0; }
    friend constexpr bool operator>=(TSet a, TSet b) { return b <= a; }

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = E;
        using difference_type = std::ptrdiff_t;
        using pointer = const E*;
        using reference = E;
        constexpr iterator() = default;
        constexpr explicit iterator(uint64_t rest) : FRest(rest) {}
        constexpr E operator*() const { return E(std::countr_zero(FRest)); }
        constexpr iterator& operator++() {
            FRest &= FRest - 1;
            return *this;
        }
        constexpr iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend constexpr bool operator==(iterator a, iterator b) { return a.FRest == b.FRest; }

    private:
        uint64_t FRest = 0;
    };
    constexpr iterator begin() const { return iterator(FBits); }
    constexpr iterator end() const { return iterator(0); }

private:
    static constexpr uint64_t Bit(E e) {
        auto v = static_cast<std::underlying_type_t<E>>(e);
        if (v < 0 || v > 63) throw std::out_of_range("TSet: member outside 0..63");
        return uint64_t(1) << v;
    }
    uint64_t FBits = 0;
};

// An object that can copy itself from another (Assign) and take part in streaming.
class TPersistent : public TObject {
public:
    // Copies Source into this object through Source's AssignTo; EConvertError when neither
    // class knows the other.
    virtual void Assign(const TPersistent* Source);
    // The object that owns this one, for naming; none by default.
    virtual TPersistent* GetOwner() const { return nullptr; }
    // The dotted name that designates this object ("Form1.Button1").
    virtual std::string GetNamePath() const { return ClassName(); }
    // Streaming hook: declares properties that are not published (binary blocks, lists) with
    // TFiler::DefineProperty and TFiler::DefineBinaryProperty.
    virtual void DefineProperties(TFiler* Filer);

protected:
    // Copies this object into Dest; the base raises EConvertError.
    virtual void AssignTo(TPersistent* Dest) const;
    [[noreturn]] void AssignError(const TPersistent* Source) const;
};

enum class TOperation { opInsert, opRemove };

enum class TComponentStateFlag {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag>;

// A component: owned by its owner, which deletes it (newest first); named uniquely among its
// owner's components; told of other components' removal through Notification.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // An identifier (letters, digits, underscores, not starting with a digit) or empty; unique
    // among the owner's components regardless of case. EComponentError otherwise.
    void SetName(const std::string& NewName);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    TComponentState ComponentState() const { return FComponentState; }

    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int Index) const;
    // Position in the owner's list; -1 without owner.
    int ComponentIndex() const;
    // The owned component of that name, compared regardless of case; none for an empty name.
    TComponent* FindComponent(std::string_view AName) const;

    // Takes AComponent over from its current owner.
    void InsertComponent(TComponent* AComponent);
    // Gives AComponent up; it then has no owner.
    void RemoveComponent(TComponent* AComponent);
    // Deletes every owned component, newest first; each is taken out of the list (and has no
    // owner) before its destruction begins.
    void DestroyComponents();

    // Links this component and AComponent both ways: each is told (Notification opRemove)
    // when the other is destroyed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Sets or clears csDesigning, by default also on every owned component.
    void SetDesigning(bool Value, bool SetChildren = true);

    // Streaming: the components written inside this one. The default lists, for the root, the
    // owned components that have no parent component.
    virtual void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root);
    // Streaming: the owner of components read inside this one; none means the root.
    virtual TComponent* GetChildOwner() { return nullptr; }
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* /*Value*/) {}

    TPersistent* GetOwner() const override { return FOwner; }
    std::string GetNamePath() const override { return FName; }

    // The shared flag a TComponentRef watches; reset when this component is destroyed.
    std::shared_ptr<TComponent*> WeakAnchor();

protected:
    // Called once the component and everything read with it has been read from a stream.
    virtual void Loaded();
    // Told of components inserted into or removed from the owner, and of the destruction of
    // FreeNotification partners. The base passes it on to every owned component.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Raises EComponentError when NewName would duplicate an owned component's name.
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) const;
    // Marks this component and everything it owns as being destroyed.
    void Destroying();

    void SetComponentState(TComponentState Value) { FComponentState = Value; }

private:
    void NotifyFreePartners();
    friend class TReader;
    friend class TWriter;
    TComponent* FOwner = nullptr;
    std::string FName;
    int FTag = 0;
    TComponentState FComponentState;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::shared_ptr<TComponent*> FWeakAnchor;
};

// A reference to a component that reads as null once the component is destroyed.
template <class T> class TComponentRef {
public:
    TComponentRef() = default;
    TComponentRef(T* Target) { Set(Target); }
    TComponentRef& operator=(T* Target) {
        Set(Target);
        return *this;
    }
    T* Get() const { return (FAnchor && *FAnchor) ? FTarget : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    void Set(T* Target) {
        FTarget = Target;
        FAnchor = Target ? static_cast<TComponent*>(Target)->WeakAnchor() : nullptr;
    }
    T* FTarget = nullptr;
    std::shared_ptr<TComponent*> FAnchor;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// A list of strings, each with an associated object (not owned). Abstract storage; the text
// forms, name=value access and searching are built on it.
class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;
    virtual std::string Strings(int Index) const = 0;
    virtual void SetStrings(int Index, const std::string& S);
    virtual TObject* Objects(int Index) const = 0;
    virtual void SetObjects(int Index, TObject* AObject) = 0;

    virtual int Add(const std::string& S);
    int AddObject(const std::string& S, TObject* AObject);
    void AddStrings(const TStrings& Strings);
    virtual void Insert(int Index, const std::string& S) = 0;
    void InsertObject(int Index, const std::string& S, TObject* AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int Index1, int Index2);
    // Moves the string (with its object) from CurIndex to NewIndex.
    virtual void Move(int CurIndex, int NewIndex);
    virtual int IndexOf(const std::string& S) const;
    int IndexOfName(const std::string& Name) const;
    int IndexOfObject(const TObject* AObject) const;
    bool Equals(const TStrings& Strings) const;

    // Changes inside BeginUpdate/EndUpdate are announced once, at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Every string followed by LineBreak; setting splits at CR, LF or CR LF.
    std::string Text() const;
    void SetText(std::string_view Value);
    std::string LineBreak() const { return FLineBreak; }
    void SetLineBreak(std::string Value) { FLineBreak = std::move(Value); }

    // Strings joined by Delimiter; a string that is empty-only, or holds the quote character,
    // the delimiter or (unless StrictDelimiter) a blank or control character, is quoted.
    std::string DelimitedText() const;
    // Splits at Delimiter; quoted parts may hold anything (a doubled quote is one quote).
    // Without StrictDelimiter blanks also separate and are trimmed.
    void SetDelimitedText(std::string_view Value);
    // DelimitedText with ',' and '"'.
    std::string CommaText() const;
    void SetCommaText(std::string_view Value);
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char Value) { FDelimiter = Value; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char Value) { FQuoteChar = Value; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char Value) { FNameValueSeparator = Value; }

    // The part before the first name-value separator; empty when there is none.
    std::string Names(int Index) const;
    // The value of the first "Name=value" string, or empty.
    std::string Values(const std::string& Name) const;
    // Sets the value, appending "Name=value" when missing; an empty value deletes the string.
    void SetValues(const std::string& Name, const std::string& Value);
    std::string ValueFromIndex(int Index) const;

    void Assign(const TPersistent* Source) override;
    // Streams the strings as the list property "Strings".
    void DefineProperties(TFiler* Filer) override;

protected:
    // Compares two strings as this list does: the base ignores ASCII case.
    virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
    // Called when the update count leaves or reaches zero.
    virtual void SetUpdateState(bool /*Updating*/) {}
    [[noreturn]] static void IndexError(int Index);

private:
    int FUpdateCount = 0;
    char FDelimiter = ',';
    char FQuoteChar = '"';
    char FNameValueSeparator = '=';
    bool FStrictDelimiter = false;
    std::string FLineBreak = "\n";
};

// The string list: storage, sorting, duplicates handling and change events.
class TStringList : public TStrings {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int Count() const override { return int(FList.size()); }
    std::string Strings(int Index) const override;
    void SetStrings(int Index, const std::string& S) override;
    TObject* Objects(int Index) const override;
    void SetObjects(int Index, TObject* AObject) override;
    int Add(const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    // Refused on a sorted list before anything changes.
    void Move(int CurIndex, int NewIndex) override;
    int IndexOf(const std::string& S) const override;

    // Binary search of a sorted list: true and the first equal string's index, or false and
    // the index where S would go.
    bool Find(const std::string& S, int& Index) const;
    void Sort();
    void CustomSort(const std::function<int(TStringList&, int, int)>& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    int CompareStrings(const std::string& S1, const std::string& S2) const override;
    void SetUpdateState(bool Updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct TItem {
        std::string S;
        TObject* Object = nullptr;
    };
    void InsertItem(int Index, const std::string& S, TObject* AObject);
    std::vector<TItem> FList;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
};

class TCollectionItem;

// The class of a collection's items: how to make one and how to recognise one.
struct TCollectionItemClass {
    const std::type_info* Type = nullptr;
    TCollectionItem* (*Create)(TCollection* Collection) = nullptr;
    bool (*IsInstance)(const TCollectionItem* Item) = nullptr;

    template <class T> static TCollectionItemClass Of();
    std::string Name() const { return Type ? ClassNameOf(*Type) : std::string(); }
};

// An item of a collection; creating one with a collection adds it, deleting it removes it.
class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* Collection);
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollection* Collection() const { return FCollection; }
    // Moves the item into another collection (or none).
    void SetCollection(TCollection* Value);
    // Identity unique within the collection, in order of insertion; never reused.
    int ID() const { return FID; }
    int Index() const;
    // Moves the item to position Value.
    virtual void SetIndex(int Value);
    virtual std::string DisplayName() const { return ClassName(); }
    TPersistent* GetOwner() const override;
    std::string GetNamePath() const override;

protected:
    // Tells the collection of a change: of all items, or of this one.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

// An owned list of items of one class.
class TCollection : public TPersistent {
public:
    TCollection(TPersistent* AOwner, TCollectionItemClass ItemClass);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    // Appends a new item of ItemClass.
    TCollectionItem* Add();
    // Inserts a new item of ItemClass at Index.
    TCollectionItem* Insert(int Index);
    // Deletes the item at Index (Deleting is called first).
    void Delete(int Index);
    void Clear();
    int Count() const { return int(FItems.size()); }
    TCollectionItem* Items(int Index) const;
    // Replaces the item's properties with Value's (Assign).
    void SetItems(int Index, const TCollectionItem* Value);
    TCollectionItem* FindItemID(int ID) const;
    const TCollectionItemClass& ItemClass() const { return FItemClass; }
    TPersistent* Owner() const { return FOwner; }
    TPersistent* GetOwner() const override { return FOwner; }
    std::string GetNamePath() const override;

    // Update is called once the outermost EndUpdate is reached.
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Copies the items of another collection (by Assign, item by item).
    void Assign(const TPersistent* Source) override;

protected:
    // An item was added (already in the list). Items made by Add and Insert are complete by
    // then; an item constructed directly with the collection is announced from its base
    // constructor, before its own constructor has run.
    virtual void Added(TCollectionItem* /*Item*/) {}
    // An item is about to be deleted by Delete.
    virtual void Deleting(TCollectionItem* /*Item*/) {}
    // An item has left the list (deleted, or moved to another collection or to none). Called
    // inside updates too, unlike Update, but not while the collection itself is destroyed.
    virtual void Removed(TCollectionItem* /*Item*/) {}
    // The collection (Item null) or one item changed; called only outside updates.
    virtual void Update(TCollectionItem* /*Item*/) {}
    // Calls Update(nullptr) outside updates.
    void Changed();

private:
    friend class TCollectionItem;
    void CheckItemClass(const TCollectionItem* Item) const;
    void InsertItem(TCollectionItem* Item, bool Check);
    void RemoveItem(TCollectionItem* Item);
    TPersistent* FOwner;
    TCollectionItemClass FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
    bool FDestroying = false;
    bool FDeferAdded = false;
    TCollectionItem* FCreating = nullptr;
};

template <class T> TCollectionItemClass TCollectionItemClass::Of() {
    static_assert(std::is_base_of_v<TCollectionItem, T>);
    return {&typeid(T), [](TCollection* c) -> TCollectionItem* { return new T(c); },
            [](const TCollectionItem* i) { return dynamic_cast<const T*>(i) != nullptr; }};
}

// Whether Name is a valid identifier: an ASCII letter or underscore, then letters, digits
// and underscores.
bool IsValidIdent(std::string_view Name);
// ASCII case-insensitive comparison (<0, 0, >0).
int CompareText(std::string_view A, std::string_view B);
inline bool SameText(std::string_view A, std::string_view B) {
    return CompareText(A, B) == 0;
}

} // namespace vcl
