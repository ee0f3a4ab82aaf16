#pragma once
// The persistent key-value store: 32-bit integers and floats by text key.
// A key never written reads 0. Writes are kept in memory at once and committed by the back end
// at the end of the frame (the frame loop calls commit()).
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
    };
    virtual ~StoreBackend() = default;
    virtual std::vector<Entry> load_all() = 0;
    // Persists one frame's changes atomically (all or nothing).
    virtual void write_batch(const std::vector<Entry>& changes) = 0;
    // False when values do not outlive the process (in-memory back end).
    virtual bool persistent() const = 0;
};

namespace PrefStore {
int32_t get_int(const std::string& key);
float get_float(const std::string& key);
void set_int(const std::string& key, int32_t value);
void set_float(const std::string& key, float value);
// Installs a back end and loads its values (replacing what was in memory).
void use_backend(std::unique_ptr<StoreBackend> backend);
// Commits the writes since the last commit as one batch. Called at the end of every frame.
void commit();
// Forgets every value and installs a fresh in-memory back end (tests).
void reset_in_memory();
}  // namespace PrefStore
