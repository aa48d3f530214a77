#pragma once
// What a layout file may bind on a component: each component type that layout files use declares
// its authored fields and its handlers once,
//
//     static void describe(eng::ui::Schema<HomeScreen>& s) {
//         s.field("levelLabel", &HomeScreen::levelLabel).handler("OnPlayButtonPressed",
//         &HomeScreen::OnPlayButtonPressed);
//     }
//
// and is registered by name (`LayoutRegistry::instance().add<HomeScreen>("HomeScreen")`). A layout
// then sets {"type": "HomeScreen", "fields": {"levelLabel": "Level"}} and {"button": {"onClick":
// "OnPlayButtonPressed"}}. References are paths below the layout's root and are re-pointed when the
// template is copied, whether or not the component's own remap() knows of them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
struct Sprite;
class AudioClip;
}  // namespace eng

namespace eng::ui {

// One authored value while a layout is read. Each accessor reports its own error (naming the file,
// the object and the field) and returns empty when the value does not fit.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    virtual std::optional<double> number() const = 0;
    virtual std::optional<bool> boolean() const = 0;
    virtual std::optional<std::string> string() const = 0;
    virtual std::optional<Color> color() const = 0;
    virtual std::optional<Vec2> vec2() const = 0;
    // A path below the layout's root ("" is the root itself).
    virtual Object* object() const = 0;
    virtual std::shared_ptr<Sprite> sprite() const = 0;
    virtual std::shared_ptr<AudioClip> audio() const = 0;
    // Array values.
    virtual size_t size() const = 0;
    virtual std::unique_ptr<FieldReader> at(size_t i) const = 0;
    virtual void error(const std::string& message) const = 0;
};

struct FieldSpec {
    std::string name;
    // What the value must be, for messages: "number", "path to an object with Label", ... Worked
    // out only when a message needs it (naming a type demangles it: a cost at every registration).
    std::string (*kindOf)() = nullptr;
    std::string kindText;  // when kindOf is not set
    std::function<void(Component&, const FieldReader&)> set;
    std::string kind() const { return kindOf ? kindOf() : kindText; }
};

struct HandlerSpec {
    std::string name;
    std::function<void(Component&)> call;
};

struct ComponentSchema {
    std::string type;
    std::type_index id = typeid(void);
    std::function<Component*(Object&)> add;
    std::vector<FieldSpec> fields;
    std::vector<HandlerSpec> handlers;
    // Re-points the reference fields of a copy.
    std::vector<std::function<void(Component&, const CloneMap&)>> remaps;

    const FieldSpec* field(std::string_view name) const {
        for (auto& f : fields)
            if (f.name == name) return &f;
        return nullptr;
    }
    const HandlerSpec* handler(std::string_view name) const {
        for (auto& h : handlers)
            if (h.name == name) return &h;
        return nullptr;
    }
};

namespace detail {
std::string prettyType(const std::type_info& t);

template <typename T>
T* resolveTarget(const FieldReader& r, Object* o) {
    if (!o) return nullptr;
    if constexpr (std::is_same_v<T, Object>) {
        return o;
    } else {
        T* c = o->getComponent<T>();
        if (!c) r.error("the object has no " + prettyType(typeid(T)));
        return c;
    }
}
}  // namespace detail

template <typename C>
class Schema {
public:
    explicit Schema(ComponentSchema& s) : s_(s) {}

    // A member of C or of one of its bases.
    template <typename M, typename B>
    requires std::is_base_of_v<B, C> Schema& field(std::string name, M B::*member) {
        FieldSpec f;
        f.name = std::move(name);
        f.kindOf = &kindOf<M>;
        f.set = [member](Component& comp, const FieldReader& r) { read(static_cast<C&>(comp).*member, r); };
        s_.fields.push_back(std::move(f));
        if constexpr (isReference<M>()) {
            s_.remaps.push_back(
                [member](Component& comp, const CloneMap& m) { remapValue(static_cast<C&>(comp).*member, m); });
        }
        return *this;
    }

    // A field set through code (an enum, a setter): `set` reads the value itself.
    Schema& custom(std::string name, std::string kind, std::function<void(C&, const FieldReader&)> set) {
        FieldSpec f;
        f.name = std::move(name);
        f.kindText = std::move(kind);
        f.set = [set = std::move(set)](Component& comp, const FieldReader& r) { set(static_cast<C&>(comp), r); };
        s_.fields.push_back(std::move(f));
        return *this;
    }

    template <typename B>
    requires std::is_base_of_v<B, C> Schema& handler(std::string name, void (B::*method)()) {
        s_.handlers.push_back({std::move(name), [method](Component& comp) { (static_cast<C&>(comp).*method)(); }});
        return *this;
    }
    Schema& handler(std::string name, std::function<void(C&)> fn) {
        s_.handlers.push_back({std::move(name), [fn = std::move(fn)](Component& comp) { fn(static_cast<C&>(comp)); }});
        return *this;
    }

private:
    template <typename T>
    struct IsRef : std::false_type {};
    template <typename T>
    struct IsRef<Ref<T>> : std::true_type {
        using type = T;
    };
    template <typename T>
    struct IsVector : std::false_type {};
    template <typename T>
    struct IsVector<std::vector<T>> : std::true_type {
        using type = T;
    };

    template <typename M>
    static constexpr bool isReference() {
        if constexpr (IsVector<M>::value)
            return isReference<typename IsVector<M>::type>();
        else
            return IsRef<M>::value || std::is_pointer_v<M>;
    }

    template <typename M>
    static std::string kindOf() {
        if constexpr (std::is_same_v<M, bool>)
            return "true or false";
        else if constexpr (std::is_arithmetic_v<M>)
            return "number";
        else if constexpr (std::is_same_v<M, std::string>)
            return "text";
        else if constexpr (std::is_same_v<M, Color>)
            return "colour";
        else if constexpr (std::is_same_v<M, Vec2>)
            return "[x, y]";
        else if constexpr (std::is_same_v<M, std::shared_ptr<Sprite>>)
            return "picture path";
        else if constexpr (std::is_same_v<M, std::shared_ptr<AudioClip>>)
            return "sound path";
        else if constexpr (IsRef<M>::value)
            return targetKind<typename IsRef<M>::type>();
        else if constexpr (std::is_pointer_v<M>)
            return targetKind<std::remove_pointer_t<M>>();
        else if constexpr (IsVector<M>::value)
            return "list of " + kindOf<typename IsVector<M>::type>();
        else
            static_assert(sizeof(M) == 0, "a layout cannot bind a field of this type");
    }
    template <typename T>
    static std::string targetKind() {
        if constexpr (std::is_same_v<T, Object>)
            return "path to an object";
        else
            return "path to an object with " + detail::prettyType(typeid(T));
    }

    template <typename M>
    static void read(M& out, const FieldReader& r) {
        if constexpr (std::is_same_v<M, bool>) {
            if (auto v = r.boolean()) out = *v;
        } else if constexpr (std::is_arithmetic_v<M>) {
            if (auto v = r.number()) out = static_cast<M>(*v);
        } else if constexpr (std::is_same_v<M, std::string>) {
            if (auto v = r.string()) out = *v;
        } else if constexpr (std::is_same_v<M, Color>) {
            if (auto v = r.color()) out = *v;
        } else if constexpr (std::is_same_v<M, Vec2>) {
            if (auto v = r.vec2()) out = *v;
        } else if constexpr (std::is_same_v<M, std::shared_ptr<Sprite>>) {
            if (auto v = r.sprite()) out = v;
        } else if constexpr (std::is_same_v<M, std::shared_ptr<AudioClip>>) {
            if (auto v = r.audio()) out = v;
        } else if constexpr (IsRef<M>::value) {
            using T = typename IsRef<M>::type;
            if (T* t = detail::resolveTarget<T>(r, r.object())) out.reset(t);
        } else if constexpr (std::is_pointer_v<M>) {
            using T = std::remove_pointer_t<M>;
            if (T* t = detail::resolveTarget<T>(r, r.object())) out = t;
        } else if constexpr (IsVector<M>::value) {
            out.clear();
            for (size_t i = 0; i < r.size(); ++i) {
                typename IsVector<M>::type item{};
                read(item, *r.at(i));
                out.push_back(std::move(item));
            }
        }
    }

    template <typename M>
    static void remapValue(M& v, const CloneMap& m) {
        if constexpr (IsVector<M>::value) {
            for (auto& item : v) remapValue(item, m);
        } else {
            m.remap(v);
        }
    }

    ComponentSchema& s_;
};

// How "tag" on a label or a picture is honoured: localization lives outside the engine, so the game
// says which component to add and which tags exist.
enum class TagTarget { Label, RichLabel, Image };
struct TagSupport {
    std::function<void(Object&, const std::string& tag, TagTarget)> attach;
    // Whether the string tables know the tag (unset: every tag is accepted).
    std::function<bool(const std::string& tag, TagTarget)> exists;
    // For code outside the game that fills a plain label itself (the vendor stand-ins' panels):
    // points the label at a tag, each placeholder ("{seconds}") replaced by its value, shown at once
    // and again at every language change. Unset (no localization in the program): false, and the
    // label is the caller's to fill.
    using Values = std::vector<std::pair<std::string, std::string>>;
    std::function<bool(Object&, const std::string& tag, const Values& values)> retag;
};

class LayoutRegistry {
public:
    static LayoutRegistry& instance();

    // Registers C under `type` with the fields and handlers of C::describe.
    template <typename C>
    void add(std::string type) {
        add<C>(std::move(type), [](Schema<C>& s) { C::describe(s); });
    }
    template <typename C>
    void add(std::string type, const std::function<void(Schema<C>&)>& describe) {
        ComponentSchema s;
        s.type = type;
        s.id = typeid(C);
        s.add = [](Object& o) -> Component* { return o.addComponent<C>(); };
        Schema<C> builder(s);
        if (describe) describe(builder);
        put(std::move(s));
    }

    const ComponentSchema* find(std::string_view type) const;
    const ComponentSchema* find(std::type_index id) const;
    std::vector<std::string> typeNames() const;

    TagSupport tags;

private:
    LayoutRegistry();
    void put(ComponentSchema s);
    std::unordered_map<std::string, ComponentSchema> byName_;
    std::unordered_map<std::type_index, std::string> byId_;
};

}  // namespace eng::ui
