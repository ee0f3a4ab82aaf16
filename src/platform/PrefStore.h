#pragma once
// The persistent key-value store: 32-bit integers and floats by text key.
// A key never written reads 0. Writes are kept in memory at once and committed by the back end
// at the end of the frame (the frame loop calls commit()).
//
// Every key has one kind, the kind of its last write. Reading it as the other kind converts the
// value instead of answering 0, so a mismatched read never looks like lost progress:
//   - an int key read with get_float gives the integer as a float (exact up to 2^24);
//   - a float key read with get_int gives the float truncated toward zero, clamped to the int32
//     range.
// The first mismatched read of a key logs one warning, since it is a slip in the calling code.
// A float that is not finite (NaN, an infinity) reads as 0 either way, with one warning per key.
//
// The store belongs to the main thread: call it from the frame loop and its handlers only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where the values live. Reads are served from memory by PrefStore; a back end only loads
// everything once and persists batches of changes.
class StoreBackend {
  public:
    struct Entry {
        std::string key;
        bool is_float = false;
        int32_t i = 0;
        float f = 0;
        bool operator==(const Entry&) const = default;
    };
    virtual ~StoreBackend() = default;
    virtual std::vector<Entry> load_all() = 0;
    // Persists one frame's changes atomically (all or nothing). Returns false when nothing was
    // persisted; the caller keeps the changes and offers them again with the next batch.
    virtual bool write_batch(const std::vector<Entry>& changes) = 0;
    // False when values do not outlive the process (in-memory back end).
    virtual bool persistent() const = 0;
    // Where the values are kept, for messages (a file's path).
    virtual std::string where() const { return "memory"; }
};

namespace PrefStore {
int32_t get_int(const std::string& key);
float get_float(const std::string& key);
// True once the key has been written (or loaded from the back end).
bool has_key(const std::string& key);
void set_int(const std::string& key, int32_t value);
void set_float(const std::string& key, float value);
// Installs a back end and loads its values (replacing what was in memory). Changes not yet
// committed are first committed to the back end being replaced. A null back end installs a
// fresh in-memory one.
void use_backend(std::unique_ptr<StoreBackend> backend);
// Commits the writes since the last commit as one batch (none when nothing changed). A write
// that leaves a value as it was queues nothing. If the back end refuses the batch, the changes
// stay queued and go out with the next commit. Called at the end of every frame.
void commit();
// Number of changes waiting for the next commit.
size_t pending_changes();
// True when the installed back end keeps values across runs.
bool persistent();
// Commits what is pending and closes the back end, leaving an empty in-memory store (exit).
// While the back end refuses the last changes (another program holds the file's lock), it tries
// again for up to `patience_ms`; changes still refused then are lost: an error names the back
// end and their number, and the number is returned (0 when everything was saved).
size_t shutdown(int patience_ms = 2000);
// Forgets every value and installs a fresh in-memory back end (tests).
void reset_in_memory();
}  // namespace PrefStore
