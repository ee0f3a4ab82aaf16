// PrefStore: every read is served from the in-memory map; writes change the map at once and
// queue one change per key, which commit() hands to the back end as a single batch.
#include "platform/PrefStore.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/store/MemoryStore.h"
#include "platform/Globals.h"
#include "platform/Log.h"

namespace {

using Entry = StoreBackend::Entry;

struct State {
    std::unordered_map<std::string, Entry> values;
    // Changes since the last successful commit, one per key in the order first written.
    std::vector<Entry> pending;
    // Position of each key's change in `pending`. The positions hold because `pending` only grows
    // until it is cleared as a whole, so the two must always be cleared together.
    std::unordered_map<std::string, size_t> pending_index;
    // Never null, so writes and commits work before use_backend is called.
    std::unique_ptr<StoreBackend> backend = std::make_unique<MemoryStore>();
    std::unordered_set<std::string> kind_warned;
    std::unordered_set<std::string> not_finite_warned;
    bool failing = false;  // the last batch was refused; log again only after a success
};

State& state() {
    static State s;
    return s;
}

// Floats are compared by their bits: with ==, a stored NaN would never equal itself and would be
// queued on every write, while -0.0 would be lost over 0.0.
bool same_value(const Entry& a, const Entry& b) {
    if (a.is_float != b.is_float) return false;
    return a.is_float ? std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f) : a.i == b.i;
}

// Writing a=1, b=2, a=3 leaves the queue as a=3, b=2: the second write to a key replaces its
// queued change in place. A key set back to its saved value before a commit is still queued.
void write(const std::string& key, const Entry& value) {
    State& s = state();
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        // Pending changes always mirror memory, so an unchanged value needs no new change.
        if (same_value(it->second, value)) return;
        it->second = value;
    } else {
        s.values.emplace(key, value);
    }
    auto p = s.pending_index.find(key);
    if (p != s.pending_index.end()) {
        s.pending[p->second] = value;
    } else {
        s.pending_index.emplace(key, s.pending.size());
        s.pending.push_back(value);
    }
}

void warn_kind_once(const std::string& key, const char* stored, const char* asked) {
    State& s = state();
    if (!s.kind_warned.insert(key).second) return;
    Log::warning("PrefStore: key \"" + key + "\" holds " + stored + " but is read as " + asked +
                 "; the value is converted");
}

// A float that is not finite (a damaged or hand-edited file, a runaway sum) reads as 0, with one
// warning for the key: the game's labels and sums then never see NaN or infinity.
float finite_or_zero(const std::string& key, float f) {
    if (std::isfinite(f)) return f;
    State& s = state();
    if (s.not_finite_warned.insert(key).second)
        Log::warning("PrefStore: key \"" + key + "\" holds " +
                     (std::isnan(f) ? "NaN" : "an infinity") +
                     ", which is not a number the game can use; it reads as 0");
    return 0.0f;
}

// Clamps before casting, because converting a float outside the int range is undefined. The upper
// bound is 2^31, since the largest int has no exact float form; -2.7 becomes -2.
int32_t float_to_int(float f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);  // truncates toward zero
}

// Drops all queued changes and warnings along with the old values, so a caller that wants the
// changes saved must commit first. If load_all throws, the map stays empty and keys read as
// missing.
void load_from(StoreBackend& backend) {
    State& s = state();
    s.values.clear();
    s.pending.clear();
    s.pending_index.clear();
    s.kind_warned.clear();
    s.not_finite_warned.clear();
    s.failing = false;
    try {
        for (auto& e : backend.load_all()) {
            // Copied first because moving the entry takes its key along.
            std::string key = e.key;
            s.values[key] = std::move(e);
        }
    } catch (const std::exception& ex) {
        Log::error(std::string("PrefStore: loading saved values failed: ") + ex.what());
    } catch (...) {
        Log::error("PrefStore: loading saved values failed");
    }
}

}  // namespace

namespace PrefStore {

// A missing key reads as 0. The conversion affects only the result; the stored entry stays a
// float.
int32_t get_int(const std::string& key) {
    State& s = state();
    auto it = s.values.find(key);
    if (it == s.values.end()) return 0;
    if (!it->second.is_float) return it->second.i;
    warn_kind_once(key, "a float", "an int");
    return float_to_int(finite_or_zero(key, it->second.f));
}

float get_float(const std::string& key) {
    State& s = state();
    auto it = s.values.find(key);
    if (it == s.values.end()) return 0.0f;
    if (it->second.is_float) return finite_or_zero(key, it->second.f);
    warn_kind_once(key, "an int", "a float");
    // Ints beyond 2^24 may be rounded: 16777217 reads as 16777216.
    return static_cast<float>(it->second.i);
}

bool has_key(const std::string& key) { return state().values.count(key) != 0; }

void set_int(const std::string& key, int32_t value) { write(key, Entry{key, false, value, 0.0f}); }

void set_float(const std::string& key, float value) { write(key, Entry{key, true, 0, value}); }

// On failure the queue is left whole, and later writes go on amending it, so the next commit sends
// everything again with the newest values.
void commit() {
    State& s = state();
    if (s.pending.empty()) return;
    bool ok = false;
    try {
        // An exception from the back end counts as a refused batch and does not reach the caller.
        ok = s.backend->write_batch(s.pending);
    } catch (...) {
        ok = false;
    }
    if (ok) {
        s.pending.clear();
        s.pending_index.clear();
        if (s.failing) Log::info("PrefStore: saving works again; the held changes are saved");
        s.failing = false;
    } else if (!s.failing) {
        s.failing = true;
        Log::error("PrefStore: saving changes failed; they are kept in memory and retried");
    }
}

size_t pending_changes() { return state().pending.size(); }

bool persistent() { return state().backend->persistent(); }

// Queued changes go to the old back end first. load_from then clears the queue, so changes the old
// one refused are not carried over to the new one.
void use_backend(std::unique_ptr<StoreBackend> backend) {
    State& s = state();
    commit();
    if (!backend) backend = std::make_unique<MemoryStore>();
    s.backend = std::move(backend);  // the replaced back end closes here
    load_from(*s.backend);
}

// Tries once whatever the patience, then about every 20 ms until the time is up; with a patience
// of 0 there is no retry. Returns the number of changes that were not saved.
size_t shutdown(int patience_ms) {
    State& s = state();
    commit();
    auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    while (!s.pending.empty() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        commit();
    }
    size_t lost = s.pending.size();
    if (lost)
        Log::error("PrefStore: " + std::to_string(lost) + (lost == 1 ? " change" : " changes") +
                   " could not be saved to " + s.backend->where() +
                   " (another program may hold it locked, or the disk is full); " +
                   (lost == 1 ? "it is lost" : "they are lost"));
    // Emptied before use_backend so that its own commit finds nothing and does not try the failing
    // back end again.
    s.pending.clear();
    s.pending_index.clear();
    use_backend(nullptr);
    return lost;
}

namespace {
const GlobalReset reset_store([] { reset_in_memory(); });
}

// Unlike use_backend, this discards the queued changes without offering them to the current back
// end.
void reset_in_memory() {
    State& s = state();
    s.pending.clear();
    s.pending_index.clear();
    s.backend = std::make_unique<MemoryStore>();
    load_from(*s.backend);
}

}  // namespace PrefStore
