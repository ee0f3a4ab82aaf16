#pragma once
// What every stage of the loader reads a data file with: places in the file, the error found at
// a place, checked reads of plain values and objects whose keys are checked. Internal to the
// loader's sources.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/assets/JsonDoc.h"
#include "platform/Math.h"

namespace engine::loader_detail {

// A place in the file: the steps from the top (or from a record that renders its own pointer),
// made into a JSON pointer only when a message needs it. A place refers to its parent, so it
// lives no longer than the call that made it.
struct Place {
    enum class Kind : uint8_t { Top, Rendered, Key, Index };
    using Render = std::string (*)(const void*);
    const Place* parent = nullptr;
    std::string_view key;
    size_t index = 0;
    Render render = nullptr;  // with its argument, for a rendered place
    const void* arg = nullptr;
    Kind kind = Kind::Top;

    Place() = default;
    Place(Render r, const void* a) : render(r), arg(a), kind(Kind::Rendered) {}
    Place(const Place& p, std::string_view k) : parent(&p), key(k), kind(Kind::Key) {}
    Place(const Place& p, size_t i) : parent(&p), index(i), kind(Kind::Index) {}

    std::string str() const {
        std::string out = parent ? parent->str() : std::string();
        switch (kind) {
            case Kind::Top:
                break;
            case Kind::Rendered:
                out += render(arg);
                break;
            case Kind::Key:
                out += '/';
                out += pointer_key(key);
                break;
            case Kind::Index:
                out += '/';
                out += std::to_string(index);
                break;
        }
        return out;
    }
};

inline Place at(const Place& p, std::string_view key) { return {p, key}; }
inline Place at(const Place& p, size_t i) { return {p, i}; }

// A problem at a place of the file; turned into the message "<file>: at <place>: <what>".
struct DataError {
    std::string pointer;
    std::string what;
    DataError() = default;
    DataError(std::string pointer_, std::string what_)
        : pointer(std::move(pointer_)), what(std::move(what_)) {}
    DataError(const Place& place, std::string what_)
        : pointer(place.str()), what(std::move(what_)) {}
};

std::string format_error(const std::string& file, const std::string& pointer,
                         const std::string& what);

inline std::string type_name(JsonValue j) { return json_type_name(j); }

// --- checked reads of plain values; each throws DataError naming the place ---

float read_number(JsonValue j, const Place& ptr);
int read_int(JsonValue j, const Place& ptr);
bool read_bool(JsonValue j, const Place& ptr);
std::string read_string(JsonValue j, const Place& ptr);
Vec3 read_vec3(JsonValue j, const Place& ptr);
Vec2 read_vec2(JsonValue j, const Place& ptr);
Color read_color(JsonValue j, const Place& ptr);

// The keys an object of one kind may have. A key's slot is found when the program is compiled,
// so a misspelt key in the reader does not compile.
template <size_t N>
struct KeySet {
    std::array<std::string_view, N> names;
    consteval size_t operator[](std::string_view key) const {
        for (size_t i = 0; i < N; ++i)
            if (names[i] == key) return i;
        throw "not a key of this set";
    }
};
template <class... K>
consteval auto key_set(K... keys) {
    return KeySet<sizeof...(K)>{{std::string_view(keys)...}};
}

// The members of an object by the slot of their key, found in one walk over the members, so
// that the reader asks for each key without searching. A key outside the first `allowed` keys of
// the set is an error; members come sorted by key, so the first unknown key in that order is
// the one reported.
template <size_t N>
class Members {
  public:
    Members(JsonValue obj, const Place& ptr, const KeySet<N>& keys, size_t allowed = N) {
        if (!obj.is_object()) throw DataError{ptr, "expected an object, got " + type_name(obj)};
        for (JsonValue member : obj) {
            const std::string_view key = member.key();
            size_t i = 0;
            while (i < allowed && keys.names[i] != key) ++i;
            if (i == allowed) throw DataError{at(ptr, key), "unknown key \"" + excerpt(key) + "\""};
            values_[i] = member;
        }
    }
    // The member in this slot, or no value.
    JsonValue operator[](size_t slot) const { return values_[slot]; }

  private:
    std::array<JsonValue, N> values_{};
};

float non_negative(float v, const Place& ptr);
float positive(float v, const Place& ptr);
Vec3 non_negative(Vec3 v, const Place& ptr);

}  // namespace engine::loader_detail
