#!/usr/bin/env python3
"""Writes the sample game data: assets/Maps/Level_1..3.json, assets/Endless/0..6.json and
assets/Bus/Bus_0..2.json. Standard library only. Run from anywhere:

    python3 tools/gen_assets.py

Tracks are built by a cursor that walks the top centre line of the road: straights, ramps,
curves made of angled pieces, gaps. Rotations use the game's convention: Euler degrees applied
z, then x, then y; +Z forward, +Y up, positive yaw turns +Z toward +X, positive pitch tips the
nose down.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

WIDTH = 12.0  # road width
THICK = 1.5  # road thickness
RAIL_W, RAIL_H = 0.5, 1.6
RAIL_LAYER = 8  # engine::kRailLayer: solid to the hull, not ground for the wheel rays


def r3(v):
    return [round(float(c), 4) for c in v]


# --- quaternions as the engine computes them (w, x, y, z) ---

def q_axis(deg, axis):
    h = math.radians(deg) / 2
    s = math.sin(h)
    return (math.cos(h), axis[0] * s, axis[1] * s, axis[2] * s)


def q_mul(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz, aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw)


def q_euler(x, y, z):
    return q_mul(q_mul(q_axis(y, (0, 1, 0)), q_axis(x, (1, 0, 0))), q_axis(z, (0, 0, 1)))


def q_rot(q, v):
    w, x, y, z = q
    u = (x, y, z)

    def cross(a, b):
        return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

    t = tuple(2 * c for c in cross(u, v))
    c2 = cross(u, t)
    return tuple(v[i] + t[i] * w + c2[i] for i in range(3))


def add(a, b):
    return tuple(a[i] + b[i] for i in range(3))


def scale(a, s):
    return tuple(c * s for c in a)


def fwd(yaw):
    return (math.sin(math.radians(yaw)), 0.0, math.cos(math.radians(yaw)))


def right(yaw):
    return (math.cos(math.radians(yaw)), 0.0, -math.sin(math.radians(yaw)))


# --- nodes ---

def node(name, pos=(0, 0, 0), rot=(0, 0, 0), **kw):
    n = {"name": name}
    if any(abs(c) > 1e-9 for c in pos):
        n["position"] = r3(pos)
    if any(abs(c) > 1e-9 for c in rot):
        n["rotation"] = r3(rot)
    n.update(kw)
    return n


def box_shape(size, material=None, color=None, **kw):
    s = {"kind": "box", "size": r3(size)}
    if material:
        s["material"] = material
    if color:
        s["color"] = color
    s.update(kw)
    return s


class Track:
    """Builds road pieces along a cursor (top centre of the road, heading `yaw`)."""

    def __init__(self, pos=(0.0, 0.0, 0.0), yaw=0.0):
        self.pos = tuple(pos)
        self.yaw = yaw
        self.nodes = []
        self.pieces = 0
        self.counts = {}
        self.checkpoints = []
        # The driving line: [point, footing] with footing 2 on plain road (a checkpoint may
        # stand there), 1 on other solid ground, 0 at the edge of a gap.
        self.line = []
        self.avoid = []  # (world point, clearance) the driving line passes at a distance
        self.used = set()  # which kinds of track element the track holds

    def mark(self, p, footing):
        if self.line and math.dist(self.line[-1][0], p) < 0.05:
            self.line[-1][1] = min(self.line[-1][1], footing)
            return
        self.line.append([tuple(p), footing])

    def name(self, base):
        i = self.counts.get(base, 0)
        self.counts[base] = i + 1
        return "%s_%02d" % (base, i)

    def point(self, ahead, side=0.0, up=0.0):
        """A point relative to the cursor: metres ahead, to the right and up."""
        p = add(self.pos, scale(fwd(self.yaw), ahead))
        p = add(p, scale(right(self.yaw), side))
        return add(p, (0, up, 0))

    def _piece(self, a, b, ext, material="Road", rails=True, pillars=False, width=WIDTH):
        d = tuple(b[i] - a[i] for i in range(3))
        horiz = math.hypot(d[0], d[2])
        length = math.sqrt(horiz * horiz + d[1] * d[1])
        yaw = math.degrees(math.atan2(d[0], d[2]))
        pitch = -math.degrees(math.atan2(d[1], horiz))
        q = q_euler(pitch, yaw, 0)
        up = q_rot(q, (0, 1, 0))
        mid = scale(add(a, b), 0.5)
        centre = add(mid, scale(up, -THICK / 2))
        size = (width, THICK, length + 2 * ext)
        children = []
        footing = 2 if material in ("Road", "Bridge") else 1
        self.mark(a, footing)
        self.mark(b, footing)
        if rails:
            for side, nm in ((-1, "RailL"), (1, "RailR")):
                rs = (RAIL_W, RAIL_H, length + 2 * ext)
                children.append(node(nm, (side * (width / 2 - RAIL_W / 2), THICK / 2 + RAIL_H / 2, 0),
                                     layer=RAIL_LAYER, shape=box_shape(rs, "Rail"),
                                     collider={"size": r3(rs), "friction": 0.1}))
        if pillars and abs(pitch) < 1e-6:
            children.append(node("Pillar", (0, -THICK / 2 - 20, 0),
                                 shape={"kind": "cylinder", "size": [2.5, 40, 2.5], "material": "Pillar"}))
        n = node("Road_%03d" % self.pieces, centre, (pitch, yaw, 0),
                 shape=box_shape(size, material), collider={"size": r3(size)})
        if children:
            n["children"] = children
        self.pieces += 1
        self.nodes.append(n)

    def straight(self, length, pillars=True, rails=True):
        b = self.point(length)
        self._piece(self.pos, b, 0.02, rails=rails, pillars=pillars)
        self.pos = b

    def ramp(self, length, rise):
        self.used.add("ramp")
        b = add(self.point(length), (0, rise, 0))
        self._piece(self.pos, b, 0.0, material="Ramp")
        self.pos = b

    def curve(self, angle, radius, n=None):
        if n is None:
            n = max(3, int(math.ceil(abs(angle) / 9.0)))
        self.used.add("curve")
        step = angle / n
        chord = 2 * radius * math.sin(math.radians(abs(step)) / 2)
        ext = WIDTH / 2 * math.tan(math.radians(abs(step)) / 2) + 0.3
        for i in range(n):
            heading = self.yaw + step / 2
            b = add(self.pos, scale(fwd(heading), chord))
            self._piece(self.pos, b, ext, pillars=(i % 2 == 0))
            self.pos = b
            self.yaw += step

    def gap(self, length, drop=0.0):
        self.mark(self.pos, 0)
        self.pos = add(self.point(length), (0, drop, 0))
        self.mark(self.pos, 0)
        self.used.add("gap")

    def bridge(self, length, width):
        """A narrow bridge: the road narrows to `width` (rails on both sides) for `length`."""
        b = self.point(length)
        self._piece(self.pos, b, 0.02, material="Bridge", width=width)
        self.pos = b
        self.used.add("narrow bridge")

    def jump(self, run_up=60.0, gap=10.0):
        """A kicker ramp, a lip, a gap and a lower landing that leads back to the old level."""
        y0 = self.pos[1]
        if run_up > 0:
            self.straight(run_up)
        self.ramp(18, 2.5)
        self.straight(4, pillars=False)
        self.gap(gap, -2.0)
        self.straight(40)
        self.ramp(10, y0 - self.pos[1])

    # --- props on the road, placed relative to the cursor ---

    def checkpoint(self, ahead=0.0):
        """A checkpoint standing in the track as a trigger tagged "Waypoint" (endless sections;
        levels list theirs instead, see level_checkpoints)."""
        p = self.point(ahead, 0, 2.5)
        name = "Checkpoint_%d" % (len(self.checkpoints) + 1)
        self.checkpoints.append({"position": r3(p), "yaw": round(self.yaw % 360, 4)})
        posts = [node("Post%s" % s, (sx * (WIDTH / 2 + 0.4), 0, 0),
                      shape={"kind": "cylinder", "size": [0.4, 5, 0.4], "color": [0.1, 0.8, 0.2]})
                 for s, sx in (("L", -1), ("R", 1))]
        posts.append(node("Banner", (0, 2.3, 0), shape=box_shape((WIDTH + 1, 0.5, 0.2), color=[0.1, 0.8, 0.2])))
        self.nodes.append(node(name, p, (0, self.yaw, 0), tag="Waypoint",
                               collider={"size": [WIDTH, 5, 1], "trigger": True}, children=posts))

    def obstacle(self, ahead, side, kind="box"):
        # Obstacles are loose bodies: a bus that hits one knocks it away instead of stopping dead.
        if kind == "box":
            p = self.point(ahead, side, 1.0)
            n = node(self.name("Obstacle"), p, (0, self.yaw + 20, 0), tag="Obstacle",
                     shape=box_shape((2, 2, 2), "Crate"), collider={"size": [2, 2, 2]},
                     rigidbody={"mass": 80})
            self.avoid.append((p, 3.9))
        else:
            p = self.point(ahead, side, 0.8)
            n = node(self.name("Cone"), p, (0, self.yaw, 0), tag="Obstacle",
                     shape={"kind": "cylinder", "size": [0.9, 1.6, 0.9], "material": "Cone"},
                     collider={"size": [0.8, 1.6, 0.8]}, rigidbody={"mass": 15})
            self.avoid.append((p, 3.2))
        self.used.add("obstacle")
        self.nodes.append(n)

    def hazard(self, ahead, side):
        p = self.point(ahead, side, 2.5)
        self.avoid.append((p, 3.6))
        self.used.add("hazard")
        self.nodes.append(node(
            self.name("Hazard"), p, tag="Particle",
            shape={"kind": "sphere", "size": [1.6, 1.6, 1.6], "color": [1.0, 0.45, 0.05],
                   "emission": [1.0, 0.35, 0.0]},
            collider={"shape": "capsule", "radius": 1.5, "height": 5, "direction": 1, "trigger": True},
            particles={"color": [1.0, 0.5, 0.1], "rate": 60, "speed": 3, "lifetime": 1.0, "size": 0.3},
            behaviours=[{"class": "Particle"}]))

    def lamps(self, count, spacing, start=0.0):
        """Lamp posts on both sides whose lamps share the pulsing material "Glow"."""
        self.used.add("pulsing colour")
        posts = []
        for i in range(count):
            for side in (-1, 1):
                p = self.point(start + i * spacing, side * (WIDTH / 2 + 0.8), 0)
                posts.append(node("Lamp_%02d%s" % (i, "L" if side < 0 else "R"), p,
                                  shape={"kind": "cylinder", "size": [0.3, 6, 0.3], "offset": [0, 3, 0],
                                         "material": "Pillar"},
                                  children=[node("Light", (0, 6.2, 0),
                                                 shape={"kind": "sphere", "size": [0.8, 0.8, 0.8],
                                                        "material": "Glow"})]))
        self.nodes.append(node(self.name("Lamps"), children=posts,
                               behaviours=[{"class": "Color_Points", "fields": {"mat": "Glow"}}]))

    def turntable(self, speed=20.0):
        """A square deck turning about the vertical in a gap of the road (its inscribed circle
        covers the road's width whatever its angle)."""
        side = WIDTH * math.sqrt(2) + 0.2
        c = self.point(WIDTH / 2, 0, 0.02)
        self.mark(self.pos, 1)
        self.mark(c, 1)
        self.used.add("rotating platform")
        self.nodes.append(node(
            self.name("Turntable"), c, (0, self.yaw, 0), rigidbody={"mass": 500, "kinematic": True},
            children=[node("Deck", (0, -THICK / 2, 0), shape=box_shape((side, THICK, side), "Deck"),
                           collider={"size": r3((side, THICK, side))})],
            behaviours=[{"class": "Rotate", "fields": {"Y": speed}}]))
        self.pos = self.point(WIDTH)

    def round_pieces(self):
        """Four stop-and-go pieces "1".."4" in a row, each with a corner sensor and a stop marker
        tagged "Round" beside the road. The pieces' local z points up, so their turn about local
        z is a turn about the vertical."""
        side = WIDTH * math.sqrt(2) + 0.2
        corner = side / 2 - 0.6
        self.used.add("round pieces")
        for k in range(1, 5):
            c = self.point(WIDTH / 2, 0, 0.02)
            self.mark(self.pos, 1)
            self.mark(c, 1)
            spin0 = [0, 100, 200, 300][k - 1]
            sensor = {"size": [1.2, 1.2, 4], "center": [corner, -corner, 2.0], "trigger": True}
            self.nodes.append(node(
                str(k), c, (-90, self.yaw, spin0), rigidbody={"mass": 500, "kinematic": True},
                collider=sensor,
                children=[node("Deck", (0, 0, 0), (90, 0, 0),
                               shape=box_shape((side, THICK, side), "Round", offset=[0, -THICK / 2, 0]),
                               collider={"size": r3((side, THICK, side)), "center": [0, -THICK / 2, 0]}),
                          node("Flag", (corner, -corner, 1.5), shape=box_shape((0.6, 0.6, 3), "Cone"))],
                behaviours=[{"class": "Rotate_Round"}]))
            # The marker stands still: a static collider, met by the corner sensor (a trigger of
            # the piece's kinematic body) as the piece turns past it.
            radius = corner * math.sqrt(2)
            m = add(c, add(scale(right(self.yaw), radius), (0, 2.0, 0)))
            self.nodes.append(node("RoundStop_%d" % k, m, tag="Round",
                                   shape=box_shape((1, 3, 1), "Cone"),
                                   collider={"size": [1, 3, 1]}))
            self.pos = self.point(WIDTH)

    def fan(self, ahead, side):
        self.used.add("fan")
        p = self.point(ahead, side, 7)
        blades = [node("Blade_%d" % i, (0, 0, 0), (0, 0, i * 90),
                       shape=box_shape((0.8, 9, 0.2), "Fan", offset=[0, 2.6, 0])) for i in range(4)]
        self.nodes.append(node("FanMount", self.point(ahead, side, 0),
                               shape={"kind": "cylinder", "size": [0.6, 7, 0.6], "offset": [0, 3.5, 0],
                                      "material": "Pillar"}))
        self.nodes.append(node(self.name("Fan"), p, (0, self.yaw + 90, 0),
                               shape={"kind": "sphere", "size": [1.2, 1.2, 1.2], "material": "Fan"},
                               children=blades, behaviours=[{"class": "Rotate_Fan"}]))

    def helicopter(self, points, speed=9.0):
        """A helicopter on a looping path of world points (at least seven)."""
        assert len(points) >= 7
        self.used.add("helicopter")
        body = [node("Cabin", shape={"kind": "sphere", "size": [3, 3, 3], "color": [0.15, 0.3, 0.15]}),
                node("Tail", (0, 0.3, -3.5), shape=box_shape((0.5, 0.5, 5), color=[0.15, 0.3, 0.15])),
                node("Rotor", (0, 1.8, 0), shape=box_shape((10, 0.1, 0.5), color=[0.2, 0.2, 0.2]),
                     behaviours=[{"class": "Rotate", "fields": {"Y": 720}}])]
        self.nodes.append(node(self.name("Helicopter"), points[0], children=body, behaviours=[
            {"class": "WaypointMover", "fields": {"waypoints": [r3(p) for p in points], "speed": speed}},
            {"class": "Helicopter"}]))

    def spinner(self, ahead, side):
        """A decorative ring turning about two axes beside the road."""
        p = self.point(ahead, side, 6)
        self.nodes.append(node(self.name("Spinner"), p, children=[
            node("Bar_%d" % i, (0, 0, 0), (0, 0, i * 60), shape=box_shape((0.4, 6, 0.4), "Fan"))
            for i in range(3)], behaviours=[{"class": "Rotate", "fields": {"X": 30, "Y": 45}}]))

    def finish(self, length=60.0):
        """The last straight with the finish-gate marker and the finish trigger near its end."""
        self.straight(length)
        self.nodes.append(node("FinishGatePosition", self.point(-20), (0, self.yaw, 0),
                               behaviours=[{"class": "FinishGatePosition"}]))
        self.nodes.append(node("Finish", self.point(-10, 0, 3), (0, self.yaw, 0),
                               tag="FinishPoint", collider={"size": [WIDTH, 6, 2], "trigger": True},
                               children=[node("Arch", (0, 3.2, 0),
                                              shape=box_shape((WIDTH + 1, 0.8, 0.8), color=[1, 1, 1]))]))
        self.straight(15)  # a run-out beyond the line


MATERIALS = {
    "Road": [0.22, 0.22, 0.25],
    "Ramp": [0.85, 0.55, 0.1],
    "Rail": [0.9, 0.9, 0.92],
    "Pillar": [0.55, 0.55, 0.6],
    "Deck": [0.2, 0.45, 0.85],
    "Bridge": [0.45, 0.3, 0.2],
    "Round": [0.75, 0.2, 0.75],
    "Crate": [0.6, 0.4, 0.2],
    "Cone": [1.0, 0.4, 0.0],
    "Fan": [0.8, 0.8, 0.85],
    "Glow": [1.0, 0.0, 0.6],
}


def write(path, doc):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def heli_path(t, ahead, side, height=14.0):
    """Seven or more points of a lap beside the road. Waypoints 3 and 5 are passed over by the
    helicopter's hover logic (it jumps from 3 to 4 and from 5 to 6), so they lie on the way."""
    pts = []
    for i, (a, s, h) in enumerate([(0, 0, 0), (30, 8, 2), (60, 12, 4), (75, 10, 3), (90, 6, 2),
                                   (75, -8, 1), (60, -14, 0), (30, -12, 2), (10, -6, 1)]):
        pts.append(t.point(ahead + a, side + s, height + h))
    return pts


# --- the driving line, the time it takes, checkpoints ---

# Bus_0 as the generator's timing model sees it (m/s, m/s^2): the autopilot's own limits.
MODEL_TOP, MODEL_ACCEL, MODEL_BRAKE, MODEL_GRIP = 30.0, 2.4, 5.0, 5.5
LINE_STEP = 4.0  # m between points of a written driving line


def driving_line(t):
    """The track's marked points resampled every LINE_STEP metres and pushed sideways round
    what the track asks to keep clear of. Returns [(point, centre point, footing)]."""
    pts = []
    for i in range(len(t.line) - 1):
        a, sa = t.line[i]
        b, sb = t.line[i + 1]
        n = max(1, int(math.ceil(math.dist(a, b) / LINE_STEP)))
        for k in range(n):
            f = k / n
            pts.append((tuple(a[j] + (b[j] - a[j]) * f for j in range(3)), min(sa, sb)))
    pts.append((t.line[-1][0], t.line[-1][1]))
    out = []
    for i, (q, safe) in enumerate(pts):
        a = pts[max(0, i - 1)][0]
        b = pts[min(len(pts) - 1, i + 1)][0]
        h = math.hypot(b[0] - a[0], b[2] - a[2]) or 1.0
        f = ((b[0] - a[0]) / h, 0.0, (b[2] - a[2]) / h)
        r = (f[2], 0.0, -f[0])
        best_w, offset = 0.0, 0.0
        for p, clear in t.avoid:
            rel = (p[0] - q[0], p[1] - q[1], p[2] - q[2])
            d = rel[0] * f[0] + rel[2] * f[2]
            lat = rel[0] * r[0] + rel[2] * r[2]
            if abs(d) > 28 or abs(lat) > 6.5 or abs(rel[1]) > 5:
                continue
            want = lat - math.copysign(clear, lat if abs(lat) > 0.2 else 1.0)
            want = max(-3.4, min(3.4, want))
            w = 1.0 if abs(d) < 13 else (28 - abs(d)) / 15
            if w > best_w:
                best_w, offset = w, want * w
        out.append((add(q, scale(r, offset)), q, safe))
    return out


def drive_times(line):
    """Seconds from the start to each point of a driving line for the timing model."""
    n = len(line)
    seg = [math.dist(line[i][0], line[i + 1][0]) for i in range(n - 1)]
    limit = [MODEL_TOP] * n
    for i in range(1, n - 1):
        a, b, c = line[i - 1][0], line[i][0], line[i + 1][0]
        h1 = (b[0] - a[0], b[2] - a[2])
        h2 = (c[0] - b[0], c[2] - b[2])
        l1, l2 = math.hypot(*h1), math.hypot(*h2)
        if l1 < 0.05 or l2 < 0.05:
            continue
        cos = max(-1.0, min(1.0, (h1[0] * h2[0] + h1[1] * h2[1]) / (l1 * l2)))
        turn = math.acos(cos)
        if turn > 1e-3:
            limit[i] = min(MODEL_TOP, math.sqrt(MODEL_GRIP * min(0.5 * (l1 + l2), 30.0) / turn))
    v = [0.0] * n
    for i in range(1, n):
        v[i] = min(limit[i], math.sqrt(v[i - 1] ** 2 + 2 * MODEL_ACCEL * seg[i - 1]))
    for i in range(n - 2, 0, -1):
        v[i] = min(v[i], math.sqrt(v[i + 1] ** 2 + 2 * MODEL_BRAKE * seg[i]))
    times = [0.0]
    for i in range(n - 1):
        times.append(times[-1] + seg[i] / max(0.5, 0.5 * (v[i] + v[i + 1])))
    return times


def level_checkpoints(t, line, times, every):
    """Checkpoints about `every` seconds of driving apart (never closer than 0.85 and never
    further than 1.3 times that), the last one near the finish. They stand on plain road,
    preferably with clear road ahead and nothing to steer round nearby: the bus is put back
    there after a crash."""
    def heading_at(i):
        c, nxt = line[i][1], line[min(len(line) - 1, i + 2)][1]
        return math.degrees(math.atan2(nxt[0] - c[0], nxt[2] - c[2])) % 360

    def good(i):
        centre = line[i][1]
        return (all(line[j][2] == 2 for j in range(i, min(len(line), i + 12)))
                and not any(math.dist(p, centre) < 30 for p, _ in t.avoid))

    total = times[-1]
    cps, last = [], 0.0
    while total - last > 1.1 * every:
        lo, hi = last + 0.85 * every, last + 1.3 * every
        pick = None
        for test in (good, lambda i: line[i][2] == 2, lambda i: line[i][2] >= 1):
            window = [i for i in range(len(line)) if lo <= times[i] <= hi and test(i)]
            if window:
                pick = min(window, key=lambda i: abs(times[i] - (last + every)))
                break
        if pick is None:
            raise ValueError("no plain road for a checkpoint between %.0f and %.0f s" % (lo, hi))
        cps.append({"position": r3(add(line[pick][1], (0, 2.5, 0))), "yaw": round(heading_at(pick), 4)})
        last = times[pick]
    return cps


# Level time limits of the loading table, levels 1 to 45 (seconds).
TARGET_TIMES = [50, 50, 65, 90, 60, 120, 90, 80, 115, 75, 160, 120, 75, 180, 70, 125, 135, 115,
                150, 160, 170, 160, 125, 150, 200, 160, 210, 210, 175, 200, 210, 270, 240, 250,
                310, 265, 185, 175, 200, 255, 135, 330, 265, 360, 220]

# Each level in a few letters, the order its elements come in (repeated until the level is
# long enough for its time limit): c gentle curve, C sharp curve, s S-bend, r hill, j jump,
# J long jump, t turntable, o round pieces, b narrow bridge, x obstacles, h particle hazards,
# f fan, k helicopter, l pulsing lamps, p spinner. The first letter opens the level.
LEVELS = [
    "lcxrc", "rlcxc", "xcjlc", "sxrcl", "ctxlc", "jcbxrc", "bcxlsj", "tcjxc", "crhxjl", "sjxtc",
    "rcoxbj", "hcjsxl", "ojcxf", "bjcrhsx", "kxcjt", "Cxjbhl", "jCtxsh", "xsJrbk", "Ctbhjxs",
    "oJcxhb", "fsCjxbt", "hJbCxo", "bxCjhs", "tJsxbhC", "CjbxhoJs", "sJhbCxt", "JbChxsj",
    "xJChbot", "bsJxChk", "CJhbxsto", "JCbhxJs", "tbJCxhsJ", "hCJbxsoJ", "JsbCJhxt",
    "CbJhJxso", "bJCJhxst", "JCbhJox", "sJCbJhx", "hJCbJxso", "CJbJhxst", "JbCJhx",
    "oJCbhJxs", "bCJhJsxt", "JCJbhJxso", "CJbJhsxJ",
]


class LevelBuilder:
    def __init__(self, n):
        self.n = n
        self.d = (n - 1) / 44.0  # difficulty 0..1
        self.t = Track((0.0, 0.0, -30.0), 0.0)
        self.turn_sign = 1 if n % 2 else -1

    def lerp(self, a, b):
        return a + (b - a) * self.d

    def turn(self, angle):
        """A turn of `angle` degrees in the level's alternating direction, never past 80° off
        the level's general direction (so the road never comes back over itself)."""
        a = angle * self.turn_sign
        self.turn_sign = -self.turn_sign
        if abs(self.t.yaw + a) > 80:
            a = -a
        return a

    def element(self, ch, k):
        t, L = self.t, self.lerp
        if ch == "c":
            t.curve(self.turn(35 + (self.n * 7 + k * 11) % 30), L(85, 55))
        elif ch == "C":
            t.curve(self.turn(60 + (self.n * 5 + k * 13) % 30), L(55, 32))
        elif ch == "s":
            a = self.turn(30 + (self.n * 3 + k * 7) % 25)
            r = L(70, 38)
            t.curve(a, r)
            t.straight(10)
            t.curve(-a, r)
        elif ch == "r":
            rise = L(2.5, 4.5)
            t.ramp(24, rise)
            t.straight(25 + (k * 7) % 20)
            t.ramp(24, -rise)
        elif ch == "j":
            t.jump(60, L(8, 12))
        elif ch == "J":
            t.jump(80, L(11, 16))
        elif ch == "t":
            t.straight(20)
            t.turntable(15 + 25 * self.d)
            t.straight(20)
        elif ch == "o":
            t.straight(20)
            t.round_pieces()
            t.straight(20)
        elif ch == "b":
            t.straight(20)
            t.bridge(L(40, 110), L(9.0, 6.5))
        elif ch == "x":
            count = 2 + int(4 * self.d)
            t.straight(30 * count + 30)
            for i in range(count):
                side = (3.5 if (i + k + self.n) % 2 else -3.5) * (0.4 if self.d > 0.6 and i % 3 == 2 else 1)
                t.obstacle(-30 * count + 30 * i, side, "box" if i % 2 == 0 else "cone")
        elif ch == "h":
            count = 1 + int(3 * self.d)
            t.straight(35 * count + 25)
            for i in range(count):
                t.hazard(-35 * count + 35 * i, 3 if (i + k) % 2 else -3)
        elif ch == "f":
            t.straight(60)
            t.fan(-30, (WIDTH / 2 + 6) * (1 if k % 2 else -1))
        elif ch == "k":
            t.straight(80)
            t.helicopter(heli_path(t, -70, -30 if k % 2 else 30, 14 + 4 * self.d), 9 + 3 * self.d)
        elif ch == "l":
            t.straight(100)
            t.lamps(4, 25, -95)
        elif ch == "p":
            t.straight(60)
            t.spinner(-30, (WIDTH / 2 + 6) * (1 if k % 2 else -1))
        else:
            raise ValueError("level %d: unknown element %r" % (self.n, ch))

    def build(self, fill):
        t = self.t
        desc = LEVELS[self.n - 1]
        goal = fill * TARGET_TIMES[self.n - 1]
        # Every level opens with a straight of its own length, then its own first element.
        t.straight(45 + (self.n * 17) % 40)
        k = 0
        while True:
            self.element(desc[k % len(desc)], k)
            k += 1
            t.straight(self.lerp(45, 25) + (self.n * 13 + k * 29) % 20)
            if drive_times(driving_line(t))[-1] >= goal:
                break
        # Lamps and a spinner by the finish straight: every level ends lit.
        t.straight(40)
        t.lamps(3, 15, -40)
        t.finish()
        line = driving_line(t)
        times = drive_times(line)
        return line, times


LEVEL_FILL = 0.62  # share of the time limit the timing model may take


def level(n):
    b = LevelBuilder(n)
    line, times = b.build(LEVEL_FILL)
    t = b.t
    doc = {
        "materials": MATERIALS,
        "checkpoints": level_checkpoints(t, line, times, 22.0),
        "reward": 250 + 50 * (n - 1),
        "centerline": [r3(p) for p, _, _ in line],
        "root": node("Level_%d" % n, children=t.nodes),
    }
    write("Maps/Level_%d.json" % n, doc)
    return t.used, times[-1]


def section(k, start_pos, start_yaw):
    """Section k in its own frame (root at its start, heading +z); returns the End pose. Every
    section ends heading the way it starts and at the height it starts, so the sections join in
    any order and the ring's road never climbs, sinks or bends round onto itself."""
    t = Track((0.0, 0.0, 0.0), 0.0)
    # The pooling trigger lies more than a bus length into the section: when the longest bus
    # (11 m) noses into it, its rear wheels already stand on this section, so the one behind
    # can be moved away; and it lies behind the spawn point on section 0 (18 m in).
    pool = node("PoolTrigger", (0, 2.5, 11), tag="PoolForward",
                collider={"size": [WIDTH, 5, 1], "trigger": True})
    if k == 0:  # a long straight: lamps and a slalom of crates and cones
        t.straight(190)
        t.checkpoint(-90)
        t.lamps(6, 28, -180)
        t.obstacle(-60, 3.5)
        t.obstacle(-30, -3.5, "cone")
    elif k == 1:  # S-bends
        t.straight(30)
        t.curve(35, 70)
        t.straight(20)
        t.checkpoint(-10)
        t.curve(-70, 60)
        t.straight(20)
        t.curve(35, 70)
        t.straight(30)
        t.spinner(-20, WIDTH / 2 + 6)
    elif k == 2:  # hills
        t.straight(30)
        t.ramp(22, 3)
        t.straight(30)
        t.obstacle(-15, -3.5)
        t.ramp(22, -3)
        t.straight(30)
        t.checkpoint(-15)
        t.ramp(22, 4)
        t.straight(20)
        t.ramp(22, -4)
        t.straight(30)
        t.fan(-20, WIDTH / 2 + 6)
    elif k == 3:  # a jump
        t.straight(110)
        t.checkpoint(-60)
        t.jump(0, 11)
        t.straight(30)
    elif k == 4:  # a bend onto a turntable, a hazard, the bend back
        t.straight(20)
        t.curve(45, 60)
        t.straight(30)
        t.turntable(20)
        t.straight(30)
        t.checkpoint(-10)
        t.hazard(-20, 3)
        t.curve(-45, 60)
        t.straight(30)
    elif k == 5:  # a narrow bridge and a chicane
        t.straight(30)
        t.checkpoint(-10)
        t.bridge(70, 8.0)
        t.straight(20)
        t.curve(-25, 50)
        t.curve(25, 50)
        t.straight(40)
        t.obstacle(-20, 3.5, "cone")
    else:  # round pieces under a helicopter
        t.straight(60)
        t.checkpoint(-30)
        t.round_pieces()
        t.straight(40)
        t.hazard(-20, -3)
        t.helicopter(heli_path(t, -90, 30, 16))
        t.lamps(3, 15, -35)
    assert abs(t.yaw) < 1e-6 and abs(t.pos[1]) < 1e-6, "section %d must end level and straight" % k
    end = node("End", t.pos, (0, t.yaw, 0))
    prev = (k - 1) % 7
    doc = {
        "materials": MATERIALS,
        "centerline": [r3(p) for p, _, _ in driving_line(t)],
        "root": node(str(k), start_pos, (0, start_yaw, 0), children=[pool] + t.nodes + [end],
                     behaviours=[{"class": "MapPooling", "fields": {"path": "%d/End" % prev}}]),
    }
    write("Endless/%d.json" % k, doc)
    q = q_euler(0, start_yaw, 0)
    end_world = add(start_pos, q_rot(q, t.pos))
    return end_world, start_yaw + t.yaw, t.used


BUSES = [
    # Bus_0, the city bus every player starts with: middling in everything.
    dict(color=[0.85, 0.1, 0.1], stripe=[1, 1, 1], height=2.4, length=10.0, wheelbase=6.2,
         tuning=dict(mass=2600, engine_force=9000, max_speed_kmh=110, max_steer_degrees=32,
                     suspension_stiffness=30, suspension_damping=4.4, wheel_friction=2.2)),
    # Bus_1, a tall heavy coach: strong engine, faster, planted, slow to turn.
    dict(color=[0.1, 0.35, 0.85], stripe=[1, 0.85, 0.1], height=2.9, length=11.0, wheelbase=7.0,
         tuning=dict(mass=3400, engine_force=12500, max_speed_kmh=122, max_steer_degrees=28,
                     suspension_stiffness=34, suspension_damping=4.8, wheel_friction=2.4,
                     roll_influence=0.06)),
    # Bus_2, a short school bus: light and nimble, the lowest top speed.
    dict(color=[1.0, 0.78, 0.05], stripe=[0.1, 0.1, 0.1], height=2.3, length=8.6, wheelbase=5.2,
         tuning=dict(mass=2100, engine_force=7800, max_speed_kmh=100, max_steer_degrees=36,
                     steer_speed=3.0, suspension_stiffness=28, suspension_damping=4.0,
                     wheel_friction=2.1)),
    # Bus_3, an express bus: quick, but it slides in bends.
    dict(color=[0.1, 0.6, 0.3], stripe=[0.95, 0.95, 0.95], height=2.5, length=10.5, wheelbase=6.6,
         tuning=dict(mass=2800, engine_force=11500, max_speed_kmh=132, max_steer_degrees=30,
                     suspension_stiffness=31, suspension_damping=4.5, wheel_friction=1.95)),
    # Bus_4, the stunt bus: the fastest and the best grip.
    dict(color=[0.95, 0.95, 0.95], stripe=[1.0, 0.45, 0.0], height=2.5, length=9.6, wheelbase=6.0,
         tuning=dict(mass=2400, engine_force=12500, max_speed_kmh=140, max_steer_degrees=33,
                     steer_speed=2.8, suspension_stiffness=33, suspension_damping=4.6,
                     wheel_friction=2.6, roll_influence=0.06)),
]

GLASS = [0.1, 0.15, 0.25]


def bus(b, design):
    w, h, length = 2.6, design["height"], design["length"]
    radius, travel = 0.55, design["tuning"].get("suspension_rest", 0.45)
    mount_y = -0.8
    body_y = -0.65 + h / 2  # the hull's floor sits 0.65 below the origin
    floor = body_y - h / 2
    wb = design["wheelbase"]
    wheels = []
    for nm, sx, sz in (("FL", -1, 1), ("FR", 1, 1), ("RL", -1, -1), ("RR", 1, -1)):
        wheels.append(node(nm, (sx * 1.15, mount_y, sz * wb / 2),
                           wheel={"radius": radius, "suspension": travel},
                           children=[node("Tire", rot=(0, 0, 90),
                                          shape={"kind": "cylinder", "size": [2 * radius, 0.45, 2 * radius],
                                                 "color": [0.08, 0.08, 0.08]}),
                                     node("Hub", (sx * 0.2, 0, 0), (0, 0, 90),
                                          shape={"kind": "cylinder", "size": [0.6, 0.1, 0.6],
                                                 "color": [0.75, 0.75, 0.78]})]))
    parts = [
        node("Body", shape=box_shape((w, h, length), color=design["color"], offset=[0, body_y, 0])),
        node("Windscreen", shape=box_shape((w - 0.3, 1.0, 0.06), color=[0.15, 0.25, 0.4],
                                           offset=[0, body_y + h / 2 - 0.8, length / 2 + 0.01])),
        node("RouteSign", shape=box_shape((w - 0.6, 0.3, 0.06), color=[1, 0.7, 0.1], emission=[0.9, 0.5, 0],
                                          offset=[0, body_y + h / 2 - 0.2, length / 2 + 0.02])),
        node("Stripe", shape=box_shape((w + 0.03, 0.2, length - 0.2), color=design["stripe"],
                                       offset=[0, floor + 0.9, 0])),
        node("Bumper", shape=box_shape((w, 0.3, 0.2), color=[0.2, 0.2, 0.2],
                                       offset=[0, floor + 0.2, length / 2 + 0.1])),
        # Seen from the chase camera: rear window, tail lights, rear bumper and a roof unit.
        node("RearWindow", shape=box_shape((w - 0.5, 0.8, 0.06), color=GLASS,
                                           offset=[0, body_y + h / 2 - 0.7, -length / 2 - 0.01])),
        node("RearBumper", shape=box_shape((w, 0.3, 0.2), color=[0.2, 0.2, 0.2],
                                           offset=[0, floor + 0.2, -length / 2 - 0.1])),
        node("TailLightL", shape=box_shape((0.35, 0.5, 0.06), color=[0.9, 0.1, 0.05], emission=[0.8, 0.05, 0],
                                           offset=[-w / 2 + 0.3, floor + 0.75, -length / 2 - 0.02])),
        node("TailLightR", shape=box_shape((0.35, 0.5, 0.06), color=[0.9, 0.1, 0.05], emission=[0.8, 0.05, 0],
                                           offset=[w / 2 - 0.3, floor + 0.75, -length / 2 - 0.02])),
        node("HeadLightL", shape=box_shape((0.4, 0.25, 0.06), color=[1, 1, 0.85], emission=[0.9, 0.9, 0.7],
                                           offset=[-w / 2 + 0.35, floor + 0.6, length / 2 + 0.02])),
        node("HeadLightR", shape=box_shape((0.4, 0.25, 0.06), color=[1, 1, 0.85], emission=[0.9, 0.9, 0.7],
                                           offset=[w / 2 - 0.35, floor + 0.6, length / 2 + 0.02])),
        node("Roof", shape=box_shape((w - 0.6, 0.25, length * 0.4), color=design["stripe"],
                                     offset=[0, body_y + h / 2 + 0.12, -length * 0.15])),
    ]
    # Doors on the kerb side (+x): one at the front, one in the middle; glass in their top half.
    door_w = 1.1
    doors = [length / 2 - 0.9, -0.2]
    door_h = h - 0.45
    for i, z in enumerate(doors):
        parts.append(node("Door_%d" % i, shape=box_shape((0.05, door_h, door_w), color=[0.25, 0.25, 0.28],
                                                        offset=[w / 2 + 0.03, floor + 0.1 + door_h / 2, z])))
        parts.append(node("DoorGlass_%d" % i, shape=box_shape((0.06, door_h * 0.45, door_w - 0.2), color=GLASS,
                                                             offset=[w / 2 + 0.04, floor + 0.1 + door_h * 0.7, z])))
    # A row of window panes along each side, leaving room for the doors.
    pane, gap = 1.15, 0.22
    win_y = body_y + h / 2 - 0.7
    z = length / 2 - 1.7
    i = 0
    while z - pane > -length / 2 + 0.6:
        zc = z - pane / 2
        for side in (-1, 1):
            if side > 0 and any(abs(zc - dz) < (door_w + pane) / 2 + 0.05 for dz in doors):
                continue
            parts.append(node("Window_%s%d" % ("L" if side < 0 else "R", i),
                              shape=box_shape((0.05, 0.8, pane), color=GLASS,
                                              offset=[side * (w / 2 + 0.03), win_y, zc])))
        z -= pane + gap
        i += 1
    tuning = dict(design["tuning"])
    doc = {
        "root": node("Bus_%d" % b, tag="Player", rigidbody={"mass": tuning["mass"]},
                     collider={"size": r3((w, h, length)), "center": [0, body_y, 0], "friction": 0.4},
                     children=parts + wheels,
                     behaviours=[{"class": "VehicleController", "fields": tuning}, {"class": "CarDrive"}]),
    }
    write("Bus/Bus_%d.json" % b, doc)


ELEMENTS = {"ramp", "gap", "curve", "narrow bridge", "obstacle", "hazard", "rotating platform",
            "round pieces", "fan", "helicopter", "pulsing colour"}


def main():
    used = set()
    for n in range(1, 46):
        u, seconds = level(n)
        used |= u
        print("Level_%d: %.0f s by the timing model, limit %d s" % (n, seconds, TARGET_TIMES[n - 1]))
    assert used >= ELEMENTS, "levels lack %s" % (ELEMENTS - used)
    pos, yaw = (0.0, 0.0, -30.0), 0.0
    for k in range(7):
        pos, yaw, _ = section(k, pos, yaw)
    for b, design in enumerate(BUSES):
        bus(b, design)


if __name__ == "__main__":
    main()
