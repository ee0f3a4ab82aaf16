// Saved-progress keys and the first-run set-up of a save.
#include <gtest/gtest.h>

#include <limits>

#include "engine/store/MemoryStore.h"
#include "engine/store/StoreOpener.h"
#include "platform/PrefStore.h"
#include "progress/ProgressKeys.h"
#include "store/TempDir.h"

namespace {

namespace K = ProgressKeys;
using Entry = StoreBackend::Entry;

// Saves go through the static PrefStore, so whatever backend or values one test leaves there would
// be seen by the next. The fixture clears that after each test.
class ProgressTest : public ::testing::Test {
  protected:
    void TearDown() override { PrefStore::reset_in_memory(); }
};

TEST_F(ProgressTest, FirstRunWritesTheFourValuesInOrderAndNothingElse) {
    auto owned = std::make_unique<MemoryStore>();
    // Taken before the move: PrefStore owns the backend afterwards, but the object itself stays
    // put, so this reference can still read what was committed.
    MemoryStore& store = *owned;
    PrefStore::use_backend(std::move(owned));
    EXPECT_TRUE(Progress::RunFirstTimeSetup());
    PrefStore::commit();
    // A single batch means that set-up and the commit together reach the backend as one write, not
    // one per key.
    ASSERT_EQ(store.batches().size(), 1u);
    // Vector equality checks order and count as well as contents. The cash entry must be there
    // although its value is 0, which a read could not tell from a missing key.
    EXPECT_EQ(store.batches()[0], (std::vector<Entry>{
                                      {"Map_Unlock", false, 1, 0},
                                      {"Bus_0Lock", false, 1, 0},
                                      {"FirstTimeBusVeltrano", false, 123456, 0},
                                      {"Veltrano_Bus_Total_Cash", false, 0, 0},
                                  }));

    // Every other key of the save reads 0; the constants hold the saved texts exactly.
    struct Key {
        std::string constant;
        const char* text;
    } others[] = {
        {K::Veltrano_Bus_Total_Distance, "Veltrano_Bus_Total_Distance"},
        {K::Veltrano_Bus_Distance, "Veltrano_Bus_Distance"},
        {K::Mode, "Mode"},
        {K::Level, "Level"},
        {K::TargetTime, "TargetTime"},
        {K::SelectedBus, "SelectedBus"},
        {K::Controller, "Controller"},
        {K::RateClick, "RateClick"},
        {K::RateYes, "RateYes"},
        {K::LevelRate, "LevelRate"},
        {K::Scene, "Scene"},
        {K::FacebookLike, "FacebookLike"},
        {K::InstagramFollow, "InstagramFollow"},
        {K::YoutubeSubscribe, "YoutubeSubscribe"},
        {K::Google_Follow, "Google_Follow"},
        {K::TwitterFollow, "TwitterFollow"},
        {K::BusLockKey(1), "Bus_1Lock"},
        {K::StarKey(1), "Mode_0_1_Star"},
        {K::BestTimeKey(1), "LevelBestTime1"},
    };
    for (auto& k : others) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(k.constant, k.text);
        EXPECT_EQ(PrefStore::get_int(k.constant), 0);
        EXPECT_EQ(PrefStore::get_float(k.constant), 0.0f);
    }
    // Wrapped in std::string so that the characters are compared, whatever type the constant has.
    EXPECT_EQ(std::string(K::FirstTimeBusVeltrano), "FirstTimeBusVeltrano");
    EXPECT_EQ(std::string(K::Veltrano_Bus_Total_Cash), "Veltrano_Bus_Total_Cash");
    EXPECT_EQ(std::string(K::Map_Unlock), "Map_Unlock");
    EXPECT_EQ(K::FirstTimeMarker, 123456);
}

TEST_F(ProgressTest, LaterRunsKeepCoinsAndUnlocks) {
    TempDir dir;
    PrefStore::use_backend(open_store(dir.str()));
    // Stops here if the store does not persist, since the second start below would then have
    // nothing to read back.
    ASSERT_TRUE(PrefStore::persistent());
    ASSERT_TRUE(Progress::RunFirstTimeSetup());
    PrefStore::commit();
    // AddCash returns the new total: 0 + 500 = 500, then 500 - 120 = 380.
    EXPECT_EQ(Progress::AddCash(500), 500);
    EXPECT_EQ(Progress::AddCash(-120), 380);
    PrefStore::set_int(K::Map_Unlock, 6);
    PrefStore::set_int(K::BusLockKey(2), 1);
    PrefStore::commit();
    // Closes the first session, so the values checked below have to come from the directory.
    PrefStore::shutdown();

    // The next start of the game.
    PrefStore::use_backend(open_store(dir.str()));
    // A repeated set-up would put cash back to 0 and Map_Unlock back to 1; the 380 and 6 below
    // show that it did not.
    EXPECT_FALSE(Progress::RunFirstTimeSetup());
    EXPECT_EQ(PrefStore::pending_changes(), 0u);  // wrote nothing
    EXPECT_EQ(PrefStore::get_int(K::Veltrano_Bus_Total_Cash), 380);
    EXPECT_EQ(PrefStore::get_int(K::Map_Unlock), 6);
    EXPECT_EQ(PrefStore::get_int(K::BusLockKey(0)), 1);
    EXPECT_EQ(PrefStore::get_int(K::BusLockKey(2)), 1);
    EXPECT_EQ(PrefStore::get_int(K::FirstTimeBusVeltrano), K::FirstTimeMarker);
}

TEST_F(ProgressTest, AddCashSaturatesInsteadOfWrapping) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(Progress::AddCash(kMax - 10), kMax - 10);
    // The sum would pass the maximum by 90, so the total stops at kMax, and the stored value must
    // match the returned one.
    EXPECT_EQ(Progress::AddCash(100), kMax);
    EXPECT_EQ(PrefStore::get_int(K::Veltrano_Bus_Total_Cash), kMax);
    // 2147483647 - 2147483648 = -1 fits the range, so it is kept as it is: a total may go below
    // zero.
    EXPECT_EQ(Progress::AddCash(std::numeric_limits<int32_t>::min()), -1);
}

TEST(ProgressKeys, ComposedKeyTexts) {
    struct Case {
        std::string key;
        const char* text;
    } cases[] = {
        {K::BusLockKey(0), "Bus_0Lock"},         {K::BusLockKey(7), "Bus_7Lock"},
        {K::BusLockKey(12), "Bus_12Lock"},       {K::StarKey(1), "Mode_0_1_Star"},
        {K::StarKey(45), "Mode_0_45_Star"},      {K::BestTimeKey(3), "LevelBestTime3"},
        {K::BestTimeKey(10), "LevelBestTime10"},
    };
    // Numbers go in without padding, as 7 and 12 show. A changed text would leave values saved
    // under the old key unread.
    for (auto& c : cases) EXPECT_EQ(c.key, c.text);
}

}  // namespace
