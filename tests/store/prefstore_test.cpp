// PrefStore's in-memory behaviour: reads, kinds, and how writes reach the back end.
#include "platform/PrefStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/store/MemoryStore.h"
#include "platform/Log.h"

namespace {

using Entry = StoreBackend::Entry;

Entry int_entry(const std::string& k, int32_t v) { return {k, false, v, 0.0f}; }
Entry float_entry(const std::string& k, float v) { return {k, true, 0, v}; }

// Installs a fresh MemoryStore and returns it (owned by PrefStore).
MemoryStore& install_memory_store(std::vector<Entry> initial = {}) {
    auto store = std::make_unique<MemoryStore>(std::move(initial));
    MemoryStore& ref = *store;
    PrefStore::use_backend(std::move(store));
    return ref;
}

class PrefStoreTest : public ::testing::Test {
  protected:
    void TearDown() override { PrefStore::reset_in_memory(); }
};

TEST_F(PrefStoreTest, KeysNeverWrittenReadZero) {
    install_memory_store({int_entry("Saved", 9)});
    PrefStore::set_int("Written", 4);
    for (const char* key : {"Never", "", "written", "Saved "}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(PrefStore::get_int(key), 0);
        EXPECT_EQ(PrefStore::get_float(key), 0.0f);
        EXPECT_FALSE(PrefStore::has_key(key));
    }
    EXPECT_EQ(PrefStore::get_int("Saved"), 9);  // loaded from the back end
    EXPECT_EQ(PrefStore::get_int("Written"), 4);
}

TEST_F(PrefStoreTest, CommitHandsTheFrameToTheBackEndAsOneBatch) {
    MemoryStore& store = install_memory_store({int_entry("Same", 5)});
    PrefStore::set_int("Distance", 1);
    PrefStore::set_float("Total", 2.5f);
    PrefStore::set_int("Distance", 3);
    PrefStore::set_int("Same", 5);  // unchanged: nothing to save

    // Reads see the writes at once; the back end sees nothing before the commit.
    EXPECT_EQ(PrefStore::get_int("Distance"), 3);
    EXPECT_EQ(PrefStore::get_float("Total"), 2.5f);
    EXPECT_TRUE(store.batches().empty());
    EXPECT_EQ(PrefStore::pending_changes(), 2u);

    PrefStore::commit();
    ASSERT_EQ(store.batches().size(), 1u);
    EXPECT_EQ(store.batches()[0],
              (std::vector<Entry>{int_entry("Distance", 3), float_entry("Total", 2.5f)}));

    // A frame without changes commits nothing; the next frame's changes make the next batch.
    PrefStore::commit();
    PrefStore::set_int("Distance", 3);
    PrefStore::commit();
    EXPECT_EQ(store.batches().size(), 1u);
    PrefStore::set_float("Distance", 3.5f);  // the kind follows the last write
    PrefStore::commit();
    ASSERT_EQ(store.batches().size(), 2u);
    EXPECT_EQ(store.batches()[1], (std::vector<Entry>{float_entry("Distance", 3.5f)}));
}

TEST_F(PrefStoreTest, RefusedBatchIsKeptAndSentWithTheNextCommit) {
    MemoryStore& store = install_memory_store();
    LogCapture log;
    store.set_refuse_writes(true);
    PrefStore::set_int("Coins", 10);
    PrefStore::commit();
    PrefStore::set_int("Coins", 20);
    PrefStore::set_int("Level", 2);
    PrefStore::commit();
    EXPECT_EQ(PrefStore::get_int("Coins"), 20);
    EXPECT_EQ(PrefStore::pending_changes(), 2u);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);  // one line for the whole failing stretch

    store.set_refuse_writes(false);
    PrefStore::commit();
    ASSERT_EQ(store.batches().size(), 1u);
    EXPECT_EQ(store.batches()[0],
              (std::vector<Entry>{int_entry("Coins", 20), int_entry("Level", 2)}));
    EXPECT_EQ(PrefStore::pending_changes(), 0u);
}

TEST_F(PrefStoreTest, ReadingTheOtherKindConvertsAndWarnsOncePerKey) {
    struct Case {
        Entry stored;
        int32_t as_int;
        float as_float;
    } cases[] = {
        {int_entry("i7", 7), 7, 7.0f},
        {int_entry("iNeg", -123456), -123456, -123456.0f},
        {float_entry("f2.9", 2.9f), 2, 2.9f},
        {float_entry("f-2.9", -2.9f), -2, -2.9f},
        {float_entry("fBig", 3e10f), std::numeric_limits<int32_t>::max(), 3e10f},
        {float_entry("fSmall", -3e10f), std::numeric_limits<int32_t>::min(), -3e10f},
    };
    std::vector<Entry> initial;
    for (auto& c : cases) initial.push_back(c.stored);
    install_memory_store(initial);

    LogCapture log;
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored.key);
        EXPECT_EQ(PrefStore::get_int(c.stored.key), c.as_int);
        EXPECT_EQ(PrefStore::get_float(c.stored.key), c.as_float);
        EXPECT_EQ(PrefStore::get_int(c.stored.key), c.as_int);
    }
    EXPECT_EQ(log.count(LogLevel::Warning), std::size(cases));
    EXPECT_TRUE(log.contains("\"f2.9\""));
}

// NaN and the infinities, loaded from the back end or written in this run, read as 0 as a
// float and as an int, with one warning per key; the largest finite floats read as they are.
TEST_F(PrefStoreTest, FloatsThatAreNotFiniteReadAsZeroWithOneWarningPerKey) {
    constexpr float kMax = std::numeric_limits<float>::max();
    install_memory_store({float_entry("NaN", std::numeric_limits<float>::quiet_NaN()),
                          float_entry("Inf", std::numeric_limits<float>::infinity()),
                          float_entry("-Inf", -std::numeric_limits<float>::infinity()),
                          float_entry("Max", kMax), float_entry("-Max", -kMax)});
    PrefStore::set_float("Written", std::numeric_limits<float>::infinity());
    LogCapture log;
    for (const char* key : {"NaN", "Inf", "-Inf", "Written"}) {
        SCOPED_TRACE(key);
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(PrefStore::get_float(key), 0.0f);
            EXPECT_EQ(PrefStore::get_int(key), 0);
        }
        EXPECT_TRUE(log.contains(std::string("\"") + key + "\" holds"));
    }
    // One line per key for the value, one for reading a float key as an int.
    EXPECT_EQ(log.count(LogLevel::Warning), 4u * 2);
    EXPECT_EQ(PrefStore::get_float("Max"), kMax);
    EXPECT_EQ(PrefStore::get_float("-Max"), -kMax);
    EXPECT_EQ(log.count(LogLevel::Warning), 4u * 2);
}

// Records the batches it gets into a list the test keeps after the back end is gone.
class RecordingStore : public StoreBackend {
  public:
    explicit RecordingStore(std::vector<std::vector<Entry>>& out) : out_(out) {}
    std::vector<Entry> load_all() override { return {}; }
    bool write_batch(const std::vector<Entry>& changes) override {
        out_.push_back(changes);
        return true;
    }
    bool persistent() const override { return true; }

  private:
    std::vector<std::vector<Entry>>& out_;
};

TEST_F(PrefStoreTest, ReplacingTheBackEndSavesPendingWritesToTheOldOneFirst) {
    std::vector<std::vector<Entry>> old_batches;
    PrefStore::use_backend(std::make_unique<RecordingStore>(old_batches));
    PrefStore::set_int("Coins", 30);
    install_memory_store({int_entry("Level", 4)});
    ASSERT_EQ(old_batches.size(), 1u);
    EXPECT_EQ(old_batches[0], (std::vector<Entry>{int_entry("Coins", 30)}));
    // Memory now holds exactly what the new back end holds.
    EXPECT_EQ(PrefStore::get_int("Coins"), 0);
    EXPECT_EQ(PrefStore::get_int("Level"), 4);
    EXPECT_EQ(PrefStore::pending_changes(), 0u);
    EXPECT_FALSE(PrefStore::persistent());
}

}  // namespace
