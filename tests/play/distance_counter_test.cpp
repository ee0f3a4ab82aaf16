// The distance counter's coin meter: an award falls due only once the meter has passed 2 units,
// and the meter then starts again from 0.
#include <gtest/gtest.h>

#include "harness/GameTest.h"
#include "play/DistanceCounter.h"

namespace {

class DistanceMeter : public game_test::GameTest {};

TEST_F(DistanceMeter, AnAwardFallsDueOnlyPastTwoUnitsAndTheMeterStartsAgainFromZero) {
    DistanceCounter& counter =
        SceneObject::create("Counter").get()->add_component<DistanceCounter>();
    struct Case {
        const char* what;
        float meter, d;
        bool award;
        float after;
    } cases[] = {
        {"below 2", 1.0f, 0.99f, false, 1.99f},
        {"exactly 2", 1.5f, 0.5f, false, 2.0f},
        {"just past 2", 1.5f, 0.5002f, true, 0},
        {"the part beyond 2 is dropped", 1.9f, 0.6f, true, 0},
        {"one frame of more than 4 units pays once", 0, 4.5f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        counter.tempDistance = c.meter;
        EXPECT_EQ(counter.add_to_meter(c.d), c.award);
        EXPECT_FLOAT_EQ(counter.tempDistance, c.after);
    }
}

}  // namespace
