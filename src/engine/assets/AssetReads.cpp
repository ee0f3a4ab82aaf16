/*
 * Turns JSON values into plain C++ values and refuses those of the wrong type or range by throwing
 * DataError. The place is rendered into a pointer only when an error is thrown, so a successful
 * read builds no text. Vectors and colours go element by element through read_number(), with the
 * index added to the place, so a message names the bad element. The sign checks return their
 * argument unchanged and can wrap a read.
 */
#include "engine/assets/AssetReads.h"

#include <cmath>

namespace engine::loader_detail {

std::string format_error(const std::string& file, const std::string& pointer,
                         const std::string& what) {
    return file + ": at " +
           (pointer.empty() ? std::string("the top level") : short_pointer(pointer)) + ": " + what;
}

// --- checked reads of plain values; each throws DataError naming the place ---

float read_number(JsonValue j, const Place& ptr) {
    if (!j.is_number()) throw DataError{ptr, "expected a number, got " + type_name(j)};
    double v = j.as_double();
    // NaN compares false with any limit, so it needs the isfinite test; the limit also keeps the
    // cast to float finite.
    if (!std::isfinite(v) || std::fabs(v) > 1e9) throw DataError{ptr, "number out of range"};
    return static_cast<float>(v);
}

int read_int(JsonValue j, const Place& ptr) {
    // The parser stores integers without a minus sign as unsigned and those with one as signed, so
    // both forms are range-checked before the cast.
    if (j.is_number_integer()) {
        // An unsigned value above the signed range is out of range too (not wrapped around).
        if (j.is_number_unsigned() ? j.as_uint() > INT32_MAX
                                   : j.as_int() < INT32_MIN || j.as_int() > INT32_MAX)
            throw DataError{ptr, "integer out of range"};
        return static_cast<int>(j.is_number_unsigned() ? static_cast<int64_t>(j.as_uint())
                                                       : j.as_int());
    }
    if (j.is_number_float()) {
        double v = j.as_double();
        // Accepts whole values spelled as floats: 3e2 gives 300, while 2.5 is refused. The bound
        // keeps the cast to int in range.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 2e9)
            return static_cast<int>(v);
        throw DataError{ptr, "expected a whole number"};
    }
    throw DataError{ptr, "expected a whole number, got " + type_name(j)};
}

bool read_bool(JsonValue j, const Place& ptr) {
    if (!j.is_boolean()) throw DataError{ptr, "expected true or false, got " + type_name(j)};
    return j.as_bool();
}

std::string read_string(JsonValue j, const Place& ptr) {
    if (!j.is_string()) throw DataError{ptr, "expected a string, got " + type_name(j)};
    return std::string(j.as_string());
}

Vec3 read_vec3(JsonValue j, const Place& ptr) {
    // size() is 1 for a number or a string, so the array test has to accompany the count.
    if (!j.is_array() || j.size() != 3)
        throw DataError{ptr, "expected an array of 3 numbers, got " + type_name(j)};
    return {read_number(j[0], at(ptr, 0)), read_number(j[1], at(ptr, 1)),
            read_number(j[2], at(ptr, 2))};
}

Vec2 read_vec2(JsonValue j, const Place& ptr) {
    if (!j.is_array() || j.size() != 2)
        throw DataError{ptr, "expected an array of 2 numbers, got " + type_name(j)};
    return {read_number(j[0], at(ptr, 0)), read_number(j[1], at(ptr, 1))};
}

Color read_color(JsonValue j, const Place& ptr) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw DataError{ptr, "expected a colour [r, g, b] or [r, g, b, a], got " + type_name(j)};
    // With three channels given, alpha stays 1.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        c[i] = read_number(j[i], at(ptr, i));
        if (c[i] < 0) throw DataError{at(ptr, i), "colour channels must not be negative"};
    }
    return {c[0], c[1], c[2], c[3]};
}

float non_negative(float v, const Place& ptr) {
    if (v < 0) throw DataError{ptr, "must not be negative (got " + std::to_string(v) + ")"};
    return v;
}
float positive(float v, const Place& ptr) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(v > 0)) throw DataError{ptr, "must be greater than 0 (got " + std::to_string(v) + ")"};
    return v;
}
Vec3 non_negative(Vec3 v, const Place& ptr) {
    non_negative(v.x, at(ptr, 0));
    non_negative(v.y, at(ptr, 1));
    non_negative(v.z, at(ptr, 2));
    return v;
}

}  // namespace engine::loader_detail
