#pragma once
// The road of a track or section as a polyline, for the tests that drive along it.
#include <algorithm>
#include <vector>

#include "platform/Physics.h"
#include "platform/SceneObject.h"

namespace road {

// The top centre line of the pieces named "Road_..." that are direct children of `track`:
// start and end of each piece, in order.
inline std::vector<Vec3> road_centre_line(SceneObject& track) {
    std::vector<Vec3> pts;
    for (SceneObject* c : track.children()) {
        if (c->name().rfind("Road_", 0) != 0) continue;
        auto* col = c->get_component<Collider>();
        if (!col) continue;
        Transform& t = c->transform();
        float half = col->size.z / 2;
        pts.push_back(t.transform_point({0, col->size.y / 2, -half}));
        pts.push_back(t.transform_point({0, col->size.y / 2, half}));
    }
    return pts;
}

// The point `ahead` metres along the line from the point of it nearest to `p`.
inline Vec3 along(const std::vector<Vec3>& line, Vec3 p, float ahead) {
    size_t best = 0;
    float best_d = 1e30f, best_t = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        Vec3 a = line[i], ab = line[i + 1] - a;
        float l2 = Vec3::dot(ab, ab);
        float t = l2 > 0 ? std::clamp(Vec3::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0;
        float d = Vec3::distance(a + ab * t, p);
        if (d < best_d) best_d = d, best = i, best_t = t;
    }
    Vec3 cur = Vec3::lerp(line[best], line[best + 1], best_t);
    for (size_t i = best; i + 1 < line.size(); ++i) {
        float seg = Vec3::distance(cur, line[i + 1]);
        if (seg >= ahead) return cur + (line[i + 1] - cur).normalized() * ahead;
        ahead -= seg;
        cur = line[i + 1];
    }
    return line.back();
}

}  // namespace road
