/*
 * Turns C++ members and methods into named entries that are read, set and called with JSON. A
 * registration macro leads to RegisterType, which stores a TypeInfo in the Registry and passes it
 * to a TypeBuilder, whose calls append entries with lambdas around the member or function pointer.
 * Those lambdas convert values through Convert, picked at compile time by the value's type. They
 * cast the Component pointer without a check, so an instance entry must be used with a component
 * of the type that registered it or one derived from it.
 */
#pragma once
// The registry: every component type (and a few plain classes with static operations)
// registers its name, a factory, its scene-bound fields and its public operations with
// their argument types. Scene files set fields and bind clicks through it, Invoke and
// animation events call by name through it, and the console reads and calls anything
// by name through it.
//
// Sections: value conversion · type descriptions · the builder · registration macros
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Json.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Time.h"

// ---- value conversion -----------------------------------------------------------------
// Convert<T> turns a field or argument into JSON and back. `kind` tells the console how to
// read a typed argument from a command line.
namespace convert {
// A null result from the two lookups or from LoadAsset counts as a failed conversion in the
// Convert cases below.
GameObject* FindObject(const std::string& path);
Component* FindComponent(const std::string& ref, const std::type_info& type);
std::string RefOf(const GameObject* object);
std::shared_ptr<Asset> LoadAsset(const std::string& path, const std::type_info& type);
}  // namespace convert

// The general case, for types the JSON library converts by itself. Enable is there for the
// specialisations below to switch themselves on by a condition.
template <class T, class Enable = void>
struct Convert {
    static constexpr const char* kind = "json";
    static Json ToJson(const T& v) { return Json(v); }
    static bool FromJson(const Json& j, T& out) {
        try {
            // If get throws, the assignment has not happened, so out keeps its value.
            out = j.get<T>();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
};

// Also takes whole numbers, where 0 is false and the rest true; 1.0 is a float in JSON and is
// refused.
template <>
struct Convert<bool> {
    static constexpr const char* kind = "bool";
    static Json ToJson(bool v) { return v; }
    static bool FromJson(const Json& j, bool& out) {
        if (j.is_boolean()) out = j.get<bool>();
        else if (j.is_number_integer()) out = j.get<long long>() != 0;
        else return false;
        return true;
    }
};

namespace convert {
// A JSON number as a float or double: finite and within its range (a cast of a larger double
// is undefined behaviour).
template <class F>
bool ToFloating(const Json& j, F& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    // For a float, 1e39 is refused because the largest float is about 3.4e38. On refusal out is
    // left as it was.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<F>::max())) return false;
    out = static_cast<F>(d);
    return true;
}
}  // namespace convert

// Refuses a value that does not fit instead of wrapping it: 300 for an 8-bit unsigned field fails,
// where a plain cast would give 44. bool is excluded because it has its own case above.
template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr const char* kind = sizeof(T) > 4 ? "int64" : "int";
    static Json ToJson(T v) { return v; }
    static bool FromJson(const Json& j, T& out) {
        using Limits = std::numeric_limits<T>;
        // Unsigned first: is_number_integer() holds for unsigned values too, and reading a
        // large one as long long would wrap it.
        if (j.is_number_unsigned()) {
            auto v = j.get<unsigned long long>();
            if (v > (unsigned long long)Limits::max()) return false;
            out = static_cast<T>(v);
            return true;
        }
        if (j.is_number_integer()) {
            auto v = j.get<long long>();
            // The test for v > 0 comes before the unsigned comparison, since -1 cast to unsigned
            // would be huge and look too large. For an unsigned T the minimum is 0, which turns
            // negatives away.
            if (v < (long long)Limits::min() || (v > 0 && (unsigned long long)v > (unsigned long long)Limits::max()))
                return false;
            out = static_cast<T>(v);
            return true;
        }
        if (j.is_number_float()) {
            // A whole number inside T's range; the bounds are exact powers of two as doubles.
            double d = j.get<double>();
            // For a 32-bit int digits is 31, so the range runs from -2147483648 up to but not
            // including 2147483648. The upper test is exclusive because the largest 64-bit integer
            // has no exact double, while the power of two just above it does. 3.0 is accepted and
            // 2.5 fails the trunc test.
            double below = Limits::is_signed ? -std::ldexp(1.0, Limits::digits) : 0.0;
            if (!std::isfinite(d) || d != std::trunc(d) || d < below || d >= std::ldexp(1.0, Limits::digits))
                return false;
            out = static_cast<T>(d);
            return true;
        }
        return false;
    }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr const char* kind = "float";
    static Json ToJson(T v) { return v; }
    // Whole JSON numbers are accepted too, as ToFloating asks just for a number.
    static bool FromJson(const Json& j, T& out) { return convert::ToFloating(j, out); }
};

// Lenient on reading: null gives an empty string, and 5 or true becomes the text "5" or "true".
// Arrays and objects are refused.
template <>
struct Convert<std::string> {
    static constexpr const char* kind = "string";
    static Json ToJson(const std::string& v) { return v; }
    static bool FromJson(const Json& j, std::string& out) {
        if (j.is_string()) out = j.get<std::string>();
        else if (j.is_null()) out.clear();
        else if (j.is_number() || j.is_boolean()) out = j.dump();
        else return false;
        return true;
    }
};

template <>
struct Convert<Vector2> {
    static constexpr const char* kind = "json";
    static Json ToJson(const Vector2& v) { return Json::array({v.x, v.y}); }
    static bool FromJson(const Json& j, Vector2& out) {
        // Filled in a local first, so a bad second element does not leave out half changed.
        Vector2 v;
        if (!j.is_array() || j.size() != 2 || !convert::ToFloating(j[0], v.x) || !convert::ToFloating(j[1], v.y))
            return false;
        out = v;
        return true;
    }
};

// Written as hex text but read from hex or from an array of three or four floats. The array values
// are not clamped here; ToHex clamps them when the colour is written.
template <>
struct Convert<Color> {
    static constexpr const char* kind = "string";
    static Json ToJson(const Color& c) { return c.ToHex(); }
    static bool FromJson(const Json& j, Color& out) {
        if (j.is_string()) return Color::FromHex(j.get<std::string>(), out);
        // Alpha is preset to 1 for the three-element form.
        Color c{0, 0, 0, 1};
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
        if (!convert::ToFloating(j[0], c.r) || !convert::ToFloating(j[1], c.g) || !convert::ToFloating(j[2], c.b) ||
            (j.size() == 4 && !convert::ToFloating(j[3], c.a)))
            return false;
        out = c;
        return true;
    }
};

// Null is a valid value that clears the pointer. A path that finds nothing also sets it to null
// but returns false, so the result is what tells the two apart.
template <>
struct Convert<GameObject*> {
    static constexpr const char* kind = "object";
    static Json ToJson(GameObject* o) { return o ? Json(convert::RefOf(o)) : Json(); }
    static bool FromJson(const Json& j, GameObject*& out) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) return false;
        out = convert::FindObject(j.get<std::string>());
        return out != nullptr;
    }
};

// Written as a reference to the object the component sits on; the pointer's own type says which
// component is meant when it is read back.
template <class T>
struct Convert<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr const char* kind = "object";
    static Json ToJson(T* c) { return c ? Json(convert::RefOf(c->gameObject)) : Json(); }
    static bool FromJson(const Json& j, T*& out) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) return false;
        // The dynamic_cast turns a component of another class into null, and so into a failure.
        out = dynamic_cast<T*>(convert::FindComponent(j.get<std::string>(), typeid(T)));
        return out != nullptr;
    }
};

// Written by asset name. Null and the empty string both release the asset and succeed, while a
// failed load or an asset of another class leaves out empty and returns false.
template <class T>
struct Convert<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static constexpr const char* kind = "string";
    static Json ToJson(const std::shared_ptr<T>& a) { return a ? Json(a->name) : Json(); }
    static bool FromJson(const Json& j, std::shared_ptr<T>& out) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            out.reset();
            return true;
        }
        if (!j.is_string()) return false;
        out = std::dynamic_pointer_cast<T>(convert::LoadAsset(j.get<std::string>(), typeid(T)));
        return out != nullptr;
    }
};

template <class T>
struct Convert<std::vector<T>> {
    static constexpr const char* kind = "json";
    static Json ToJson(const std::vector<T>& v) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(Convert<T>::ToJson(e));
        return a;
    }
    static bool FromJson(const Json& j, std::vector<T>& out) {
        if (!j.is_array()) return false;
        // Built aside and moved in at the end, so one bad element rejects the whole list and keeps
        // the old contents.
        std::vector<T> tmp;
        tmp.reserve(j.size());
        for (auto& e : j) {
            // Value-initialised, so pointers and numbers start as null and zero.
            T v{};
            if (!Convert<T>::FromJson(e, v)) return false;
            tmp.push_back(std::move(v));
        }
        out = std::move(tmp);
        return true;
    }
};

// A plain record pointer (for example a question handed out by reference) reads as the record.
template <class T>
struct Convert<T*, std::enable_if_t<!std::is_base_of_v<Component, T> && !std::is_same_v<T, GameObject>>> {
    // The condition leaves out components and GameObject, which have their own cases; without that
    // a pointer would match two specialisations and not compile.
    static constexpr const char* kind = "json";
    static Json ToJson(T* p) { return p ? Convert<T>::ToJson(*p) : Json(); }
    // Refused in all cases, since a record read from JSON would have no owner behind this pointer.
    static bool FromJson(const Json&, T*&) { return false; }
};

// Enums are written by name: specialise EnumNames<E> with a list of names in value order.
template <class E>
struct EnumNames;

// Uses the enum value as an index into names, so the values must run from 0 without gaps.
template <class E>
struct Convert<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* kind = "string";
    static Json ToJson(E v) {
        auto& names = EnumNames<E>::names;
        // A negative value becomes a very large size_t here, misses the table and is written as a
        // plain number. Reading that number back fails, because it has no name.
        auto i = static_cast<size_t>(v);
        return i < std::size(names) ? Json(names[i]) : Json(static_cast<int>(v));
    }
    static bool FromJson(const Json& j, E& out) {
        auto& names = EnumNames<E>::names;
        if (j.is_number_integer()) {
            // Only a value that has a name: any other is not one of the enum's values.
            size_t i = 0;
            // Going through the size_t conversion also turns away negative numbers.
            if (!Convert<size_t>::FromJson(j, i) || i >= std::size(names)) return false;
            out = static_cast<E>(i);
            return true;
        }
        if (!j.is_string()) return false;
        for (size_t i = 0; i < std::size(names); ++i)
            if (j.get<std::string>() == names[i]) {
                out = static_cast<E>(i);
                return true;
            }
        return false;
    }
};

// A wall-clock instant reads and writes as ISO-8601 UTC text.
template <>
struct Convert<UtcTime> {
    static constexpr const char* kind = "string";
    static Json ToJson(const UtcTime& v) { return FormatIsoUtc(v); }
    static bool FromJson(const Json& j, UtcTime& out) {
        if (!j.is_string()) return false;
        // Text that does not parse leaves out untouched.
        auto t = ParseIsoUtc(j.get<std::string>());
        if (!t) return false;
        out = *t;
        return true;
    }
};

// A kept routine handle reads as its state; it cannot be set from outside.
template <>
struct Convert<Coroutine> {
    static constexpr const char* kind = "json";
    static Json ToJson(const Coroutine& c) {
        // An empty handle reads as null, which keeps it apart from a routine that has finished.
        if (!c) return nullptr;
        return Json{{"running", c.IsRunning()}, {"finished", c.IsFinished()}};
    }
    static bool FromJson(const Json&, Coroutine&) { return false; }
};

// An open content package reads as its file name and whether it is still open; only a
// loader opens one, so it cannot be set from outside.
template <>
struct Convert<std::shared_ptr<AssetBundle>> {
    static constexpr const char* kind = "json";
    static Json ToJson(const std::shared_ptr<AssetBundle>& b) {
        if (!b) return nullptr;
        const std::string& path = b->path();
        // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
        // used as the name.
        return Json{{"name", path.substr(path.find_last_of('/') + 1)}, {"loaded", b->isLoaded()}};
    }
    static bool FromJson(const Json&, std::shared_ptr<AssetBundle>&) { return false; }
};

// ---- type descriptions ----------------------------------------------------------------
using DeadSet = std::unordered_set<const void*>;

// One registered field with its C++ type hidden behind functions. get and set are filled for all
// fields, but targets and clearDead stay empty for fields that hold no object or component
// pointers, so test them before calling.
struct FieldInfo {
    std::string name;
    std::string kind;
    std::function<Json(const Component*)> get;
    std::function<bool(Component*, const Json&)> set;
    // Reference fields: the objects they point at, and clearing those that were destroyed.
    std::function<std::vector<GameObject*>(const Component*)> targets;
    std::function<void(Component*, const DeadSet&)> clearDead;
};

// One callable operation. A null result can also come from a void method, so error is what shows a
// failure. call does not clear error, so pass in an empty string.
struct OpInfo {
    std::string name;
    std::vector<std::string> argKinds;
    // When true, the component argument of call is ignored and may be null.
    bool isStatic = false;
    // Converts the arguments by the declared types; on a mismatch sets error and returns null.
    std::function<Json(Component*, const std::vector<Json>&, std::string& error)> call;
};

// Describes one registered class. The base is kept by name and looked up when needed; an empty
// baseName means there is none.
struct TypeInfo {
    std::string name;
    std::string baseName;
    const std::type_info* cppType = nullptr;
    std::function<std::unique_ptr<Component>()> factory;  // empty for plain classes
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const TypeInfo* base() const;
    const FieldInfo* FindField(std::string_view field) const;
    const OpInfo* FindOp(std::string_view op) const;
    bool IsA(const TypeInfo* other) const;
    // Every field, the base's first.
    std::vector<const FieldInfo*> AllFields() const;
};

// Owns the type descriptions. Entries are added but not removed, so a TypeInfo pointer can be kept
// for as long as the registry exists.
class Registry {
public:
    static Registry& Get();
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(const std::type_info& type) const;
    TypeInfo& Add(TypeInfo info);
    std::vector<const TypeInfo*> All() const;

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

// ---- the builder ----------------------------------------------------------------------
namespace detail {
// Strips const and reference, so a parameter of type const std::string& is stored as a std::string
// that can be filled from JSON.
template <class A>
using Arg = std::remove_cvref_t<A>;

// Also strips the reference from a return type, so a method returning a const reference uses the
// same conversion as one returning by value.
template <class R>
Json ReturnToJson(R&& r) {
    return Convert<std::remove_cvref_t<R>>::ToJson(std::forward<R>(r));
}

// Converts the arguments in order into the tuple. It indexes in without a size check, so the
// caller must have compared the counts.
template <class... Args, size_t... I>
bool ConvertArgs(const std::vector<Json>& in, std::tuple<Arg<Args>...>& out, std::string& error,
                 std::index_sequence<I...>) {
    // Once ok is false the rest are skipped, so error describes the first bad argument. Positions
    // are counted from 1: text given for a second int parameter reports argument 2.
    bool ok = true;
    ((ok = ok && (Convert<Arg<Args>>::FromJson(in[I], std::get<I>(out)) ||
                  (error = "argument " + std::to_string(I + 1) + " is not a " + Convert<Arg<Args>>::kind + ": " +
                           in[I].dump(),
                   false))),
     ...);
    return ok;
}

// Unpacks the tuple into the call. The void case needs its own branch, since there is no value to
// hand to ReturnToJson.
template <class F, class Tuple, size_t... I>
Json CallWith(F&& f, Tuple& t, std::index_sequence<I...>) {
    using R = decltype(f(std::get<I>(t)...));
    if constexpr (std::is_void_v<R>) {
        f(std::get<I>(t)...);
        return Json();
    } else {
        return ReturnToJson(f(std::get<I>(t)...));
    }
}

// Wraps f, which takes the component first and then the converted arguments, into an OpInfo that
// takes a list of JSON values.
template <class... Args, class F>
OpInfo MakeOp(std::string name, bool isStatic, F f) {
    OpInfo op;
    op.name = std::move(name);
    op.isStatic = isStatic;
    op.argKinds = {Convert<Arg<Args>>::kind...};
    // f and the name are captured by copy because the lambda outlives this function and its local
    // op.
    op.call = [f, opName = op.name](Component* self, const std::vector<Json>& args, std::string& error) -> Json {
        // Has to come before ConvertArgs, which reads one element per parameter. There are no
        // default arguments: a method with one parameter needs exactly one value.
        if (args.size() != sizeof...(Args)) {
            error = opName + " takes " + std::to_string(sizeof...(Args)) + " argument(s), got " +
                    std::to_string(args.size());
            return Json();
        }
        // Lives until the result has been turned into JSON, so a method may return a reference to
        // one of its arguments.
        std::tuple<Arg<Args>...> values{};
        if (!ConvertArgs<Args...>(args, values, error, std::index_sequence_for<Args...>{})) return Json();
        return CallWith([&](auto&... a) { return f(self, a...); }, values, std::index_sequence_for<Args...>{});
    };
    return op;
}

// True for pointers to a GameObject or a component, the ones that can be left dangling by a
// destroyed object. Pointers to plain records do not count.
template <class M>
struct IsRefField : std::false_type {};
template <class T>
struct IsRefField<T*> : std::bool_constant<std::is_base_of_v<Component, T> || std::is_same_v<T, GameObject>> {};

// Both overloads give the address used as a key in DeadSet. A derived component pointer is
// converted to Component* before it becomes void*, so the key does not depend on the field's
// declared class. The object behind the pointer is not read.
inline const void* AsKey(GameObject* o) { return o; }
inline const void* AsKey(Component* c) { return c; }
inline GameObject* ObjectOf(GameObject* o) { return o; }
// Reads through the pointer, unlike AsKey, so targets must run while the component still exists.
inline GameObject* ObjectOf(Component* c) { return c ? c->gameObject : nullptr; }
}  // namespace detail

// Fills one TypeInfo through chained calls. It keeps a reference, so entries land directly in the
// description it was given, which must outlive the builder.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Registers a data member. Its type M selects the conversion and decides whether the reference
    // functions are added.
    template <class M>
    TypeBuilder& Field(const std::string& name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.kind = Convert<M>::kind;
        f.get = [member](const Component* c) { return Convert<M>::ToJson(static_cast<const T*>(c)->*member); };
        // Converts straight into the live member, so what a failed set leaves behind depends on
        // the conversion: numbers keep their old value, references become null.
        f.set = [member](Component* c, const Json& j) { return Convert<M>::FromJson(j, static_cast<T*>(c)->*member); };
        if constexpr (detail::IsRefField<M>::value) {
            f.targets = [member](const Component* c) {
                return std::vector<GameObject*>{detail::ObjectOf(static_cast<const T*>(c)->*member)};
            };
            f.clearDead = [member](Component* c, const DeadSet& dead) {
                auto& p = static_cast<T*>(c)->*member;
                // Compares by address alone and sets a match to null.
                if (p && dead.count(detail::AsKey(p))) p = nullptr;
            };
        } else if constexpr (requires { typename M::value_type; } && !std::is_same_v<M, std::string>) {
            using E = typename M::value_type;
            // Covers lists of references, such as a vector of GameObject pointers. Lists of other
            // values get no reference functions.
            if constexpr (detail::IsRefField<E>::value) {
                f.targets = [member](const Component* c) {
                    std::vector<GameObject*> out;
                    // Null elements are passed on as null, so the result has one entry per element
                    // and callers must expect nulls.
                    for (auto* p : static_cast<const T*>(c)->*member) out.push_back(detail::ObjectOf(p));
                    return out;
                };
                f.clearDead = [member](Component* c, const DeadSet& dead) {
                    // Dead elements become null but are not erased, so the others keep their
                    // index.
                    for (auto& p : static_cast<T*>(c)->*member)
                        if (p && dead.count(detail::AsKey(p))) p = nullptr;
                };
            }
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A static of the class (its live instance, a shared event) reads like a field; no scene
    // or console sets it.
    template <class M>
    TypeBuilder& StaticField(const std::string& name, M* member) {
        FieldInfo f;
        f.name = name;
        f.kind = Convert<M>::kind;
        // Reads the static at the time of the call and ignores the component, which may be null.
        f.get = [member](const Component*) { return Convert<M>::ToJson(*member); };
        f.set = [](Component*, const Json&) { return false; };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Deduces the parameter types from the method pointer. The arguments are passed as references
    // to converted copies, so what a method writes to a non-const reference parameter is lost
    // after the call.
    template <class R, class... Args>
    TypeBuilder& Op(const std::string& name, R (T::*method)(Args...)) {
        info_.ops.push_back(detail::MakeOp<Args...>(name, false, [method](Component* self, auto&... a) -> R {
            return (static_cast<T*>(self)->*method)(a...);
        }));
        return *this;
    }

    // A pointer to a const method is a different type, so getters such as isPlaying need this
    // second overload.
    template <class R, class... Args>
    TypeBuilder& Op(const std::string& name, R (T::*method)(Args...) const) {
        info_.ops.push_back(detail::MakeOp<Args...>(name, false, [method](Component* self, auto&... a) -> R {
            return (static_cast<const T*>(self)->*method)(a...);
        }));
        return *this;
    }

    // For static functions; the component is dropped before the call.
    template <class R, class... Args>
    TypeBuilder& StaticOp(const std::string& name, R (*fn)(Args...)) {
        info_.ops.push_back(
            detail::MakeOp<Args...>(name, true, [fn](Component*, auto&... a) -> R { return fn(a...); }));
        return *this;
    }

private:
    TypeInfo& info_;
};

// ---- registration macros ----------------------------------------------------------------
template <class T>
bool RegisterType(const char* name, const char* baseName, void (*build)(TypeBuilder<T>&)) {
    TypeInfo info;
    info.name = name;
    // A std::string must not be built from a null pointer, so no base is stored as empty text.
    info.baseName = baseName ? baseName : "";
    // The type_info object lives until the program ends, so its address can be kept.
    info.cppType = &typeid(T);
    // Abstract classes, classes without a default constructor and plain classes get no factory,
    // and AddComponent by name then refuses them. They can still be found, and used as a base.
    if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.factory = [] { return std::unique_ptr<Component>(new T()); };
    // Stored before build runs, because the builder must write into the registry's entry and not
    // into the local info, which has been moved from.
    TypeInfo& stored = Registry::Get().Add(std::move(info));
    TypeBuilder<T> builder(stored);
    build(builder);
    // Gives the macro a value to initialise a static with, which is what makes the registration
    // run at program start.
    return true;
}

// VANTARO_COMPONENT(GameLogic) { t.Field("gameMode", &GameLogic::gameMode); ... }
#define VANTARO_TYPE_IMPL(Type, Base)                              \
    static void Vantaro_Build_##Type(TypeBuilder<Type>& t);        \
    [[maybe_unused]] static const bool Vantaro_Registered_##Type = \
        RegisterType<Type>(#Type, Base, &Vantaro_Build_##Type);    \
    static void Vantaro_Build_##Type([[maybe_unused]] TypeBuilder<Type>& t)
// Use it in a source file: the static it defines would register again from each file that included
// it.
#define VANTARO_COMPONENT(Type) VANTARO_TYPE_IMPL(Type, nullptr)
// The base is stored as text and looked up at run time, so a misspelt name still compiles and then
// behaves as if there were no base. It must match the name the base was registered under.
#define VANTARO_COMPONENT_BASE(Type, Base) VANTARO_TYPE_IMPL(Type, #Base)
// Expands like VANTARO_COMPONENT; RegisterType sees that the class is no Component and leaves the
// factory empty. Such a class is described with StaticField and StaticOp, since the casts in Field
// and Op need a Component.
#define VANTARO_CLASS(Type) VANTARO_TYPE_IMPL(Type, nullptr)

// Engine types live in a static library, where a static registrar could be dropped by the
// linker; they register through functions the world calls once instead.
#define VANTARO_ENGINE_TYPE(Type, Base)                                                       \
    static void Vantaro_Build_##Type(TypeBuilder<Type>& t);                                   \
    void VantaroRegister_##Type() { RegisterType<Type>(#Type, Base, &Vantaro_Build_##Type); } \
    static void Vantaro_Build_##Type([[maybe_unused]] TypeBuilder<Type>& t)
