// The loader's JSON tree against the general-purpose parser it replaced: the same trees (kinds,
// values bit for bit, key order, repeated keys) for every data file and for tricky texts, and
// the same verdict, on the same line and column, for broken texts.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/AssetLoader.h"
#include "engine/assets/JsonDoc.h"

using engine::JsonDoc;
using engine::JsonType;
using engine::JsonValue;
using nlohmann::json;

namespace {

// The first difference between the two trees, or "" when they are the same.
std::string difference(const json& want, JsonValue got, const std::string& at) {
    // Names the place as a slash-separated path. The root's own path is empty, so a wrong kind
    // there reads "/: kind ...", while one in the second element of "a" reads "/a/1: kind ...".
    auto differ = [&](const std::string& what) { return (at.empty() ? "/" : at) + ": " + what; };
    // The reference keeps signed and unsigned whole numbers apart: 1 parses as unsigned, -1 and -0
    // as signed. A whole number that fits neither 64-bit type, such as 18446744073709551616,
    // becomes a float. The loader's tree must make the same choices.
    JsonType expected;
    switch (want.type()) {
        case json::value_t::null:
            expected = JsonType::Null;
            break;
        case json::value_t::boolean:
            expected = JsonType::Bool;
            break;
        case json::value_t::number_integer:
            expected = JsonType::Int;
            break;
        case json::value_t::number_unsigned:
            expected = JsonType::Uint;
            break;
        case json::value_t::number_float:
            expected = JsonType::Float;
            break;
        case json::value_t::string:
            expected = JsonType::String;
            break;
        case json::value_t::array:
            expected = JsonType::Array;
            break;
        case json::value_t::object:
            expected = JsonType::Object;
            break;
        default:
            // Returning here also keeps `expected` from being read unset below.
            return differ("unexpected kind");
    }
    // The kind is settled first, so each accessor below is called only on a value of its own kind.
    if (got.type() != expected) return differ("kind " + std::to_string(int(got.type())));
    // Sizes must agree before the children are walked, so that no index runs past the end of
    // `got`. Scalars are compared too: the reference gives null size 0 and a string, number or
    // boolean size 1, so a string's size is not its length.
    if (got.size() != want.size()) return differ("size " + std::to_string(got.size()));
    switch (expected) {
        case JsonType::Bool:
            return got.as_bool() == want.get<bool>() ? "" : differ("boolean");
        case JsonType::Int:
            return got.as_int() == want.get<int64_t>() ? "" : differ("integer");
        case JsonType::Uint:
            return got.as_uint() == want.get<uint64_t>() ? "" : differ("unsigned");
        case JsonType::Float:
            // The bits are compared because == would let 0.0 pass for -0.0.
            return std::bit_cast<uint64_t>(got.as_double()) ==
                           std::bit_cast<uint64_t>(want.get<double>())
                       ? ""
                       : differ("double " + std::to_string(got.as_double()));
        case JsonType::String:
            return got.as_string() == want.get<std::string>() ? "" : differ("text");
        case JsonType::Array:
            // Stops at the first child that differs and returns its message unchanged, since the
            // path built on the way down already names the full place.
            for (size_t i = 0; i < want.size(); ++i)
                if (auto d = difference(want[i], got[i], at + "/" + std::to_string(i)); !d.empty())
                    return d;
            return "";
        case JsonType::Object: {
            // The reference keeps an object's members sorted by key and lets the last of repeated
            // keys win. {"b": 1, "a": 2, "b": 3} therefore has size 2, with a = 2 at index 0 and b
            // = 3 at index 1, and `got` must hold the same pairs at the same indexes.
            size_t i = 0;
            for (auto& [key, value] : want.items()) {
                const std::string place = at + "/" + key;
                if (got[i].key() != key)
                    return differ("key " + std::string(got[i].key()) + " for " + key);
                // Position and lookup are separate ways in, so a key found by walking must also be
                // found by name, at the same index.
                if (got.index_of(key) != i || !got.contains(key)) return differ("lookup of " + key);
                if (auto d = difference(value, got[i], place); !d.empty()) return d;
                ++i;
            }
            // A lookup that answers yes to everything would pass the loop above, so one key that
            // no text here holds is tried as well. The space after \x01 ends the escape; without
            // it the "a" would be read as another hex digit.
            return got.contains("\x01 absent") ? differ("lookup of an absent key") : "";
        }
        default:
            return "";
    }
}

// Returns "" when both parsers accept the text and build the same tree, otherwise a message for
// the failed expectation to print. It is meant for good texts only: a rejection by either side
// counts as a difference.
std::string compare(const std::string& text) {
    engine::JsonSyntaxError error;
    auto doc = JsonDoc::parse(text, error);
    json want;
    try {
        want = json::parse(text);
    } catch (const json::exception& e) {
        return std::string("the reference rejects it: ") + e.what();
    }
    if (!doc) return "rejected at " + std::to_string(error.offset) + ": " + error.what;
    if (auto d = difference(want, doc->root(), ""); !d.empty()) return d;
    // A copy of the tree is the same tree.
    return difference(want, JsonDoc::copy_of(doc->root())->root(), "(copy)");
}

}  // namespace

TEST(JsonDoc, EveryDataFileReadsAsTheReferenceReadsIt) {
    size_t files = 0;
    for (auto& entry :
         std::filesystem::recursive_directory_iterator(engine::AssetLoader::default_root())) {
        if (entry.path().extension() != ".json") continue;
        // Binary mode hands both parsers the exact bytes of the file, with no line-end
        // translation.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(compare(text.str()), "") << entry.path();
        ++files;
    }
    // A wrong or empty folder would make the loop compare nothing and pass, so a minimum count is
    // required.
    EXPECT_GT(files, 50u);
}

TEST(JsonDoc, TrickyTextsReadAsTheReferenceReadsThem) {
    // A thousand nested arrays, the innermost empty; `difference` recurses once per level.
    const std::string deep = std::string(1000, '[') + std::string(1000, ']');
    const char* texts[] = {
        R"({"b": 1, "a": 2, "b": 3, "c": {"z": 1, "z": [2], "y": null}})",
        R"({"k": 1, "K": 2, "é": 3, "e": 4, "": 5, "ka": 6, "\u0000": 7, "\u00ff": 8})",
        "[0, -0, 1, -1, 9223372036854775807, 9223372036854775808, -9223372036854775808,"
        " -9223372036854775809, 18446744073709551615, 18446744073709551616, 9007199254740993,"
        " 100000000000000000000000000]",
        "[-0.0, 0.0, 1e308, 1.7976931348623157e308, 1e-320, 4.9e-324, 2e-324, 1e-400, -1e-400,"
        " 2.2250738585072011e-308, 0.1, 1E5, 1e+5, 1.5e-5, 123.456e-7, 0.30000000000000004,"
        " 9007199254740993.0, 1.00000000000000011102230246251565404236316680908203125, 1e22, 1e23,"
        " 9007199254740992.0, 900719925474099.3e1, 4.35e-22, 5e-23, 12345678901234567890e-3,"
        " 0.000000000000000000001, 1234567.8901234567, -168.1158, 2.5E+2, 7e-0]",
        R"(["", "a\"b\\c\/d\b\f\n\r\t", "\u0041\u00e9\u20ac\uD83D\uDE00\uDBFF\uDFFF", "\u0000x", "é€😀"])",
        "[true, false, null, {}, [], [{}], {\"a\": []}]",
        " \t\r\n{ \"a\" : [ 1 , 2 ] }\n\t ",
        "\"top\"",
        "42",
        "\xEF\xBB\xBF{\"after a byte order mark\": true}",
    };
    for (const char* t : texts) EXPECT_EQ(compare(t), "") << t;
    EXPECT_EQ(compare(deep), "");
}

TEST(JsonDoc, BrokenTextsAreRejectedWhereTheReferenceRejectsThem) {
    // Strings rather than char pointers, because the last text holds a real zero byte and needs
    // its length of 3 given.
    const std::string texts[] = {
        "",
        "   ",
        "{\"a\": [1, 2",
        "{\"a\": 1,}",
        "[1, 2,]",
        "{\"a\" 1}",
        "{\"a\": 1 \"b\": 2}",
        "{1: 2}",
        "[1 2]",
        "\"bad \\x escape\"",
        "\"\\u12G4\"",
        "\"lone \\uD800 high\"",
        "\"\\uD800\\u0041\"",
        "\"\\uD800x\"",
        "\"lone \\uDC00 low\"",
        "\"bad \xC3\x28 utf8\"",
        "\"\xE0\x80\x80 overlong\"",
        "\"\xED\xA0\x80 surrogate\"",
        "\"\xF4\x90\x80\x80 too high\"",
        "\"\xFF\"",
        "\"cut \xE2\x82",
        "\"tab\there\"",
        "\"new\nline\"",
        "01",
        "[01]",
        "+1",
        ".5",
        "1.",
        "1.e5",
        "1e",
        "1e+",
        "-",
        "-x",
        "NaN",
        "Infinity",
        "[-Infinity]",
        "1 2",
        "{} []",
        "true false",
        "tru",
        "nul",
        "falsy",
        "\"unterminated",
        "\xEF\xBB",
        "\xEF\xBB{}",
        "{} \xEF\xBB\xBF",
        "[1, /* comment */ 2]",
        "{\n  \"a\": 1,\n  \"b\": [1, 2,\n    ]\n}",
        "[1e999]",
        "{\"x\":\n [0, -1e999]}",
        "[1" + std::string(400, '0') + "]",
        std::string("[\0]", 3),
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        engine::JsonSyntaxError error;
        EXPECT_EQ(JsonDoc::parse(t, error), nullptr);
        size_t reference = 0;
        try {
            const json accepted = json::parse(t);
            ADD_FAILURE() << "the reference accepts it: " << accepted.dump();
        } catch (const json::parse_error& e) {
            // The reference counts bytes from 1 and our offset counts from 0. In {"a": 1,} it
            // stops at byte 9, the closing brace, which is offset 8.
            reference = e.byte - 1;
        } catch (const json::out_of_range& e) {
            // A number too large: the reference names it without a place; it is where it starts.
            std::string what = e.what();
            // The message quotes the number, so the text between the first and last quote is
            // searched for in the input. For [1e999] that finds 1e999 at offset 1.
            auto q1 = what.find('\''), q2 = what.rfind('\'');
            reference = t.find(what.substr(q1 + 1, q2 - q1 - 1));
        }
        // Both offsets go through the same conversion, so a failure means that a user would be
        // sent to a different place.
        EXPECT_EQ(engine::line_column(t, error.offset), engine::line_column(t, reference))
            << "ours at " << error.offset << " (" << error.what << "), the reference's at "
            << reference;
    }
}
