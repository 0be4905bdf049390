/*
 * Implements the core object model: components, string lists and collections. TComponent keeps an
 * ownership tree and a two-sided free-notification list. Destroying a component marks its subtree,
 * tells its partners, deletes its owned components last-first, and then leaves its owner, whose
 * Notification passes the removal down to every owned component. TStrings builds its editing and
 * its text and delimited-text conversions on a few virtual primitives, and brackets multi-step
 * edits with BeginUpdate and EndUpdate. TStringList stores the items, keeps them in order while
 * Sorted, and raises OnChanging and OnChange once per outermost update. TCollection owns items
 * that insert themselves from their constructor, gives each an ID, and calls Update after changes
 * unless an update or its own destruction is under way.
 */
#include "platform/vcl/Classes.h"

#include "platform/vcl/ClassesTesting.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <map>
#include <typeindex>

namespace vcl {

// Returns the demangled class name without its namespaces, or the raw type name when demangling
// fails. The result is cached per type, so each type is demangled once.
std::string ClassNameOf(const std::type_info& type) {
    // Demangling is slow; the names are asked for often while streaming.
    static std::map<std::type_index, std::string> cache;
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    int status = 0;
    // The demangler allocates the buffer with malloc, which is why it is released with std::free
    // below, after its text has been copied into full.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    // Drop namespaces, but not a "::" inside template arguments.
    size_t depth = 0, start = 0;
    // Example: for "a::b::C<x::Y>", start ends after the last top-level "::", giving "C<x::Y>".
    // The "::" inside the angle brackets is skipped because depth is 1 there.
    for (size_t i = 0; i < full.size(); ++i) {
        char c = full[i];
        if (c == '<' || c == '(')
            ++depth;
        else if ((c == '>' || c == ')') && depth > 0)
            --depth;
        else if (c == ':' && depth == 0 && i + 1 < full.size() && full[i + 1] == ':') {
            start = i + 2;
            // Skips the second ':' so that the pair is not seen again as a new "::".
            ++i;
        }
    }
    // emplace returns the stored copy, so the reference returned stays valid inside the static
    // cache.
    return cache.emplace(type, full.substr(start)).first->second;
}

// ASCII letters and underscore may start the name, and digits may follow. An empty name is never
// valid.
bool IsValidIdent(std::string_view Name) {
    if (Name.empty()) return false;
    auto alpha = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!alpha(Name[0])) return false;
    return std::all_of(Name.begin(), Name.end(),
                       [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// Case-insensitive for ASCII only: lower-case letters are folded to upper case and other bytes
// compare as they are. The result is the difference of the first unequal folded bytes (for example
// "abc" against "ABD" gives 'C' - 'D' = -1), so callers should test only the sign.
int CompareText(std::string_view A, std::string_view B) {
    size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : int(c); };
        int d = fold(A[i]) - fold(B[i]);
        if (d != 0) return d;
    }
    // When one string is a prefix of the other, the shorter one sorts first: "ab" against "abc"
    // gives -1.
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

// --- TPersistent ----------------------------------------------------------------------------

void TPersistent::Assign(const TPersistent* Source) {
    // AssignError throws, so a null Source never reaches the dereference on the next line.
    if (!Source) AssignError(nullptr);
    // Double dispatch: the source gets the chance to copy itself into this object. The base
    // AssignTo refuses, so it reports that nothing could convert the value.
    Source->AssignTo(this);
}

// Derived classes that know how to copy themselves into other types override this. The base always
// throws, naming this object as the source.
void TPersistent::AssignTo(TPersistent* Dest) const {
    Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const {
    std::string from = Source ? Source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler*) {}

// --- TComponent -----------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
    // Joining the owner here makes the owner responsible for deleting this component and sends it
    // an opInsert notification.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Holders of WeakAnchor see null from this point on, before any other teardown runs.
    if (FWeakAnchor) *FWeakAnchor = nullptr;
    // Marks this component and all owned components csDestroying before anyone is notified, so
    // notification handlers can recognise a component that is going away.
    Destroying();
    NotifyFreePartners();
    DestroyComponents();
    // The owner's opRemove notification reaches all of the owner's other components, including
    // partners that NotifyFreePartners skipped because they share this owner.
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::NotifyFreePartners() {
    // Partners that share our owner hear of our removal from the owner; the others are told
    // here. Either way the link is undone on both sides first, so a partner's Notification
    // that does not call the base cannot loop.
    while (!FFreeNotifies.empty()) {
        // Popping first and erasing this object from the partner's list means a partner can be
        // notified only once, even if its handler touches the lists again.
        TComponent* partner = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& theirs = partner->FFreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        if (!(FOwner && partner->FOwner == FOwner))
            partner->Notification(this, TOperation::opRemove);
    }
}

// The shared cell is created on first use and holds this pointer. The destructor sets it to null,
// so every copy of the shared_ptr then reads null.
std::shared_ptr<TComponent*> TComponent::WeakAnchor() {
    if (!FWeakAnchor) FWeakAnchor = std::make_shared<TComponent*>(this);
    return FWeakAnchor;
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FComponents[size_t(Index)];
}

// Position in the owner's component list, or -1 when the component has no owner.
int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

// Searches only directly owned components, matching with SameText, and returns the first match. An
// empty name never matches, because unnamed components all share the empty name.
TComponent* TComponent::FindComponent(std::string_view AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, AName)) return c;
    return nullptr;
}

// An empty name is allowed and leaves the component unnamed. The name is checked against its
// siblings through the owner; a component without an owner checks against its own components
// instead.
void TComponent::SetName(const std::string& NewName) {
    if (NewName == FName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError("'" + NewName + "' is not a valid component name");
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    // Assigned only after validation, so a refused name leaves the old name in place.
    FName = NewName;
}

void TComponent::ValidateRename(TComponent*, const std::string& CurName,
                                const std::string& NewName) const {
    // A new name equal under SameText to the current one is always accepted, so the component
    // cannot clash with itself when only the case changes.
    if (!SameText(CurName, NewName) && !NewName.empty() && FindComponent(NewName))
        throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // Re-inserting a component this object already owns does nothing and sends no notification.
    if (!AComponent || AComponent->FOwner == this) return;
    // Walks this object's owner chain: if AComponent is this object or one of its owners, taking
    // it would create an ownership cycle.
    for (TComponent* o = this; o; o = o->FOwner)
        if (o == AComponent) throw EComponentError("A component cannot own itself");
    // Passing an empty current name means any existing child with AComponent's name is a clash.
    ValidateRename(AComponent, "", AComponent->FName);
    // The previous owner releases the component first and receives opRemove for it, so each
    // component has one owner at a time.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    // A component inserted under a designing owner becomes designing too, together with its own
    // components.
    if (FComponentState.Contains(TComponentStateFlag::csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    // Removing a component that this object does not own does nothing and sends no notification.
    if (it == FComponents.end()) return;
    FComponents.erase(it);
    // FOwner is cleared before the notification, so handlers already see the component as unowned.
    AComponent->FOwner = nullptr;
    Notification(AComponent, TOperation::opRemove);
}

void TComponent::DestroyComponents() {
    // Each leaves the list, and everyone concerned is told, before its destruction begins: no
    // list ever holds a half-destroyed component.
    while (!FComponents.empty()) {
        // Takes the last component first, so each RemoveComponent finds its item at the end of the
        // list.
        TComponent* last = FComponents.back();
        last->Destroying();
        last->NotifyFreePartners();
        RemoveComponent(last);
        delete last;
    }
}

void TComponent::Destroying() {
    // The flag guard makes repeated calls, such as the destructor calling again after
    // DestroyComponents, cost nothing; the recursion marks the whole subtree.
    if (FComponentState.Contains(TComponentStateFlag::csDestroying)) return;
    FComponentState.Include(TComponentStateFlag::csDestroying);
    for (TComponent* c : FComponents)
        c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
    // Null and self are ignored. The link is recorded on both sides without duplicates, so either
    // component's destruction can tell the other.
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    auto& theirs = AComponent->FFreeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
    FComponentState.Include(TComponentStateFlag::csFreeNotification);
    AComponent->FComponentState.Include(TComponentStateFlag::csFreeNotification);
}

// Undoes the link on both sides. Removing a partner that is not linked does nothing.
void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                        FFreeNotifies.end());
    auto& theirs = AComponent->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value)
        FComponentState.Include(TComponentStateFlag::csDesigning);
    else
        FComponentState.Exclude(TComponentStateFlag::csDesigning);
    if (SetChildren)
        for (TComponent* c : FComponents)
            c->SetDesigning(Value, true);
}

// Reports only when asked for this object as root, and only components without a parent, because
// parented components are reported by their parent.
void TComponent::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    if (Root != this) return;
    for (size_t i = 0; i < FComponents.size(); ++i)
        if (!FComponents[i]->HasParent()) Proc(FComponents[i]);
}

// Ends the loading state, so code that checks csLoading (such as SetClientAction) stops treating
// values as still being streamed in.
void TComponent::Loaded() {
    FComponentState.Exclude(TComponentStateFlag::csLoading);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // A removed component is dropped from this object's partner list, so it is never told again
    // when this object is destroyed.
    if (Operation == TOperation::opRemove && AComponent)
        FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                            FFreeNotifies.end());
    // A handler may remove components; walk down and re-check the bound.
    for (int i = ComponentCount() - 1; i >= 0; --i)
        if (i < ComponentCount()) FComponents[size_t(i)]->Notification(AComponent, Operation);
}

// --- TStrings -------------------------------------------------------------------------------

void TStrings::IndexError(int Index) {
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Replaces the string but keeps its object, by deleting the item and reinserting it at the same
// index. The update bracket makes this one change, and the bracket is closed again if either step
// throws.
void TStrings::SetStrings(int Index, const std::string& S) {
    TObject* obj = Objects(Index);
    BeginUpdate();
    try {
        Delete(Index);
        InsertObject(Index, S, obj);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::Add(const std::string& S) {
    int index = Count();
    // Appends at Count. Derived classes that override Add may return a different index.
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
    int index = Add(S);
    // With a sorted TStringList that ignores duplicates, Add returns the index of the string
    // already there, so the object is attached to that existing string.
    if (index >= 0) SetObjects(index, AObject);
    return index;
}

// Copies strings together with their objects. The update bracket makes the whole batch one change,
// and the catch keeps the update count balanced when an add throws.
void TStrings::AddStrings(const TStrings& Strings) {
    BeginUpdate();
    try {
        for (int i = 0; i < Strings.Count(); ++i)
            AddObject(Strings.Strings(i), Strings.Objects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
    Insert(Index, S);
    SetObjects(Index, AObject);
}

// Swaps two items through the public setters, so it works for any TStrings that implements them.
void TStrings::Exchange(int Index1, int Index2) {
    BeginUpdate();
    try {
        std::string s = Strings(Index1);
        TObject* o = Objects(Index1);
        SetStrings(Index1, Strings(Index2));
        SetObjects(Index1, Objects(Index2));
        SetStrings(Index2, s);
        SetObjects(Index2, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    // Only NewIndex is checked here; CurIndex is checked by Strings() on the next access. Example:
    // Move(0, 2) on [a, b, c] deletes a, giving [b, c], then inserts at 2, giving [b, c, a].
    if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
    BeginUpdate();
    try {
        std::string s = Strings(CurIndex);
        TObject* o = Objects(CurIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, s, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Uses CompareStrings, so the base match ignores case and a derived list can choose its own rule.
// Returns the first match, or -1.
int TStrings::IndexOf(const std::string& S) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Strings(i), S) == 0) return i;
    return -1;
}

// Compares the part before the first separator: "Width=10" matches the name "Width". Lines without
// a separator never match.
int TStrings::IndexOfName(const std::string& Name) const {
    for (int i = 0; i < Count(); ++i) {
        std::string s = Strings(i);
        size_t p = s.find(FNameValueSeparator);
        if (p != std::string::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
    for (int i = 0; i < Count(); ++i)
        if (Objects(i) == AObject) return i;
    return -1;
}

// Compares exactly, with case, unlike IndexOf, and ignores the objects.
bool TStrings::Equals(const TStrings& Strings) const {
    if (Count() != Strings.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (this->Strings(i) != Strings.Strings(i)) return false;
    return true;
}

void TStrings::BeginUpdate() {
    // SetUpdateState runs only when the outermost update starts and when it ends, so nested
    // brackets produce one pair of calls.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // An EndUpdate with no matching BeginUpdate is ignored, so the count never goes negative.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

// Every line, the last included, is followed by FLineBreak: ["a", "b"] with "\n" gives "a\nb\n",
// and an empty list gives "".
std::string TStrings::Text() const {
    std::string result;
    for (int i = 0; i < Count(); ++i)
        result += Strings(i) + FLineBreak;
    return result;
}

// Accepts CR, LF or CRLF as line ends. Example: "a\r\nb\n" gives ["a", "b"], because a final break
// adds no empty line, while "\n\n" gives ["", ""].
void TStrings::SetText(std::string_view Value) {
    BeginUpdate();
    try {
        Clear();
        size_t i = 0;
        while (i < Value.size()) {
            size_t start = i;
            while (i < Value.size() && Value[i] != '\r' && Value[i] != '\n')
                ++i;
            Add(std::string(Value.substr(start, i - start)));
            if (i < Value.size() && Value[i] == '\r') ++i;
            if (i < Value.size() && Value[i] == '\n') ++i;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::DelimitedText() const {
    // A single empty string is written as two quote characters, so that reading it back gives one
    // empty string rather than an empty list.
    if (Count() == 1 && Strings(0).empty()) return std::string(2, FQuoteChar);
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        std::string s = Strings(i);
        // A string is quoted when it contains the quote character or the delimiter, or, unless the
        // delimiter is strict, any character up to space. Example with ',' and '"': [a, "b c"]
        // gives a,"b c".
        bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return c == FQuoteChar || c == FDelimiter ||
                   (!FStrictDelimiter && static_cast<unsigned char>(c) <= ' ');
        });
        if (quote) {
            std::string q(1, FQuoteChar);
            for (char c : s) {
                q += c;
                // Quote characters inside the string are doubled: say "hi" becomes "say ""hi""".
                if (c == FQuoteChar) q += c;
            }
            q += FQuoteChar;
            s = q;
        }
        if (i > 0) result += FDelimiter;
        result += s;
    }
    return result;
}

// Parses the format DelimitedText writes. Without a strict delimiter, blanks around items are
// skipped and a blank also ends an unquoted item, so "a b" gives ["a", "b"]. Example: "a,,b" gives
// ["a", "", "b"] and "a," gives ["a", ""].
void TStrings::SetDelimitedText(std::string_view Value) {
    auto blank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
    BeginUpdate();
    try {
        Clear();
        size_t p = 0, n = Value.size();
        if (!FStrictDelimiter)
            while (p < n && blank(Value[p]))
                ++p;
        while (p < n) {
            std::string s;
            // Inside quotes, the delimiter and blanks are kept, and a doubled quote stands for one
            // quote; an unterminated quote takes the rest of the input.
            if (Value[p] == FQuoteChar) {
                ++p;
                while (p < n) {
                    if (Value[p] == FQuoteChar) {
                        if (p + 1 < n && Value[p + 1] == FQuoteChar) {
                            s += FQuoteChar;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    s += Value[p++];
                }
            } else {
                size_t start = p;
                while (p < n && Value[p] != FDelimiter &&
                       (FStrictDelimiter || static_cast<unsigned char>(Value[p]) > ' '))
                    ++p;
                s.assign(Value.substr(start, p - start));
            }
            Add(s);
            if (!FStrictDelimiter)
                while (p < n && blank(Value[p]))
                    ++p;
            if (p < n && Value[p] == FDelimiter) {
                // A delimiter at the very end stands for a last, empty string.
                if (p + 1 == n) Add("");
                ++p;
                if (!FStrictDelimiter)
                    while (p < n && blank(Value[p]))
                        ++p;
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::CommaText() const {
    // The const method has to change the delimiter fields temporarily, because DelimitedText reads
    // them. The caller's settings are restored before returning.
    auto* self = const_cast<TStrings*>(this);
    char d = FDelimiter, q = FQuoteChar;
    self->FDelimiter = ',';
    self->FQuoteChar = '"';
    std::string result = DelimitedText();
    self->FDelimiter = d;
    self->FQuoteChar = q;
    return result;
}

// Parses with ',' and '"' and then restores the caller's delimiter and quote character, on the
// exception path as well.
void TStrings::SetCommaText(std::string_view Value) {
    char d = FDelimiter, q = FQuoteChar;
    FDelimiter = ',';
    FQuoteChar = '"';
    try {
        SetDelimitedText(Value);
    } catch (...) {
        FDelimiter = d;
        FQuoteChar = q;
        throw;
    }
    FDelimiter = d;
    FQuoteChar = q;
}

// Text before the first separator, or "" when there is none: "a=b=c" gives "a".
std::string TStrings::Names(int Index) const {
    std::string s = Strings(Index);
    size_t p = s.find(FNameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::Values(const std::string& Name) const {
    int i = IndexOfName(Name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// An empty Value deletes the entry, so an entry with an empty value is never kept. Otherwise an
// existing entry is replaced in place and a new one is appended. Example: SetValues("W", "5") on
// ["W=3"] gives ["W=5"].
void TStrings::SetValues(const std::string& Name, const std::string& Value) {
    int i = IndexOfName(Name);
    if (!Value.empty()) {
        std::string s = Name + FNameValueSeparator + Value;
        if (i < 0)
            Add(s);
        else
            SetStrings(i, s);
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TStrings::ValueFromIndex(int Index) const {
    std::string s = Strings(Index);
    size_t p = s.find(FNameValueSeparator);
    // Everything after the first separator: "a=b=c" gives "b=c".
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::Assign(const TPersistent* Source) {
    // Copies the separators and line break as well as the items, so the copy writes and parses
    // text the way the source does. Assigning a list to itself returns at once, before Clear could
    // empty it.
    if (auto* src = dynamic_cast<const TStrings*>(Source)) {
        if (src == this) return;
        BeginUpdate();
        try {
            Clear();
            FDelimiter = src->FDelimiter;
            FQuoteChar = src->FQuoteChar;
            FNameValueSeparator = src->FNameValueSeparator;
            FStrictDelimiter = src->FStrictDelimiter;
            FLineBreak = src->FLineBreak;
            AddStrings(*src);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    // Any other source goes to the base, which lets the source try AssignTo and otherwise throws.
    TPersistent::Assign(Source);
}

void TStrings::DefineProperties(TFiler* Filer) {
    // Written when the strings differ from those a new object of the class starts with.
    bool hasData = Count() > 0;
    // Against an ancestor, the list is stored only when it differs from the ancestor's strings;
    // without one, only when it is not empty.
    if (auto* ancestor = dynamic_cast<const TStrings*>(Filer->Ancestor()))
        hasData = !Equals(*ancestor);
    Filer->DefineProperty(
        "Strings",
        [this](TReader& Reader) {
            Reader.ReadListBegin();
            BeginUpdate();
            try {
                Clear();
                while (!Reader.EndOfList())
                    Add(Reader.ReadString());
            } catch (...) {
                EndUpdate();
                throw;
            }
            EndUpdate();
            Reader.ReadListEnd();
        },
        [this](TWriter& Writer) {
            Writer.WriteListBegin();
            for (int i = 0; i < Count(); ++i)
                Writer.WriteString(Strings(i));
            Writer.WriteListEnd();
        },
        hasData);
}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
    return CompareText(S1, S2);
}

// --- TStringList ----------------------------------------------------------------------------

std::string TStringList::Strings(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FList[size_t(Index)].S;
}

void TStringList::SetStrings(int Index, const std::string& S) {
    // A sorted list rejects direct replacement, because the new string could break the order.
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
    if (Index < 0 || Index >= Count()) IndexError(Index);
    Changing();
    FList[size_t(Index)].S = S;
    Changed();
}

TObject* TStringList::Objects(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FList[size_t(Index)].Object;
}

void TStringList::SetObjects(int Index, TObject* AObject) {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    Changing();
    FList[size_t(Index)].Object = AObject;
    Changed();
}

int TStringList::Add(const std::string& S) {
    int index = Count();
    if (FSorted) {
        // Find leaves index at the sorted position of S even when S is not present, so a new
        // string is inserted in order.
        if (Find(S, index)) {
            switch (FDuplicates) {
            case TDuplicates::dupIgnore:
                return index;
            case TDuplicates::dupError:
                throw EStringListError("String list does not allow duplicates");
            case TDuplicates::dupAccept:
                // After the equal strings, so that equal strings keep their order.
                while (index < Count() && CompareStrings(FList[size_t(index)].S, S) == 0)
                    ++index;
                break;
            }
        }
    }
    InsertItem(index, S, nullptr);
    return index;
}

void TStringList::Insert(int Index, const std::string& S) {
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count()) IndexError(Index);
    InsertItem(Index, S, nullptr);
}

// Performs no checks; callers validate the index and the sorted state first.
void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
    Changing();
    FList.insert(FList.begin() + Index, TItem{S, AObject});
    Changed();
}

void TStringList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    Changing();
    FList.erase(FList.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list sends no change notifications.
    if (FList.empty()) return;
    Changing();
    FList.clear();
    Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
    if (Index1 < 0 || Index1 >= Count()) IndexError(Index1);
    if (Index2 < 0 || Index2 >= Count()) IndexError(Index2);
    Changing();
    std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
    if (CurIndex < 0 || CurIndex >= Count()) IndexError(CurIndex);
    if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
    Changing();
    // The item is removed and then inserted at NewIndex in the shortened list, so it ends up
    // exactly at NewIndex.
    TItem item = std::move(FList[size_t(CurIndex)]);
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, std::move(item));
    Changed();
}

int TStringList::IndexOf(const std::string& S) const {
    // A sorted list is searched by binary search under the same CompareStrings order that Find
    // uses.
    if (!FSorted) return TStrings::IndexOf(S);
    int index = 0;
    return Find(S, index) ? index : -1;
}

bool TStringList::Find(const std::string& S, int& Index) const {
    // Requires FList to be in CompareStrings order. Index receives the first position not less
    // than S: in [a, c], "b" gives Index 1 and false.
    auto it = std::lower_bound(
        FList.begin(), FList.end(), S,
        [&](const TItem& item, const std::string& s) { return CompareStrings(item.S, s) < 0; });
    Index = int(it - FList.begin());
    return it != FList.end() && CompareStrings(it->S, S) == 0;
}

void TStringList::Sort() {
    CustomSort([](TStringList& list, int a, int b) {
        return list.CompareStrings(list.FList[size_t(a)].S, list.FList[size_t(b)].S);
    });
}

void TStringList::CustomSort(const std::function<int(TStringList&, int, int)>& Compare) {
    if (Count() < 2) return;
    Changing();
    // Sort positions, then permute: the comparison takes indices into the current list.
    std::vector<int> order(FList.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return Compare(*this, a, b) < 0; });
    std::vector<TItem> sorted;
    sorted.reserve(FList.size());
    for (int i : order)
        sorted.push_back(std::move(FList[size_t(i)]));
    FList = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    // Sorts before the flag is set; turning Sorted off keeps the current order.
    if (Value) Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value) return;
    FCaseSensitive = Value;
    // The order depends on case sensitivity, so a sorted list must be sorted again.
    if (FSorted) Sort();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
    // Compares bytes with case and reduces the result to -1, 0 or 1.
    if (FCaseSensitive) return S1.compare(S2) < 0 ? -1 : (S1 == S2 ? 0 : 1);
    return CompareText(S1, S2);
}

// Called from BeginUpdate before the count rises and from EndUpdate after it falls back to zero,
// so Changing and Changed fire with no update pending: one OnChanging and one OnChange per
// outermost bracket.
void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

void TStringList::Changed() {
    // Suppressed while an update is pending; EndUpdate sends the single notification.
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// --- TCollectionItem ------------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) {
    // The item's class cannot be checked yet: only its base part exists.
    if (Collection) Collection->InsertItem(this, false);
}

// Leaving the collection here means deleting an item is enough to remove it.
TCollectionItem::~TCollectionItem() {
    if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (FCollection == Value) return;
    // Checked before leaving the old collection, so a refused move changes nothing.
    if (Value) Value->CheckItemClass(this);
    if (FCollection) FCollection->RemoveItem(this);
    // Check is false because CheckItemClass already ran above.
    if (Value) Value->InsertItem(this, false);
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    auto& items = FCollection->FItems;
    // Returns -1 when the item has no collection.
    return int(std::find(items.begin(), items.end(), this) - items.begin());
}

// An item outside any collection, or a move to its current index, does nothing. The target must be
// an existing index: in [A, B, C], SetIndex(0) on C gives [C, A, B].
void TCollectionItem::SetIndex(int Value) {
    int cur = Index();
    if (cur < 0 || Value == cur) return;
    auto& items = FCollection->FItems;
    if (Value < 0 || Value >= int(items.size()))
        throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
    items.erase(items.begin() + cur);
    items.insert(items.begin() + Value, this);
    // Changed(true) updates the whole collection, because the positions of other items change too.
    Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const {
    return FCollection;
}

std::string TCollectionItem::GetNamePath() const {
    if (!FCollection) return ClassName();
    // Example: "Form1.Columns.TMyCollection[2]" style paths, built from the collection's path and
    // this item's index.
    return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool AllItems) {
    // A null item tells Update that every item may have changed. Nothing happens while the
    // collection is inside an update.
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

// --- TCollection ----------------------------------------------------------------------------

TCollection::TCollection(TPersistent* AOwner, TCollectionItemClass ItemClass)
    : FOwner(AOwner), FItemClass(ItemClass) {
    // Add creates items through this factory, so a collection without one is refused at
    // construction.
    if (!FItemClass.Create) throw EListError("A collection needs an item class");
}

TCollection::~TCollection() {
    // No Update while going away.
    FDestroying = true;
    // With the count held at 1, item destructors cannot trigger Update, and RemoveItem also skips
    // Removed.
    FUpdateCount = 1;
    while (!FItems.empty())
        delete FItems.back();
}

TCollectionItem* TCollection::Add() {
    // The item inserts itself from its base constructor; Added waits until it is complete.
    TCollectionItem* saved = FCreating;
    FCreating = nullptr;
    // The first InsertItem made during Create takes this flag and records its item in FCreating
    // instead of calling Added, because only the base part of the item exists at that point.
    FDeferAdded = true;
    TCollectionItem* item = nullptr;
    try {
        item = FItemClass.Create(this);
    } catch (...) {
        FDeferAdded = false;
        FCreating = saved;
        throw;
    }
    // Added and Changed run only for an item that inserted itself through the deferral, now that
    // it is fully constructed.
    bool deferred = FCreating == item;
    FDeferAdded = false;
    FCreating = saved;
    if (deferred) {
        Added(item);
        Changed();
    }
    return item;
}

TCollectionItem* TCollection::Insert(int Index) {
    // Checked against the count before the add, so Index may equal Count. The item is appended and
    // then moved into place.
    if (Index < 0 || Index > Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    TCollectionItem* item = Add();
    item->SetIndex(Index);
    return item;
}

void TCollection::Delete(int Index) {
    TCollectionItem* item = Items(Index);
    // Deleting runs while the item is still complete and in the list; its destructor then removes
    // it.
    Deleting(item);
    delete item;
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    // Deleting inside an update bracket makes EndUpdate send one Update for the whole clear.
    BeginUpdate();
    try {
        // Each item's destructor removes it from FItems, which is what ends the loop; the last
        // item goes first.
        while (!FItems.empty())
            delete FItems.back();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems[size_t(Index)];
}

void TCollection::SetItems(int Index, const TCollectionItem* Value) {
    Items(Index)->Assign(Value);
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    // IDs come from FNextID, which only increases, so an ID names at most one item. The search is
    // linear.
    for (TCollectionItem* item : FItems)
        if (item->FID == ID) return item;
    return nullptr;
}

std::string TCollection::GetNamePath() const {
    if (FOwner) return FOwner->GetNamePath() + "." + ClassName();
    return ClassName();
}

void TCollection::BeginUpdate() {
    ++FUpdateCount;
}

void TCollection::EndUpdate() {
    // Calls Changed even when the count was already zero, so a single EndUpdate still forces an
    // Update.
    if (FUpdateCount > 0) --FUpdateCount;
    Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Assign(const TPersistent* Source) {
    if (auto* src = dynamic_cast<const TCollection*>(Source)) {
        if (src == this) return;
        BeginUpdate();
        try {
            // Each source item is copied by a new item's own Assign; an item class that cannot
            // copy will throw.
            Clear();
            for (TCollectionItem* item : src->FItems)
                Add()->Assign(item);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TCollection::CheckItemClass(const TCollectionItem* Item) const {
    // Without an IsInstance test, any item class is accepted.
    if (FItemClass.IsInstance && !FItemClass.IsInstance(Item))
        throw EListError("Invalid class: " + Item->ClassName() + " is not a " + FItemClass.Name());
}

void TCollection::InsertItem(TCollectionItem* Item, bool Check) {
    if (Check) CheckItemClass(Item);
    FItems.push_back(Item);
    Item->FCollection = this;
    // The ID is given on insertion, so an item that moves to another collection gets a new ID
    // there.
    Item->FID = FNextID++;
    // Consumed by the first insert only, so an insertion made later during the same Create is
    // announced at once.
    if (FDeferAdded) {
        FDeferAdded = false;
        FCreating = Item;
        return;
    }
    Added(Item);
    Changed();
}

namespace {
std::atomic<uint64_t> gCollectionRemoveSteps{0};
} // namespace

uint64_t testing::CollectionRemoveSteps() {
    return gCollectionRemoveSteps.load(std::memory_order_relaxed);
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    // Searched from the back: teardown and Clear delete the last item first, so each removal
    // finds its item at once and releasing n items costs n steps, not n * n / 2.
    auto rit = std::find(FItems.rbegin(), FItems.rend(), Item);
    // Counts the positions searched, plus one when the item is found. Example: with five items,
    // removing the last counts 1 and removing the first counts 5.
    gCollectionRemoveSteps.fetch_add(uint64_t(rit - FItems.rbegin()) + (rit != FItems.rend()),
                                     std::memory_order_relaxed);
    // An item that is not in the list is left untouched.
    if (rit == FItems.rend()) return;
    // std::next(rit).base() is the forward iterator to the found item.
    FItems.erase(std::next(rit).base());
    Item->FCollection = nullptr;
    // Removed and Changed are skipped while the collection is being destroyed, because hooks
    // should not run on a collection that is going away.
    if (!FDestroying) Removed(Item);
    if (!FDestroying) Changed();
}

} // namespace vcl
