/*
 * Starts the inherited label-and-load sequence towards "Splash" when the scene begins.
 */
#include "loading/Loading_Start.h"

void Loading_Start::declare_operations(OperationsOf<Loading_Start>& ops) {
    ops.inherit<LoadingScreen>();
}

void Loading_Start::on_begin() { start_sequence("ShowThenLoad", ShowThenLoad("Splash")); }
