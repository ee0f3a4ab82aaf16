#include "play/DistanceCounter.h"

#include <cmath>
#include <cstdint>

#include "platform/Format.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "play/CarDrive.h"
#include "play/Controls_Panel.h"
#include "play/Game_Manager.h"
#include "progress/ProgressKeys.h"

namespace {
// The whole units of a total, held at the int limits: a stored total far past them (a hand-edited
// or very old save) must not wrap into a negative count.
int32_t whole_units(float total) {
    if (!(total > -2147483648.0f)) return total < 0 ? INT32_MIN : 0;  // NaN reads 0
    if (total >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(std::trunc(total));
}
}  // namespace

void DistanceCounter::declare_operations(OperationsOf<DistanceCounter>&) {}

void DistanceCounter::on_begin() {
    totalDistance = PrefStore::get_float(ProgressKeys::Veltrano_Bus_Total_Distance);
    if (Game_Manager* gm = Game_Manager::instance.get()) carDrive = gm->carScript;
}

void DistanceCounter::on_update() {
    Game_Manager* gm = Game_Manager::instance.get();
    if (!gm || gm->gameOver || !carDrive || !carDrive->Hited || !gm->busController) return;
    const float d = gm->busController->speed_kmh() * Time::delta_time() / kSpeedDivisor;
    distance += d;
    const bool award = add_to_meter(d);
    totalDistance += d;
    gm->controls_Panel->distanceText->text = Format::number(distance, "F2") + " KM";
    PrefStore::set_float(ProgressKeys::Veltrano_Bus_Total_Distance, totalDistance);
    PrefStore::set_int(ProgressKeys::Veltrano_Bus_Distance, whole_units(totalDistance));
    if (award) gm->Achieve();
}

bool DistanceCounter::add_to_meter(float d) {
    tempDistance += d;
    if (tempDistance > kUnitsPerAward) {
        tempDistance = 0;
        return true;
    }
    return false;
}
