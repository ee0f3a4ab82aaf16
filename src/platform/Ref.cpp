/*
 * Builds the error text for absent references and logs the failures run_step catches, with
 * separate wording for a missing reference.
 */
#include "platform/Ref.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/Log.h"

namespace ref_detail {

std::string readable_type(const std::type_info& t) {
    int status = 0;
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : t.name();
    // The demangler's buffer comes from malloc and is already copied into out; after a failure it
    // is null, which free accepts.
    std::free(name);
    return out;
}

void throw_missing(const std::type_info& t, const std::string& path) {
    std::string what = "a reference to " + readable_type(t);
    if (!path.empty()) what += " (\"" + path + "\")";
    throw MissingReference(what + " is absent: its target was destroyed or never set");
}

void report_failed_step(const std::string& where, const std::exception* e) {
    // A null e, passed for exceptions outside std::exception, fails this cast and gets the general
    // message.
    if (dynamic_cast<const MissingReference*>(e)) {
        Log::error(where + ": " + e->what() + "; the rest of this step is skipped.");
        return;
    }
    Log::error(where + " failed: " + (e ? e->what() : std::string("unknown error")) +
               "; the rest of this step is skipped.");
}

}  // namespace ref_detail
