#pragma once
// A store back end that keeps values in memory only: the fallback when the data directory
// cannot be used, and the back end of tests, which can inspect every batch it received and make
// it refuse batches to exercise the retry path.
#include <map>
#include <string>
#include <vector>

#include "platform/PrefStore.h"

class MemoryStore : public StoreBackend {
  public:
    MemoryStore() = default;
    // Starts with these values (e.g. read from a file that cannot be written).
    explicit MemoryStore(std::vector<Entry> initial);

    std::vector<Entry> load_all() override;
    bool write_batch(const std::vector<Entry>& changes) override;
    bool persistent() const override { return false; }

    // Every batch accepted so far, in order.
    const std::vector<std::vector<Entry>>& batches() const { return batches_; }
    // While set, write_batch refuses every batch and stores nothing.
    void set_refuse_writes(bool refuse) { refuse_writes_ = refuse; }
    // The values held, as the back end sees them (key order).
    const std::map<std::string, Entry>& values() const { return values_; }

  private:
    std::map<std::string, Entry> values_;
    std::vector<std::vector<Entry>> batches_;
    bool refuse_writes_ = false;
};
