/*
 * Turns JSON values into C++ fields, and records for each bindable type how its fields are read
 * and its operations called. A type's static Bind receives a builder: Field and Property store
 * closures that run the FieldCodec for the value's type, and Operation stores a closure that
 * unpacks an Argument and calls the member function. Codecs for containers, optionals and records
 * call their element's codec and hand the LoadContext down, so nested object paths can be
 * resolved. A codec reports a bad value by returning false with `error` set. RegisterType creates
 * the registry entry, links the base and runs Bind, so a base has to be registered before its
 * derived types.
 */
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeInfo.h"

#include <array>
#include <concepts>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

// Declared ahead of its definition because the Record concept below already names it.
template <class T> class FieldsBuilder;

/// Names of the values of an enum used in scene files (`EnumNames<E>::Set` once at start-up).
template <class E> struct EnumNames {
    // One table per enum type, shared by the whole program. Until Set has run it is empty, and
    // then the enum codec refuses every string.
    static inline std::vector<std::pair<std::string, E>> values;
    static inline std::string typeName;
    // Replaces the whole table, so pointers handed out earlier by NameOf no longer hold after a
    // second call.
    static void Set(std::string name, std::vector<std::pair<std::string, E>> v) {
        typeName = std::move(name);
        values = std::move(v);
    }
    // The pointer refers to a string inside `values`. If two names share a value, the first one
    // listed is returned.
    static const char* NameOf(E value) {
        for (auto& [n, v] : values)
            if (v == value)
                return n.c_str();
        return "?";
    }
};

/// A plain record (not a component) whose fields scene files set, such as a table row.
template <class T>
concept Record = requires(FieldsBuilder<T>& b) {
    // Only checked for whether it compiles; nothing is called here. Types derived from Object are
    // excluded below, so the record codec never takes a component by value.
    T::Bind(b);
}
&&!std::is_base_of_v<Object, T>;

std::string JsonTypeName(const nlohmann::json& value);

/// Reads one field value from its JSON form. Specialised for every type a scene can set.
template <class T, class = void> struct FieldCodec;

template <> struct FieldCodec<bool> {
    static bool Read(bool& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        // Strict on purpose of type: the JSON numbers 0 and 1 are not booleans and are refused.
        if (!v.is_boolean()) {
            error = "expected true or false, got " + JsonTypeName(v);
            return false;
        }
        out = v.get<bool>();
        return true;
    }
};

// C++ counts bool as an integral type, so it is excluded here and left to the codec above.
template <class T> struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(T& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        if (!v.is_number_integer()) {
            error = "expected an integer, got " + JsonTypeName(v);
            return false;
        }
        // The JSON parser stores non-negative integers as unsigned and negative ones as signed, so
        // each form is checked in its own 64-bit type. For a uint8_t field, 300 fails here because
        // it exceeds 255, while -1 takes the signed path below and fails against the minimum 0. A
        // value written as 3.0 is a float and was already refused above.
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
                error = "integer out of range";
                return false;
            }
            out = static_cast<T>(u);
            return true;
        }
        const auto i = v.get<int64_t>();
        if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            i > static_cast<int64_t>(std::numeric_limits<T>::max())) {
            error = "integer out of range";
            return false;
        }
        out = static_cast<T>(i);
        return true;
    }
};

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Read(T& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        if (!v.is_number()) {
            error = "expected a number, got " + JsonTypeName(v);
            return false;
        }
        // Integers pass the is_number test too, so a field may be written as 3 instead of 3.0.
        out = v.get<T>();
        return true;
    }
};

template <> struct FieldCodec<std::string> {
    static bool Read(std::string& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        if (!v.is_string()) {
            error = "expected a string, got " + JsonTypeName(v);
            return false;
        }
        out = v.get<std::string>();
        return true;
    }
};

/// Vectors are arrays of numbers of the right length.
bool ReadFloats(float* out, size_t count, const nlohmann::json& v, std::string& error);

template <> struct FieldCodec<math::Vector2> {
    static bool Read(math::Vector2& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        // The address of x is used as the start of a float array, so the components must lie next
        // to each other in order. The two codecs below rely on the same layout.
        return ReadFloats(&out.x, 2, v, error);
    }
};
template <> struct FieldCodec<math::Vector3> {
    static bool Read(math::Vector3& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        return ReadFloats(&out.x, 3, v, error);
    }
};
template <> struct FieldCodec<math::Vector4> {
    static bool Read(math::Vector4& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        return ReadFloats(&out.x, 4, v, error);
    }
};
/// Rotations are written as Euler angles in degrees, [x, y, z].
template <> struct FieldCodec<math::Quaternion> {
    static bool Read(math::Quaternion& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        // Read into a temporary first, so `out` keeps its old rotation when the array is bad.
        math::Vector3 euler;
        if (!ReadFloats(&euler.x, 3, v, error))
            return false;
        out = math::Euler(euler);
        return true;
    }
};
/// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB[AA]".
template <> struct FieldCodec<math::Color> {
    static bool Read(math::Color& out, const nlohmann::json& v, LoadContext&, std::string& error);
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(E& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        if (v.is_string()) {
            // Names are compared exactly, including case, and the first match wins.
            for (auto& [name, value] : EnumNames<E>::values)
                if (name == v.get<std::string>()) {
                    out = value;
                    return true;
                }
            error = "'" + v.get<std::string>() + "' is not a value of " +
                    (EnumNames<E>::typeName.empty() ? std::string("this enum") : EnumNames<E>::typeName);
            return false;
        }
        if (v.is_number_integer()) {
            // An integer is taken as the enum's underlying value and bypasses the name table, so
            // this form also works for an enum whose names were never Set.
            out = static_cast<E>(v.get<int64_t>());
            return true;
        }
        error = "expected an enum name, got " + JsonTypeName(v);
        return false;
    }
};

/// A path to an object; null or "" leaves the reference empty.
template <> struct FieldCodec<Ref<GameObject>> {
    static bool Read(Ref<GameObject>& out, const nlohmann::json& v, LoadContext& context, std::string& error);
};

/// A path to an object whose component of type T is wanted: "Path/To/Object", or
/// {"object": "Path", "component": "TypeName"} where T is a base of several components.
bool ReadComponentRef(Object*& out, const nlohmann::json& v, LoadContext& context, std::string& error,
                      const std::function<Object*(GameObject&)>& pick, const char* wanted);

template <class T> struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool Read(Ref<T>& out, const nlohmann::json& v, LoadContext& context, std::string& error) {
        Object* found = nullptr;
        // Null when T itself is not registered. The lookup below still works then, since it uses
        // GetComponent<T>; only the error text falls back to a general word.
        const TypeInfo* wanted = TypeRegistry::Of<T>();
        if (!ReadComponentRef(
                found, v, context, error, [](GameObject& go) -> Object* { return go.GetComponent<T>(); },
                wanted ? wanted->Name().c_str() : "component"))
            return false;
        // A file may name any registered component type, and ReadComponentRef does not know T, so
        // the result is checked here. For example, naming "Transform" for a Ref<Behaviour> finds a
        // component but fails this cast. A null `found` is the valid empty reference and passes
        // through.
        T* typed = dynamic_cast<T*>(found);
        if (found && !typed) {
            error = "the named component is not a " +
                    std::string(wanted ? wanted->Name() : "component of this field");
            return false;
        }
        out = Ref<T>(typed);
        return true;
    }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static bool Read(std::vector<T>& out, const nlohmann::json& v, LoadContext& context, std::string& error) {
        if (!v.is_array()) {
            error = "expected an array, got " + JsonTypeName(v);
            return false;
        }
        // Elements go into a new vector, so a failure leaves `out` as it was and success replaces
        // its contents instead of appending to them.
        std::vector<T> items(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            if (!FieldCodec<T>::Read(items[i], v[i], context, error)) {
                // Each level puts its index in front of the inner message. In a list of lists, a
                // bad second element of the third list gives "[2]: [1]: ...".
                error = "[" + std::to_string(i) + "]: " + error;
                return false;
            }
        out = std::move(items);
        return true;
    }
};

template <class T, size_t N> struct FieldCodec<std::array<T, N>> {
    static bool Read(std::array<T, N>& out, const nlohmann::json& v, LoadContext& context,
                     std::string& error) {
        // The length must match exactly; a shorter list is not padded with defaults.
        if (!v.is_array() || v.size() != N) {
            error = "expected an array of " + std::to_string(N);
            return false;
        }
        // Elements are read straight into `out`, so after a failure the ones before the bad
        // element already hold their new values.
        for (size_t i = 0; i < N; ++i)
            if (!FieldCodec<T>::Read(out[i], v[i], context, error))
                return false;
        return true;
    }
};

/// Reads the calls of a wired event: [{"object", "component"?, "operation", "argument"?}].
bool ReadPersistentCalls(std::vector<PersistentCall>& out, const nlohmann::json& v, LoadContext& context,
                         std::string& error, ArgKind dynamicKind);

// Maps a parameter type to its argument kind at compile time, ignoring const and references, so
// `const std::string&` gives String. Bool has to be tested before the integral case, which would
// also accept it. The condition of the final static_assert depends on A, so it fires only when an
// unsupported type is actually used.
template <class A> constexpr ArgKind ArgKindOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_integral_v<D>)
        return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<D>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
        return ArgKind::String;
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_pointer_t<D>>)
        return ArgKind::Object;
    else
        static_assert(sizeof(A) == 0, "bindable operations take bool, int, float, string or an object");
}

template <class... Args> struct FieldCodec<Event<Args...>> {
    static bool Read(Event<Args...>& out, const nlohmann::json& v, LoadContext& context, std::string& error) {
        std::vector<PersistentCall> calls;
        // Stays None for events with no argument or with several, so their calls can never receive
        // the event's own value. With exactly one argument, the fold below yields that argument's
        // kind.
        ArgKind dynamicKind = ArgKind::None;
        if constexpr (sizeof...(Args) == 1)
            dynamicKind = (ArgKindOf<Args>(), ...);
        if (!ReadPersistentCalls(calls, v, context, error, dynamicKind))
            return false;
        // Calls are added only after the whole list has been read, so a bad entry leaves the event
        // unchanged. They are added to what the event already has; reading twice into one event
        // does not clear it first.
        for (auto& call : calls)
            out.AddPersistent(std::move(call));
        return true;
    }
};

template <class T> struct FieldCodec<std::optional<T>> {
    static bool Read(std::optional<T>& out, const nlohmann::json& v, LoadContext& context,
                     std::string& error) {
        // Null is handled before the inner codec sees it. For an optional reference, null
        // therefore empties the optional, while "" gives an optional that holds an empty
        // reference.
        if (v.is_null()) {
            out.reset();
            return true;
        }
        T value{};
        if (!FieldCodec<T>::Read(value, v, context, error))
            return false;
        out = std::move(value);
        return true;
    }
};

/// Fills the fields of a type; shared by components and plain records.
template <class T> class FieldsBuilder {
public:
    // Keeps a pointer to the caller's vector, which has to outlive the builder.
    explicit FieldsBuilder(std::vector<FieldInfo>& fields) : m_fields(&fields) {}

    // M is deduced from the member pointer, which selects the codec at compile time. The closure
    // holds only the member pointer; the instance arrives with each read.
    template <class M> FieldsBuilder& Field(std::string name, M T::*member) {
        m_fields->push_back(FieldInfo{std::move(name), [member](void* instance, const nlohmann::json& v,
                                                                LoadContext& context, std::string& error) {
                                          return FieldCodec<M>::Read(Target(instance)->*member, v, context,
                                                                     error);
                                      }});
        return *this;
    }
    /// A field written through a setter (for values with side effects or validation).
    template <class V, class Setter> FieldsBuilder& Property(std::string name, Setter setter) {
        // V cannot be deduced and must be named by the caller, as in Property<float>(...). The
        // value is read in full before `setter(T&, value)` runs, so the setter never sees a value
        // that failed to parse. Its result is ignored, so it cannot reject the field.
        m_fields->push_back(FieldInfo{std::move(name), [setter](void* instance, const nlohmann::json& v,
                                                                LoadContext& context, std::string& error) {
                                          V value{};
                                          if (!FieldCodec<V>::Read(value, v, context, error))
                                              return false;
                                          setter(*Target(instance), value);
                                          return true;
                                      }});
        return *this;
    }

protected:
    /// Component fields are handed an Object*, record fields a T*.
    static T* Target(void* instance) {
        // A void pointer must be cast back to the very type it was made from. For types derived
        // from Object the cast goes through Object* first, because the T part may start at a
        // different address; callers must pass an Object* for those, not a T*.
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(static_cast<Object*>(instance));
        else
            return static_cast<T*>(instance);
    }

    std::vector<FieldInfo>* m_fields;
};

/// Records read field by field through their own Bind.
template <Record T> struct FieldCodec<T> {
    static bool Read(T& out, const nlohmann::json& v, LoadContext& context, std::string& error) {
        // Built once, on the first read of this record type, and then reused. Records need no
        // entry in the TypeRegistry.
        static const std::vector<FieldInfo> fields = [] {
            std::vector<FieldInfo> f;
            FieldsBuilder<T> builder(f);
            T::Bind(builder);
            return f;
        }();
        if (!v.is_object()) {
            error = "expected an object, got " + JsonTypeName(v);
            return false;
        }
        // Only keys present in the JSON are visited, so members that are not mentioned keep the
        // values they had, normally their initialisers. nlohmann::json keeps object keys sorted,
        // so fields are set in key order, not in the order of the file; setters must not rely on
        // file order.
        for (auto it = v.begin(); it != v.end(); ++it) {
            const FieldInfo* field = nullptr;
            for (const FieldInfo& f : fields)
                if (f.name == it.key())
                    field = &f;
            if (!field) {
                error = "unknown field '" + it.key() + "'";
                return false;
            }
            if (!field->read(&out, it.value(), context, error)) {
                // Adds the key to the path in the message. A bad `size` in the third record of a
                // list ends up as "[2]: size: expected a number, got a string".
                error = it.key() + ": " + error;
                return false;
            }
        }
        return true;
    }
};

/// Registration of one component type: fields and bindable operations.
template <class T> class TypeBuilder : public FieldsBuilder<T> {
public:
    // The base class writes directly into the type's field list, while operations and the check go
    // through m_info.
    explicit TypeBuilder(TypeInfo& info) : FieldsBuilder<T>(info.m_fields), m_info(&info) {}

    // Hides the base version only to return TypeBuilder&, so that Operation and Check can follow
    // in the same chain. Property below does the same.
    template <class M> TypeBuilder& Field(std::string name, M T::*member) {
        FieldsBuilder<T>::Field(std::move(name), member);
        return *this;
    }
    template <class V, class Setter> TypeBuilder& Property(std::string name, Setter setter) {
        FieldsBuilder<T>::template Property<V>(std::move(name), setter);
        return *this;
    }

    // Owner is deduced separately from T because the type of &T::Method names the class that
    // declares the method, which may be a base of T. The return value of the method is dropped.
    template <class R, class Owner> TypeBuilder& Operation(std::string name, R (Owner::*fn)()) {
        static_assert(std::is_base_of_v<Owner, T>);
        Add(std::move(name), ArgKind::None, nullptr,
            [fn](Object& target, const Argument&) { (Cast(target)->*fn)(); });
        return *this;
    }
    template <class R, class Owner, class A> TypeBuilder& Operation(std::string name, R (Owner::*fn)(A)) {
        static_assert(std::is_base_of_v<Owner, T>);
        constexpr ArgKind kind = ArgKindOf<A>();
        // Null tells readers that a GameObject is wanted.
        const TypeInfo* objectType = nullptr;
        if constexpr (kind == ArgKind::Object) {
            using Pointee = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<A>>>;
            // The pointee type must already be registered when Bind runs. Otherwise the lookup
            // gives null, which readers take to mean a GameObject.
            if constexpr (!std::is_same_v<Pointee, GameObject>)
                objectType = TypeRegistry::Of<Pointee>();
        }
        // The argument must hold the alternative that belongs to `kind`, since std::get throws on
        // any other. Integers travel as int32_t and floating-point values as float, and are cast
        // to the parameter type here. An object of another type is passed as null by the
        // dynamic_cast, so methods that take an object must cope with null.
        Add(std::move(name), kind, objectType, [fn](Object& target, const Argument& arg) {
            using D = std::remove_cvref_t<A>;
            if constexpr (kind == ArgKind::Bool)
                (Cast(target)->*fn)(std::get<bool>(arg));
            else if constexpr (kind == ArgKind::Int)
                (Cast(target)->*fn)(static_cast<D>(std::get<int32_t>(arg)));
            else if constexpr (kind == ArgKind::Float)
                (Cast(target)->*fn)(static_cast<D>(std::get<float>(arg)));
            else if constexpr (kind == ArgKind::String)
                (Cast(target)->*fn)(std::get<std::string>(arg));
            else
                (Cast(target)->*fn)(dynamic_cast<D>(std::get<Ref<Object>>(arg).Get()));
        });
        return *this;
    }

    /// A check of a loaded instance: `check` appends one line per problem (the loader prefixes
    /// the file and the object).
    TypeBuilder& Check(std::function<void(const T&, std::vector<std::string>&)> check) {
        // There is one check per type, so a second call replaces the first. Checks of base types
        // are kept in their own TypeInfo and run as well.
        m_info->m_check = [check = std::move(check)](const Object& o, std::vector<std::string>& problems) {
            check(static_cast<const T&>(o), problems);
        };
        return *this;
    }

private:
    // Unchecked cast: the caller must have picked the target through this type or one derived from
    // it, as TypeInfo::GetFrom does.
    static T* Cast(Object& target) { return static_cast<T*>(&target); }

    void Add(std::string name, ArgKind kind, const TypeInfo* objectType,
             std::function<void(Object&, const Argument&)> call) {
        // Allocated separately so that its address stays the same when m_operations grows; wired
        // calls keep raw pointers to it.
        auto op = std::make_unique<OperationInfo>();
        op->name = std::move(name);
        op->arg = kind;
        op->objectType = objectType;
        op->call = std::move(call);
        op->owner = m_info;
        m_info->m_operations.push_back(std::move(op));
    }

    TypeInfo* m_info;
};

/// Pick one overload of a member function for registration: WithArg<float>(&T::Method) takes
/// the one-argument form, NoArg(&T::Method) the form without arguments.
template <class A, class R, class T> constexpr auto WithArg(R (T::*fn)(A)) {
    return fn;
}
template <class R, class T> constexpr auto NoArg(R (T::*fn)()) {
    return fn;
}

/// Registers T under `name` with base type `Base` (whose fields and operations it inherits) and
/// calls T::Bind to add its own. Component types get a factory; GameObject none.
template <class T, class Base> const TypeInfo* RegisterType(std::string name) {
    bool already = false;
    // If the name is taken, the existing entry comes back and the early return below keeps Bind
    // from adding its fields and operations a second time.
    TypeInfo* info = TypeRegistry::Add(std::move(name), typeid(T), already);
    if (already)
        return info;
    // Looked up once, at this moment. If Base is not registered yet, m_base stays null and
    // inherited fields and operations are not found.
    if constexpr (!std::is_void_v<Base>)
        info->m_base = TypeRegistry::Of<Base>();
    // The dynamic_cast accepts derived objects too, so looking for a base type finds any component
    // derived from it.
    info->m_isInstance = [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; };
    // Abstract types and types without a default constructor get no factory, and TypeInfo::Create
    // returns null for them.
    if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> &&
                  !std::is_abstract_v<T>)
        info->m_create = [] { return std::unique_ptr<Component>(new T()); };
    // Types without a Bind that accepts this builder are still registered; they simply add nothing
    // to what they inherit.
    if constexpr (requires(TypeBuilder<T> & b) { T::Bind(b); }) {
        TypeBuilder<T> builder(*info);
        T::Bind(builder);
    }
    return info;
}

} // namespace engine
