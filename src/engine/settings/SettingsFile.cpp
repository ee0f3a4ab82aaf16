/*
 * Turns the text of a settings file into a GameSettings and writes the defaults back out as JSON,
 * both driven by one table of fields. load_settings_file reads the file under a size cap and hands
 * the text to parse_settings, which looks up each key in the table from fields() and lets that
 * entry check and store its value. Values gather in a local copy that reaches the caller only when
 * the whole text passes, so a failed call leaves the caller's settings as they were. Text that
 * does not parse is read again by JsonErrorPlace to find where.
 */
#include "engine/settings/SettingsFile.h"

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/assets/AssetLimits.h"
#include "engine/runtime/TextPosition.h"
#include "platform/FileRead.h"
#include "platform/Http.h"

namespace engine {
namespace {

using nlohmann::json;

constexpr size_t kMaxSettingsBytes = 1024 * 1024;  // far more than every setting written out

// One settable value: where it sits in the file and how it is read and written.
struct Field {
    // Both are compared exactly, case included, with the names in the file.
    std::string section, key;
    // Reads the value into the settings; false with a description of what is wrong.
    std::function<bool(const json&, GameSettings&, std::string&)> read;
    // The reverse of `read`: it must produce the form that `read` accepts, since
    // default_settings_json builds its file from it.
    std::function<json(const GameSettings&)> write;
};

// The member pointer is captured by both lambdas, so one function serves every address setting. An
// empty text is accepted and stored as it is.
Field address(std::string section, std::string key, std::string GameSettings::*member) {
    return {section, key,
            [member](const json& v, GameSettings& s, std::string& why) {
                // The comma operator sets `why` and then returns false, so a refusal and its
                // reason are one statement.
                if (!v.is_string()) return why = "must be a text", false;
                std::string a = v.get<std::string>();
                if (!a.empty() && !Http::is_web_address(a))
                    return why = "must be empty or an http:// or https:// address", false;
                s.*member = a;
                return true;
            },
            [member](const GameSettings& s) { return json(s.*member); }};
}

Field seconds(std::string key, double AdSimulationSettings::*member) {
    return {"ad_simulation", key,
            [member](const json& v, GameSettings& s, std::string& why) {
                if (!v.is_number()) return why = "must be a number of seconds", false;
                double d = v.get<double>();
                // Both ends are allowed: 0 and 3600 pass, -1 and 3600.5 are refused.
                if (!std::isfinite(d) || d < 0 || d > 3600)
                    return why = "must be from 0 to 3600 seconds", false;
                s.ad_simulation.*member = d;
                return true;
            },
            [member](const GameSettings& s) { return json(s.ad_simulation.*member); }};
}

Field fill(std::string key, double AdSimulationSettings::*member) {
    return {"ad_simulation", key,
            [member](const json& v, GameSettings& s, std::string& why) {
                if (!v.is_number()) return why = "must be a number from 0 to 1", false;
                double d = v.get<double>();
                // Written as a negated range so that a NaN, for which both comparisons are false,
                // would be refused too.
                if (!(d >= 0 && d <= 1)) return why = "must be a number from 0 to 1", false;
                s.ad_simulation.*member = d;
                return true;
            },
            [member](const GameSettings& s) { return json(s.ad_simulation.*member); }};
}

const std::vector<Field>& fields() {
    using G = GameSettings;
    using A = AdSimulationSettings;
    // Built on the first call and kept for the whole run, so pointers to its entries stay valid. A
    // section exists only because some entry names it; adding an entry here is enough for both
    // reading and writing a new setting.
    static const std::vector<Field> all = {
        {"ads", "app_key",
         [](const json& v, G& s, std::string& why) {
             // The type test has to come first: get<std::string>() throws on any other type, and
             // parse_settings calls `read` outside its try block.
             if (!v.is_string() || !Settings::is_app_key(v.get<std::string>()))
                 return why = "must be 8 lowercase hexadecimal characters", false;
             s.ad_app_key = v.get<std::string>();
             return true;
         },
         [](const G& s) { return json(s.ad_app_key); }},
        address("pages", "store", &G::store_page),
        address("pages", "developer", &G::developer_page),
        address("pages", "facebook", &G::facebook_page),
        address("pages", "instagram", &G::instagram_page),
        address("pages", "youtube", &G::youtube_page),
        address("pages", "google", &G::google_page),
        address("pages", "twitter", &G::twitter_page),
        address("pages", "facebook_app", &G::facebook_app_link),
        address("promotion", "sheet", &G::promotion_sheet),
        {"network", "reachability",
         [](const json& v, G& s, std::string& why) {
             // A value that is not a text matches none of the three names and ends in the same
             // refusal as a misspelt one.
             std::string m = v.is_string() ? v.get<std::string>() : "";
             if (m == "auto")
                 s.reachability = ReachabilityMode::Auto;
             else if (m == "reachable")
                 s.reachability = ReachabilityMode::Reachable;
             else if (m == "unreachable")
                 s.reachability = ReachabilityMode::Unreachable;
             else
                 return why = "must be \"auto\", \"reachable\" or \"unreachable\"", false;
             return true;
         },
         [](const G& s) {
             return json(s.reachability == ReachabilityMode::Auto        ? "auto"
                         : s.reachability == ReachabilityMode::Reachable ? "reachable"
                                                                         : "unreachable");
         }},
        {"network", "probe",
         [](const json& v, G& s, std::string& why) {
             if (!v.is_string()) return why = "must be a text", false;
             std::string p = v.get<std::string>();
             // The last colon separates the port, so a host that itself contains colons keeps
             // them.
             size_t colon = p.rfind(':');
             // The order of the tests matters: std::stoi runs only on one to five digits, so it
             // can neither throw nor overflow. For "host:70000" the digits pass, but 70000 is not
             // below 65536 and the text is refused; ":80" fails because its colon is at position
             // 0.
             bool ok =
                 p.empty() || (colon != std::string::npos && colon > 0 && colon + 1 < p.size() &&
                               p.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
                               p.size() - colon - 1 <= 5 && std::stoi(p.substr(colon + 1)) > 0 &&
                               std::stoi(p.substr(colon + 1)) < 65536);
             if (!ok)
                 return why = "must be empty or \"host:port\" with a port from 1 to 65535", false;
             s.reachability_probe = p;
             return true;
         },
         [](const G& s) { return json(s.reachability_probe); }},
        fill("interstitial_fill", &A::interstitial_fill),
        fill("rewarded_fill", &A::rewarded_fill),
        fill("banner_fill", &A::banner_fill),
        seconds("interstitial_ready_after", &A::interstitial_ready_after),
        seconds("rewarded_available_after", &A::rewarded_available_after),
        seconds("banner_loaded_after", &A::banner_loaded_after),
        seconds("interstitial_close_after", &A::interstitial_close_after),
        seconds("rewarded_video_length", &A::rewarded_video_length),
        {"ad_simulation", "reward_before_close",
         [](const json& v, G& s, std::string& why) {
             if (!v.is_boolean()) return why = "must be true or false", false;
             s.ad_simulation.reward_before_close = v.get<bool>();
             return true;
         },
         [](const G& s) { return json(s.ad_simulation.reward_before_close); }},
        {"ad_simulation", "reward_amount",
         [](const json& v, G& s, std::string& why) {
             // 5.0 is refused because JSON numbers with a fraction part are not integers here. The
             // range is tested as long long so that 3000000000 is seen as too large instead of
             // wrapping; after it, get<int>() is sure to fit.
             if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1000000)
                 return why = "must be a whole number from 0 to 1000000", false;
             s.ad_simulation.reward_amount = v.get<int>();
             return true;
         },
         [](const G& s) { return json(s.ad_simulation.reward_amount); }},
        {"ad_simulation", "reward_name",
         [](const json& v, G& s, std::string& why) {
             if (!v.is_string() || v.get<std::string>().size() > 64 ||
                 !Http::is_text(v.get<std::string>()))
                 return why = "must be a text of at most 64 characters", false;
             s.ad_simulation.reward_name = v.get<std::string>();
             return true;
         },
         [](const G& s) { return json(s.ad_simulation.reward_name); }},
    };
    return all;
}

// "line L, column C" of a byte offset in `text`.
std::string line_and_column(const std::string& text, size_t offset) {
    const auto [line, col] = line_column(text, offset);
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Where and why the JSON reader gave up on a text: every value is taken and dropped, and the
// first error is kept with its byte offset. Syntax errors and numbers beyond the range of a
// double (1e999) both end up here, the latter as an out-of-range error with no offset of its own.
class JsonErrorPlace : public nlohmann::json_sax<json> {
  public:
    // Zero-based byte offset into the parsed text; line_and_column turns it into a position for
    // the message.
    size_t offset = 0;
    std::string what;

    // Returning true from a value callback tells the reader to go on; only parse_error stops it.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& ex) override {
        // The reader has just consumed the number, so its start is the position less its length:
        // in "[1e999]" the position is 6 and the token 5 long, giving offset 1.
        if (ex.id == 406) {
            // A number too large for a double: point at its first character.
            offset = position >= last_token.size() ? position - last_token.size() : 0;
            what = "number out of range: " + excerpt(last_token);
        } else {
            // The reader's own message repeats the position; keep only what went wrong.
            std::string m = ex.what();
            const size_t column = m.find("column ");
            const size_t colon = m.find(": ", column == std::string::npos ? 0 : column);
            // `position` counts the bytes read, so the offending byte is the one before it: for
            // "{x" it is 2 and the offset 1.
            offset = position > 0 ? position - 1 : 0;
            what = "not valid JSON (" +
                   excerpt(colon == std::string::npos ? m : m.substr(colon + 2), 200) + ")";
        }
        // Stops the reader, so a later error cannot overwrite this one.
        return false;
    }
};

// "at /SECTION/KEY" with the names shortened and escaped as data files' messages quote them.
std::string place(const std::string& section, const std::string* key = nullptr) {
    std::string p = "at /" + excerpt(pointer_key(section));
    if (key) p += "/" + excerpt(pointer_key(*key));
    return p;
}

}  // namespace

// Stops at the first problem found. Sections and keys are visited in the JSON object's sorted
// order, not in file order, so with several mistakes the one reported need not be the topmost.
bool parse_settings(const std::string& text, const std::string& file_name, GameSettings& out,
                    std::string& error) {
    const std::string where = "settings file " + excerpt(file_name, 300) + ": ";
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception&) {
        // The exception alone does not give an offset for every kind of error, so the same text
        // goes through the SAX reader, which fails at the same place and records it.
        JsonErrorPlace stop;
        json::sax_parse(text, &stop);
        error = where + line_and_column(text, stop.offset) + ": " +
                (stop.what.empty() ? std::string("not valid JSON") : stop.what);
        return false;
    }
    if (!doc.is_object()) {
        error = where + "at the top: must be an object of sections";
        return false;
    }
    // Starts from the defaults, which is how a missing key keeps its built-in value; "{}"
    // therefore yields the defaults alone.
    GameSettings s = GameSettings{};
    for (auto& [section, body] : doc.items()) {
        bool known = false;
        // Checked before the body's type, so a misspelt section is reported as unknown whatever it
        // holds.
        for (const Field& f : fields()) known = known || f.section == section;
        if (!known) {
            error = where + place(section) + ": unknown section";
            return false;
        }
        if (!body.is_object()) {
            error = where + place(section) + ": must be an object";
            return false;
        }
        for (auto& [key, value] : body.items()) {
            const Field* field = nullptr;
            for (const Field& f : fields())
                if (f.section == section && f.key == key) field = &f;
            std::string why;
            // A non-empty `why` is what marks a failure below. A `read` that succeeds must
            // therefore leave it empty, and one that fails without a reason gets a general one.
            if (!field)
                why = "unknown key";
            else if (!field->read(value, s, why) && why.empty())
                why = "bad value";
            if (!why.empty()) {
                error = where + place(section, &key) + ": " + why;
                return false;
            }
        }
    }
    out = s;
    return true;
}

// The size cap applies only here; parse_settings takes text of any length. When the file cannot be
// read, `out` is not touched.
bool load_settings_file(const std::string& path, GameSettings& out, std::string& error) {
    std::string text, why;
    if (!read_text_file(path, kMaxSettingsBytes, text, why)) {
        error = "settings file " + excerpt(path, 300) + ": " + why;
        return false;
    }
    return parse_settings(text, path, out, error);
}

std::string default_settings_json() {
    json doc = json::object();
    GameSettings defaults;
    // Indexing creates each section's object on first use. The keys come out sorted within the
    // JSON object, so the table's order does not show in the text.
    for (const Field& f : fields()) doc[f.section][f.key] = f.write(defaults);
    return doc.dump(2) + "\n";
}

}  // namespace engine
