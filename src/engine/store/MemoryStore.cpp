/*
 * Keeps entries in a map by key, where a later entry replaces an earlier one, and records each
 * accepted batch whole; a refused batch changes neither.
 */
#include "engine/store/MemoryStore.h"

MemoryStore::MemoryStore(std::vector<Entry> initial) {
    for (auto& e : initial) values_[e.key] = std::move(e);
}

std::vector<StoreBackend::Entry> MemoryStore::load_all() {
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (auto& [key, e] : values_) out.push_back(e);
    return out;
}

bool MemoryStore::write_batch(const std::vector<Entry>& changes) {
    if (refuse_writes_) return false;
    for (auto& e : changes) values_[e.key] = e;
    batches_.push_back(changes);
    return true;
}
