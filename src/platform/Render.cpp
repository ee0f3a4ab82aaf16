/*
 * Scans for the drawing camera on each call; equal depths keep the earliest created.
 */
#include "platform/Render.h"

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : find_objects_of_type<Camera>())
        if (c->enabled && (!best || c->depth > best->depth)) best = c;
    return best;
}
