#pragma once
// Timed driving commands for the sandbox: a text file of lines "TIME gas V", "TIME brake V",
// "TIME steer V", "TIME gear N" (TIME in game seconds, "#" starts a comment), and the behaviour
// that hands them to a bus as their times come.
#include <string>
#include <vector>

#include "platform/Behaviour.h"

class VehicleController;

struct DriveCommand {
    enum class Kind { Gas, Brake, Steer, Gear } kind = Kind::Gas;
    double time = 0;  // game seconds
    float value = 0;
};

// Parses the text of an inputs file; false with `error` ("<name>:<line>: what") on a bad line.
// The commands come back in time order (lines of equal time in file order).
bool parse_drive_commands(const std::string& text, const std::string& name,
                          std::vector<DriveCommand>& out, std::string& error);
bool load_drive_commands(const std::string& file, std::vector<DriveCommand>& out,
                         std::string& error);

// Feeds commands into the bus's controller as external input. A command is applied on the
// first physics step or frame at which its time has come.
class ScriptedDriver : public Behaviour {
  public:
    std::vector<DriveCommand> commands;
    Handle<Component> controller;  // the VehicleController driven
    double start_time = 0;         // game time at which the commands' times begin

    void on_begin() override { apply_due(); }
    void on_physics_step() override { apply_due(); }
    void on_update() override { apply_due(); }

  private:
    size_t next_ = 0;
    void apply_due();
};
