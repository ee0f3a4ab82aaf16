#pragma once
// An immutable JSON tree read in one pass: every value is a 24-byte node in one array, the
// members of a container lie next to each other, and texts (unescaped) live in one buffer of
// the document. Objects keep their members sorted by key (bytes compared as unsigned), and of
// repeated keys only the last value remains. Numbers keep their kind: a non-negative integer
// literal that fits 64 bits is unsigned, a negative one that fits is signed, anything else is a
// double (correctly rounded).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/AssetLimits.h"
#include "engine/runtime/TextPosition.h"

namespace engine {

enum class JsonType : uint8_t { Null, Bool, Int, Uint, Float, String, Array, Object };

class JsonDoc;

class JsonValue {
  public:
    struct Node {
        JsonType type = JsonType::Null;
        uint32_t len = 0;      // bytes of a text; members of an array or object
        uint32_t key_off = 0;  // the key of an object member, in the text buffer
        uint32_t key_len = 0;
        union {
            bool b;
            int64_t i;
            uint64_t u;
            double d;
            uint32_t off;  // a text's first byte in the text buffer; a container's first member
        };
        Node() : u(0) {}
    };

    JsonValue() = default;  // no value: what find() gives for a missing key
    JsonValue(const JsonDoc* doc, const Node* node) : doc_(doc), node_(node) {}
    explicit operator bool() const { return node_ != nullptr; }

    JsonType type() const { return node_->type; }
    bool is_null() const { return type() == JsonType::Null; }
    bool is_boolean() const { return type() == JsonType::Bool; }
    bool is_number() const { return type() >= JsonType::Int && type() <= JsonType::Float; }
    bool is_number_integer() const { return type() == JsonType::Int || type() == JsonType::Uint; }
    bool is_number_unsigned() const { return type() == JsonType::Uint; }
    bool is_number_float() const { return type() == JsonType::Float; }
    bool is_string() const { return type() == JsonType::String; }
    bool is_array() const { return type() == JsonType::Array; }
    bool is_object() const { return type() == JsonType::Object; }

    bool as_bool() const { return node_->b; }
    int64_t as_int() const { return node_->i; }
    uint64_t as_uint() const { return node_->u; }
    // Any number as a double (integers converted).
    double as_double() const;
    std::string_view as_string() const;
    // The key of this value when it is an object's member.
    std::string_view key() const;

    // Members of an array or object; null has 0 and any other value 1.
    size_t size() const;
    bool empty() const { return size() == 0; }
    // The i-th member of an array or object (i < size()).
    JsonValue operator[](size_t i) const;
    // The member of an object with this key, or no value.
    JsonValue find(std::string_view key) const;
    JsonValue operator[](std::string_view key) const { return find(key); }
    bool contains(std::string_view key) const { return static_cast<bool>(find(key)); }
    // The index of the member with this key, or size() when there is none.
    size_t index_of(std::string_view key) const;

    class Iterator {
      public:
        Iterator(const JsonDoc* doc, const Node* node) : doc_(doc), node_(node) {}
        JsonValue operator*() const { return {doc_, node_}; }
        Iterator& operator++() {
            ++node_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return node_ != o.node_; }

      private:
        const JsonDoc* doc_;
        const Node* node_;
    };
    // The members of an array or object, in order (an object's sorted by key).
    Iterator begin() const;
    Iterator end() const;

  private:
    friend class JsonDoc;
    const Node* first() const;
    const JsonDoc* doc_ = nullptr;
    const Node* node_ = nullptr;
};

// Where a text is not valid JSON: the byte at which that was found (the text's size when it
// ended too early) and what is wrong.
struct JsonSyntaxError {
    size_t offset = 0;
    std::string what;
};

class JsonDoc {
  public:
    // Reads `text` as one JSON value with only whitespace around it (a leading UTF-8 byte order
    // mark is skipped). With `limits` given, nesting deeper than AssetLimits::kMaxJsonDepth and
    // texts or keys longer than AssetLimits::kMaxTextLength are refused too, with `breach` set.
    // Whichever problem comes first in the text is the one reported. Null on error.
    static std::unique_ptr<JsonDoc> parse(std::string_view text, JsonSyntaxError& error,
                                          LimitBreach* breach = nullptr);
    // A document of its own holding a copy of `value` and everything in it.
    static std::unique_ptr<JsonDoc> copy_of(JsonValue value);

    JsonValue root() const { return {this, &nodes_[root_]}; }

  private:
    friend class JsonValue;
    friend class JsonReader;
    std::vector<JsonValue::Node> nodes_;  // the members of each container next to each other
    std::unique_ptr<char[]> texts_;       // every text and key, unescaped
    uint32_t root_ = 0;
};

// How error messages name the kind of a value: "null", "a boolean", "a string", "an array",
// "an object" or "a number".
const char* json_type_name(JsonValue v);

}  // namespace engine
