// Component streaming: the registry of classes and their published properties, the reader and
// writer of the binary form (signature "TPF0"), and the text form ("object Name: TClass ...").
#pragma once

#include "platform/gfx/Color32.h"
#include "platform/vcl/Classes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

namespace vcl {

// Any streaming failure. Where() is the byte offset in the binary form or the line of the
// text form; Reason() is the message without it.
class EFilerError : public std::runtime_error {
public:
    static constexpr size_t npos = size_t(-1);
    EFilerError(const std::string& Reason, const std::string& Where, size_t Offset = npos)
        : std::runtime_error(Where.empty() ? Reason : Reason + " (" + Where + ")"), FReason(Reason),
          FWhere(Where), FOffset(Offset) {}
    const std::string& Reason() const { return FReason; }
    const std::string& Where() const { return FWhere; }
    // The byte offset in the binary form, or npos.
    size_t Offset() const { return FOffset; }

private:
    std::string FReason, FWhere;
    size_t FOffset;
};
// Bad or truncated input while reading.
class EReadError : public EFilerError {
public:
    using EFilerError::EFilerError;
};
// A class name the registry does not know, or one the reader is not allowed to create.
class EClassNotFound : public EReadError {
public:
    using EReadError::EReadError;
};
// Malformed text form.
class EParserError : public EReadError {
public:
    using EReadError::EReadError;
};
// An object that cannot be written.
class EWriteError : public EFilerError {
public:
    using EFilerError::EFilerError;
};

// Value tags of the binary form, with the platform's byte values.
enum class TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// Object header flags: bit values as stored in the low nibble of the $F0 prefix byte.
enum class TFilerFlag { ffInherited = 0, ffChildPos = 1, ffInline = 2 };
using TFilerFlags = TSet<TFilerFlag>;

// How deep objects, collections and lists may nest in a stream.
inline constexpr int kMaxStreamNesting = 64;

class TClassInfo;

// An object the registry knows: a pointer to an instance of Class's own C++ type.
struct TStreamObject {
    void* Ptr = nullptr;
    const TClassInfo* Class = nullptr;
};

enum class TPropKind {
    pkInteger,
    pkBoolean,
    pkEnumeration,
    pkSet,
    pkString,
    pkFloat,
    pkColor,
    pkObject,
    pkCollection,
    pkComponent
};

// One published property. Accessors take a pointer to the declaring class's C++ type.
struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::pkInteger;
    // Enumeration and set members, by ordinal.
    std::vector<std::string> Spellings;
    // Ordinal kinds (integer, boolean, enumeration, set bits, colour); no default means the
    // value is always written.
    std::optional<int64_t> OrdDefault;
    std::string StrDefault;
    double FloatDefault = 0;
    std::function<int64_t(void*)> GetOrd;
    std::function<void(void*, int64_t)> SetOrd;
    std::function<std::string(void*)> GetStr;
    std::function<void(void*, const std::string&)> SetStr;
    std::function<double(void*)> GetFloat;
    std::function<void(void*, double)> SetFloat;
    std::function<TStreamObject(void*)> GetObject;
    std::function<TCollection*(void*)> GetCollection;
    // Component references: the target, and whether a component may be one.
    std::function<TComponent*(void*)> GetComponent;
    std::function<void(void*, TComponent*)> SetComponent;
    std::function<bool(TComponent*)> AcceptsComponent;
    // The "stored" rule; empty means stored.
    std::function<bool(void*)> Stored;
};

// A registered class: its name, its registered base, how to create it (components only), its
// published properties and, for classes that are not TPersistent, its DefineProperties hook.
class TClassInfo {
public:
    const std::string& Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    bool CanCreate() const { return bool(FCreate); }
    bool InheritsFrom(const TClassInfo* Other) const;
    // The property of that name (regardless of case) declared by this class or a base, and
    // how many bases up it is declared.
    const TPropInfo* FindProperty(std::string_view PropName, int* Level = nullptr) const;
    // Published properties of this class only, in registration order.
    const std::vector<TPropInfo>& Properties() const { return FProps; }

    // Pointer conversions between the instance pointer of this class and of a base.
    void* Upcast(void* Ptr, int Levels) const;
    TPersistent* AsPersistent(void* Ptr) const {
        return FToPersistent ? FToPersistent(Ptr) : nullptr;
    }

    // Filled by RegisterClass.
    std::string FName;
    std::type_index FType = typeid(void);
    const TClassInfo* FParent = nullptr;
    void* (*FUpcast)(void*) = nullptr;
    void* (*FFromPersistent)(TPersistent*) = nullptr;
    TPersistent* (*FToPersistent)(void*) = nullptr;
    std::function<TComponent*(TComponent*)> FCreate;
    std::function<void(void*, const void*, TFiler&)> FDefineProperties;
    std::vector<TPropInfo> FProps;
};

// The process-wide registry of streamable classes.
class TClassRegistry {
public:
    static TClassRegistry& Instance();
    // The class registered under Name (regardless of case), or none.
    const TClassInfo* FindClass(std::string_view Name) const;
    const TClassInfo* FindClass(const std::type_info& Type) const;
    // The registered class nearest to Obj's dynamic class (itself or its closest registered
    // base), or none.
    const TClassInfo* ClassOf(const TPersistent* Obj) const;
    TStreamObject ObjectOf(TPersistent* Obj) const;

    // Adds a class; registering the same type again returns its entry. Throws
    // std::logic_error for a name taken by another type or an unregistered base.
    TClassInfo& Add(const std::string& Name, std::type_index Type, const std::type_info* Parent);

private:
    TClassRegistry();
    std::vector<std::unique_ptr<TClassInfo>> FClasses;
    mutable std::vector<std::pair<std::type_index, const TClassInfo*>> FClassOfCache;
};

// Fluent registration of a class's published properties; see RegisterClass.
template <class T> class TClassBuilder {
public:
    explicit TClassBuilder(TClassInfo& Info) : FInfo(&Info) {}

    template <class G, class S> TClassBuilder& Integer(std::string Name, G Get, S Set) {
        return AddOrd(
            std::move(Name), TPropKind::pkInteger, Get, Set, [](auto v) { return int64_t(v); },
            [](int64_t v) { return int(v); });
    }
    template <class G, class S> TClassBuilder& Boolean(std::string Name, G Get, S Set) {
        return AddOrd(
            std::move(Name), TPropKind::pkBoolean, Get, Set,
            [](auto v) { return int64_t(bool(v)); }, [](int64_t v) { return v != 0; });
    }
    template <class G, class S> TClassBuilder& Color(std::string Name, G Get, S Set) {
        return AddOrd(
            std::move(Name), TPropKind::pkColor, Get, Set,
            [](auto v) { return int64_t(gfx::TColor(v)); },
            [](int64_t v) { return gfx::TColor(v); });
    }
    // Spellings are the members' names by ordinal (0, 1, ...).
    template <class E, class G, class S>
    TClassBuilder& Enumeration(std::string Name, G Get, S Set, std::vector<std::string> Spellings) {
        AddOrd(
            std::move(Name), TPropKind::pkEnumeration, Get, Set,
            [](auto v) { return int64_t(static_cast<std::underlying_type_t<E>>(E(v))); },
            [](int64_t v) { return E(v); });
        FInfo->FProps.back().Spellings = std::move(Spellings);
        return *this;
    }
    template <class E, class G, class S>
    TClassBuilder& Set(std::string Name, G Get, S Set, std::vector<std::string> Spellings) {
        AddOrd(
            std::move(Name), TPropKind::pkSet, Get, Set,
            [](auto v) { return int64_t(TSet<E>(v).Bits()); },
            [](int64_t v) { return TSet<E>::FromBits(uint64_t(v)); });
        FInfo->FProps.back().Spellings = std::move(Spellings);
        return *this;
    }
    template <class G, class S> TClassBuilder& String(std::string Name, G Get, S Set) {
        TPropInfo& p = NewProp(std::move(Name), TPropKind::pkString);
        p.GetStr = [Get](void* o) { return std::string(std::invoke(Get, *static_cast<T*>(o))); };
        p.SetStr = [Set](void* o, const std::string& v) {
            std::invoke(Set, *static_cast<T*>(o), v);
        };
        return *this;
    }
    template <class G, class S> TClassBuilder& Float(std::string Name, G Get, S Set) {
        TPropInfo& p = NewProp(std::move(Name), TPropKind::pkFloat);
        p.GetFloat = [Get](void* o) { return double(std::invoke(Get, *static_cast<T*>(o))); };
        p.SetFloat = [Set](void* o, double v) { std::invoke(Set, *static_cast<T*>(o), v); };
        return *this;
    }
    // A sub-object owned by the instance, streamed as its own properties with dotted names.
    // Get returns a U* (U registered, a TPersistent or not).
    template <class U, class G> TClassBuilder& Object(std::string Name, G Get);
    // A collection owned by the instance.
    template <class G> TClassBuilder& Collection(std::string Name, G Get) {
        TPropInfo& p = NewProp(std::move(Name), TPropKind::pkCollection);
        p.GetCollection = [Get](void* o) -> TCollection* {
            return std::invoke(Get, *static_cast<T*>(o));
        };
        return *this;
    }

    // A reference to another component (U*, U a TComponent), written as its name: "Name" for
    // the root and the components it owns, "Owner.Name" for others; nil by default. Read
    // references are resolved once the whole tree is read.
    template <class U, class G, class S> TClassBuilder& Component(std::string Name, G Get, S Set) {
        static_assert(std::is_base_of_v<TComponent, U>);
        TPropInfo& p = NewProp(std::move(Name), TPropKind::pkComponent);
        p.GetComponent = [Get](void* o) -> TComponent* {
            return std::invoke(Get, *static_cast<T*>(o));
        };
        p.SetComponent = [Set](void* o, TComponent* c) {
            std::invoke(Set, *static_cast<T*>(o), dynamic_cast<U*>(c));
        };
        p.AcceptsComponent = [](TComponent* c) { return dynamic_cast<U*>(c) != nullptr; };
        return *this;
    }

    // The declared default of the property added last: an integer, bool, enumeration member,
    // TSet, colour, string or number as suits its kind.
    template <class V> TClassBuilder& Default(V Value);
    // The stored rule of the property added last.
    TClassBuilder& Stored(bool Value) {
        if (!Value)
            FInfo->FProps.back().Stored = [](void*) { return false; };
        else
            FInfo->FProps.back().Stored = nullptr;
        return *this;
    }
    template <class F>
    requires std::is_invocable_r_v<bool, F, const T&> TClassBuilder& Stored(F Rule) {
        FInfo->FProps.back().Stored = [Rule](void* o) {
            return bool(std::invoke(Rule, *static_cast<const T*>(o)));
        };
        return *this;
    }
    // For a class that is not a TPersistent: its DefineProperties, given the instance and the
    // freshly constructed counterpart while writing (null when reading or unknown).
    TClassBuilder& DefineProperties(std::function<void(T&, const T*, TFiler&)> Hook) {
        FInfo->FDefineProperties = [Hook](void* o, const void* a, TFiler& f) {
            Hook(*static_cast<T*>(o), static_cast<const T*>(a), f);
        };
        return *this;
    }
    TClassInfo& Info() { return *FInfo; }

private:
    // Registering a property again replaces it, so that registration may run twice. The
    // replaced property moves to the end, where Default and Stored apply.
    TPropInfo& NewProp(std::string Name, TPropKind Kind) {
        auto& props = FInfo->FProps;
        for (auto it = props.begin(); it != props.end(); ++it)
            if (SameText(it->Name, Name)) {
                props.erase(it);
                break;
            }
        TPropInfo p;
        p.Name = std::move(Name);
        p.Kind = Kind;
        props.push_back(std::move(p));
        return props.back();
    }
    template <class G, class S, class ToOrd, class FromOrd>
    TClassBuilder& AddOrd(std::string Name, TPropKind Kind, G Get, S Set, ToOrd to, FromOrd from) {
        TPropInfo& p = NewProp(std::move(Name), Kind);
        p.GetOrd = [Get, to](void* o) { return to(std::invoke(Get, *static_cast<T*>(o))); };
        p.SetOrd = [Set, from](void* o, int64_t v) {
            std::invoke(Set, *static_cast<T*>(o), from(v));
        };
        return *this;
    }
    TClassInfo* FInfo;
};

// Registers class T under Name with its registered base Parent (void for a root class). A
// component class constructible from an owner gets a factory, so that readers can create it.
// Registering the same class again adds to its entry; a property registered again replaces
// the earlier one.
template <class T, class Parent = void> TClassBuilder<T> RegisterClass(const std::string& Name) {
    const std::type_info* parent = nullptr;
    if constexpr (!std::is_void_v<Parent>) {
        static_assert(std::is_base_of_v<Parent, T>, "Parent must be a base of T");
        parent = &typeid(Parent);
    }
    TClassInfo& info = TClassRegistry::Instance().Add(Name, typeid(T), parent);
    if constexpr (!std::is_void_v<Parent>)
        info.FUpcast = [](void* p) -> void* { return static_cast<Parent*>(static_cast<T*>(p)); };
    if constexpr (std::is_base_of_v<TPersistent, T>) {
        info.FFromPersistent = [](TPersistent* p) -> void* { return dynamic_cast<T*>(p); };
        info.FToPersistent = [](void* p) -> TPersistent* { return static_cast<T*>(p); };
    }
    if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T> &&
                  std::is_constructible_v<T, TComponent*>)
        info.FCreate = [](TComponent* owner) -> TComponent* { return new T(owner); };
    return TClassBuilder<T>(info);
}

template <class T>
template <class U, class G>
TClassBuilder<T>& TClassBuilder<T>::Object(std::string Name, G Get) {
    TPropInfo& p = NewProp(std::move(Name), TPropKind::pkObject);
    p.GetObject = [Get](void* o) -> TStreamObject {
        U* sub = std::invoke(Get, *static_cast<T*>(o));
        if (!sub) return {};
        if constexpr (std::is_base_of_v<TPersistent, U>) {
            return TClassRegistry::Instance().ObjectOf(sub);
        } else {
            const TClassInfo* info = TClassRegistry::Instance().FindClass(typeid(U));
            return info ? TStreamObject{sub, info} : TStreamObject{};
        }
    };
    return *this;
}

template <class T> template <class V> TClassBuilder<T>& TClassBuilder<T>::Default(V Value) {
    TPropInfo& p = FInfo->FProps.back();
    if constexpr (std::is_convertible_v<V, std::string> && !std::is_arithmetic_v<V>) {
        if (p.Kind != TPropKind::pkString)
            throw std::logic_error(p.Name + ": not a string property");
        p.StrDefault = std::string(Value);
    } else if constexpr (std::is_enum_v<V>) {
        p.OrdDefault = int64_t(static_cast<std::underlying_type_t<V>>(Value));
    } else if constexpr (std::is_floating_point_v<V>) {
        if (p.Kind != TPropKind::pkFloat) throw std::logic_error(p.Name + ": not a float property");
        p.FloatDefault = double(Value);
    } else if constexpr (std::is_arithmetic_v<V>) {
        if (p.Kind == TPropKind::pkFloat)
            p.FloatDefault = double(Value);
        else
            p.OrdDefault = int64_t(Value);
    } else {
        p.OrdDefault = int64_t(Value.Bits()); // a TSet
    }
    return *this;
}

// The interface DefineProperties declares its extra properties through.
class TFiler {
public:
    virtual ~TFiler() = default;
    // A property read and written with the reader's and writer's value functions; written
    // only when HasData.
    virtual void DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                                std::function<void(TWriter&)> WriteData, bool HasData) = 0;
    // A block of bytes (vaBinary); written only when HasData.
    virtual void DefineBinaryProperty(const std::string& Name,
                                      std::function<void(std::span<const uint8_t>)> ReadData,
                                      std::function<void(std::vector<uint8_t>&)> WriteData,
                                      bool HasData) = 0;
    // While writing: a freshly constructed object of the same class as the one whose
    // properties are defined, to compare with; null when reading or when there is none.
    const TPersistent* Ancestor() const { return FAncestor; }

protected:
    const TPersistent* FAncestor = nullptr;
};

// Reads the binary form: a component tree, or single values for DefineProperties.
class TReader : public TFiler {
public:
    explicit TReader(std::span<const uint8_t> Data);
    ~TReader() override;

    // Only these class names may be created (empty: every registered class).
    void SetAllowedClasses(std::set<std::string> Names) { FAllowed = std::move(Names); }

    // Reads the signature and one component with everything inside it. Into Root when given
    // (the stream's class name is not checked, as for a form reading its own resource),
    // otherwise into a new instance of the stream's class owned by Owner. Components read
    // inside are created through the registry, owned by the root; Loaded is called on all of
    // them once the whole tree is read. On failure the components this read created are
    // deleted and the exception passes on.
    TComponent* ReadRootComponent(TComponent* Root, TComponent* Owner = nullptr);

    size_t Position() const { return FPos; }
    TValueType NextValue() const;
    TValueType ReadValue();
    bool EndOfList() const;
    void ReadListBegin();
    void ReadListEnd();
    int ReadInteger();
    int64_t ReadInt64();
    bool ReadBoolean();
    double ReadFloat();
    std::string ReadString();
    std::string ReadIdent();
    // Skips one value of any type.
    void SkipValue();

    void DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                        std::function<void(TWriter&)> WriteData, bool HasData) override;
    void DefineBinaryProperty(const std::string& Name,
                              std::function<void(std::span<const uint8_t>)> ReadData,
                              std::function<void(std::vector<uint8_t>&)> WriteData,
                              bool HasData) override;

    [[noreturn]] void Error(const std::string& Reason, size_t At) const;

private:
    friend class TBinaryToText;
    struct THeader {
        TFilerFlags Flags;
        int64_t ChildPos = 0;
        std::string ClassName, Name;
        size_t ClassAt = 0;
    };
    THeader ReadHeader();
    void ReadComponent(TComponent* Parent, TComponent* Root, int Depth);
    void ReadProperties(TStreamObject Obj, const std::string& Path, int Depth);
    void ReadProperty(TStreamObject Obj, const std::string& Path, int Depth);
    void ReadPropValue(const TPropInfo& Prop, void* Ptr, const std::string& Path, int Depth);
    void ReadCollection(TCollection* Collection, const std::string& Path, int Depth);
    std::string ReadShortStr(const char* What);
    void ResolveReferences(TComponent* Root);
    const uint8_t* Take(size_t Count, const char* What);
    size_t TakeLength(size_t UnitSize, const char* What);
    void CheckAllowed(const std::string& ClassName, size_t At) const;

    std::span<const uint8_t> FData;
    size_t FPos = 0;
    std::set<std::string> FAllowed;
    std::vector<TComponentRef<TComponent>> FLoaded;
    std::vector<TComponentRef<TComponent>> FCreated;
    std::string FPropName;
    bool FPropMatched = false;
    int FListDepth = 0;
    struct TFixup {
        void* Ptr;
        const TPropInfo* Prop;
        std::string Name, Context;
        size_t At;
    };
    std::vector<TFixup> FFixups;
};

// Writes the binary form.
class TWriter : public TFiler {
public:
    TWriter();
    ~TWriter() override;

    // The signature and Root with every component it lists through GetChildren. A property is
    // written when it is stored and either differs from its declared default or the declared
    // default differs from the value a newly constructed object has. For that comparison the
    // writer constructs one object of each component class it writes, without owner (and one
    // item of each collection's item class), and deletes them when it is destroyed.
    void WriteRootComponent(TComponent* Root);
    const std::vector<uint8_t>& Data() const { return FOut; }

    void WriteValue(TValueType Value) { FOut.push_back(uint8_t(Value)); }
    void WriteListBegin() { WriteValue(TValueType::vaList); }
    void WriteListEnd() { WriteValue(TValueType::vaNull); }
    // In the smallest of vaInt8, vaInt16, vaInt32, vaInt64.
    void WriteInteger(int64_t Value);
    void WriteBoolean(bool Value);
    // As vaExtended.
    void WriteFloat(double Value);
    // ASCII as vaString (vaLString past 255 bytes), anything else as vaWString.
    void WriteString(const std::string& Value);
    void WriteIdent(const std::string& Value);
    void WriteBinary(std::span<const uint8_t> Bytes);

    void DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                        std::function<void(TWriter&)> WriteData, bool HasData) override;
    void DefineBinaryProperty(const std::string& Name,
                              std::function<void(std::span<const uint8_t>)> ReadData,
                              std::function<void(std::vector<uint8_t>&)> WriteData,
                              bool HasData) override;

private:
    void WriteComponent(TComponent* Component, TComponent* Root, int Depth);
    void WriteProperties(TStreamObject Obj, TStreamObject Ref, const std::string& Prefix,
                         int Depth);
    void WriteCollection(TCollection* Collection, int Depth);
    void WriteShortStr(const std::string& S);
    void WriteReference(const std::string& PropName, TComponent* Target);
    TStreamObject ReferenceFor(const TClassInfo* Info);
    TStreamObject ReferenceItemFor(const TCollection* Collection, const TClassInfo* Info);

    std::vector<uint8_t> FOut;
    std::string FPropPath;
    TComponent* FRoot = nullptr;
    struct TRefs;
    std::unique_ptr<TRefs> FRefs;
};

// Writes Root as a binary stream.
std::vector<uint8_t> WriteComponentToBinary(TComponent* Root);
// Writes Root in the text form.
std::string WriteComponentToText(TComponent* Root);
// Reads a binary stream into Root, or into a new component owned by Owner (see
// TReader::ReadRootComponent). AllowedClasses, when not empty, limits what may be created.
TComponent* ReadComponentFromBinary(std::span<const uint8_t> Data, TComponent* Root,
                                    TComponent* Owner = nullptr,
                                    const std::set<std::string>& AllowedClasses = {});
// The same from the text form; errors name the text line.
TComponent* ReadComponentFromText(std::string_view Text, TComponent* Root,
                                  TComponent* Owner = nullptr,
                                  const std::set<std::string>& AllowedClasses = {});

enum class TStreamFormat { sfBinary, sfText };
// Writes Root to a file in either form.
void WriteComponentFile(const std::filesystem::path& FileName, TComponent* Root,
                        TStreamFormat Format);
// Reads a file in either form (binary when it starts with "TPF0"). Files larger than
// kMaxStreamFileSize are refused.
TComponent* ReadComponentFile(const std::filesystem::path& FileName, TComponent* Root,
                              TComponent* Owner = nullptr,
                              const std::set<std::string>& AllowedClasses = {});
inline constexpr uintmax_t kMaxStreamFileSize = uintmax_t(1) << 30;

// The little-endian 32-bit words of the binary blocks that properties store (image data).
inline uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void WriteLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The text form of a binary stream.
std::string ObjectBinaryToText(std::span<const uint8_t> Data);
// The binary stream of a text form.
std::vector<uint8_t> ObjectTextToBinary(std::string_view Text);

// The platform's name of a colour (clBtnFace) or none when it has no name.
std::optional<std::string> ColorToIdent(gfx::TColor Color);
// The colour a name stands for, regardless of case.
std::optional<gfx::TColor> IdentToColor(std::string_view Ident);

} // namespace vcl
