#pragma once
// The distance counter on the on-screen driving controls: every frame the bus rolls on the
// ground it adds the distance driven to the run, to the lifetime total and to a coin meter that
// pays 40 coins (Game_Manager::Achieve) for every 2 units.
#include "platform/Behaviour.h"
#include "platform/Ref.h"

class CarDrive;

class DistanceCounter : public Behaviour {
    DECLARE_OPERATIONS(DistanceCounter)

  public:
    static constexpr float kUnitsPerAward = 2.0f;
    static constexpr float kSpeedDivisor = 2000.0f;  // speedometer x seconds / this = units

    float tempDistance = 0;   // since the last coin award
    float totalDistance = 0;  // over all runs (stored)
    float distance = 0;       // this run
    Ref<CarDrive> carDrive;

    void on_begin() override;
    void on_update() override;

    // Adds a frame's distance to the coin meter. True when the meter has passed 2 units and an
    // award is due; the meter then starts again from 0 (the part beyond 2 is dropped).
    bool add_to_meter(float d);
};
