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
RAIL_W, RAIL_H = 0.5, 1.0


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

    def name(self, base):
        i = self.counts.get(base, 0)
        self.counts[base] = i + 1
        return "%s_%02d" % (base, i)

    def point(self, ahead, side=0.0, up=0.0):
        """A point relative to the cursor: metres ahead, to the right and up."""
        p = add(self.pos, scale(fwd(self.yaw), ahead))
        p = add(p, scale(right(self.yaw), side))
        return add(p, (0, up, 0))

    def _piece(self, a, b, ext, material="Road", rails=True, pillars=False):
        d = tuple(b[i] - a[i] for i in range(3))
        horiz = math.hypot(d[0], d[2])
        length = math.sqrt(horiz * horiz + d[1] * d[1])
        yaw = math.degrees(math.atan2(d[0], d[2]))
        pitch = -math.degrees(math.atan2(d[1], horiz))
        q = q_euler(pitch, yaw, 0)
        up = q_rot(q, (0, 1, 0))
        mid = scale(add(a, b), 0.5)
        centre = add(mid, scale(up, -THICK / 2))
        size = (WIDTH, THICK, length + 2 * ext)
        children = []
        if rails:
            for side, nm in ((-1, "RailL"), (1, "RailR")):
                rs = (RAIL_W, RAIL_H, length + 2 * ext)
                children.append(node(nm, (side * (WIDTH / 2 - RAIL_W / 2), THICK / 2 + RAIL_H / 2, 0),
                                     shape=box_shape(rs, "Rail"), collider={"size": r3(rs)}))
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
        b = add(self.point(length), (0, rise, 0))
        self._piece(self.pos, b, 0.0, material="Ramp")
        self.pos = b

    def curve(self, angle, radius, n):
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
        self.pos = add(self.point(length), (0, drop, 0))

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
        else:
            p = self.point(ahead, side, 0.8)
            n = node(self.name("Cone"), p, (0, self.yaw, 0), tag="Obstacle",
                     shape={"kind": "cylinder", "size": [0.9, 1.6, 0.9], "material": "Cone"},
                     collider={"size": [0.8, 1.6, 0.8]}, rigidbody={"mass": 15})
        self.nodes.append(n)

    def hazard(self, ahead, side):
        p = self.point(ahead, side, 2.5)
        self.nodes.append(node(
            self.name("Hazard"), p, tag="Particle",
            shape={"kind": "sphere", "size": [1.6, 1.6, 1.6], "color": [1.0, 0.45, 0.05],
                   "emission": [1.0, 0.35, 0.0]},
            collider={"shape": "capsule", "radius": 1.5, "height": 5, "direction": 1, "trigger": True},
            particles={"color": [1.0, 0.5, 0.1], "rate": 60, "speed": 3, "lifetime": 1.0, "size": 0.3},
            behaviours=[{"class": "Particle"}]))

    def lamps(self, count, spacing, start=0.0):
        """Lamp posts on both sides whose lamps share the pulsing material "Glow"."""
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
        for k in range(1, 5):
            c = self.point(WIDTH / 2, 0, 0.02)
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


def level(n):
    t = Track((0.0, 0.0, -30.0), 0.0)
    # A long opening straight: the bus gathers speed on a clear road.
    t.straight(130)
    t.checkpoint(-20)
    t.lamps(5, 25, -125)
    t.straight(130)
    for i, side in enumerate([-3.5, 3.5, -3.5]):
        t.obstacle(-100 + i * 30, side, "box" if i % 2 == 0 else "cone")
    t.fan(-40, -WIDTH / 2 - 6)
    t.ramp(22, 3)
    t.straight(30)
    t.ramp(22, -3)
    t.straight(30)
    t.checkpoint(-10)
    t.curve(90 if n != 2 else -90, 60, 10)
    t.straight(25)
    t.turntable(20)
    t.straight(40)
    t.hazard(-20, 3)
    t.jump(80, 9 + n)
    t.checkpoint(-5)
    t.helicopter(heli_path(t, -40, -30))
    t.curve(-90 if n != 2 else 90, 60, 10)
    t.straight(30)
    t.round_pieces()
    t.straight(40)
    t.spinner(-20, WIDTH / 2 + 6)
    if n >= 2:
        t.checkpoint(-5)
        t.curve(-45, 70, 6)
        t.straight(50)
        t.obstacle(-30, 3, "cone")
        t.obstacle(-25, -3, "cone")
        t.curve(45, 70, 6)
        t.jump(60, 10)
        t.straight(30)
        t.hazard(-15, -3)
    if n >= 3:
        t.checkpoint(-5)
        t.curve(60, 55, 8)
        t.straight(40)
        t.turntable(-25)
        t.straight(40)
        t.lamps(4, 20, -40)
        t.ramp(25, 4)
        t.straight(40)
        t.obstacle(-20, 0, "box")
        t.ramp(25, -4)
        t.curve(-60, 55, 8)
        t.straight(60)
        t.hazard(-30, 3)
        t.hazard(-10, -3)
        t.jump(70, 12)
        t.checkpoint(-5)
        t.curve(90, 50, 10)
        t.straight(40)
        t.fan(-20, WIDTH / 2 + 6)
        t.curve(-90, 50, 10)
        t.helicopter(heli_path(t, -60, 35, 18), 11)
    t.straight(40)
    t.finish()
    doc = {
        "materials": MATERIALS,
        "checkpoints": t.checkpoints,
        "reward": 250 * n + 250,
        "root": node("Level_%d" % n, children=t.nodes),
    }
    write("Maps/Level_%d.json" % n, doc)


def section(k, start_pos, start_yaw):
    """Section k in its own frame (root at its start, heading +z); returns the End pose."""
    t = Track((0.0, 0.0, 0.0), 0.0)
    pool = node("PoolTrigger", (0, 2.5, 3), tag="PoolForward",
                collider={"size": [WIDTH, 5, 1], "trigger": True})
    if k == 0:
        t.straight(150)
        t.checkpoint(-60)
        t.lamps(5, 28, -140)
        t.obstacle(-40, 3.5)
        t.obstacle(-20, -3.5, "cone")
    elif k == 1:
        t.straight(30)
        t.curve(30, 80, 6)
        t.straight(20)
        t.checkpoint(-10)
        t.curve(-30, 80, 6)
        t.straight(30)
        t.spinner(-40, WIDTH / 2 + 6)
    elif k == 2:
        t.straight(30)
        t.ramp(22, 3)
        t.straight(30)
        t.obstacle(-15, -3.5)
        t.ramp(22, -3)
        t.straight(30)
        t.checkpoint(-15)
        t.fan(-60, WIDTH / 2 + 6)
    elif k == 3:
        t.straight(110)
        t.checkpoint(-60)
        t.jump(0, 10)
        t.straight(20)
    elif k == 4:
        t.straight(20)
        t.curve(45, 60, 8)
        t.straight(30)
        t.turntable(20)
        t.straight(30)
        t.checkpoint(-10)
        t.hazard(-40, 3)
    elif k == 5:
        t.straight(20)
        t.curve(-45, 60, 8)
        t.straight(40)
        t.checkpoint(-20)
        t.obstacle(-30, 3.5, "cone")
        t.spinner(-20, -WIDTH / 2 - 6)
    else:
        t.straight(120)
        t.checkpoint(-60)
        t.lamps(4, 30, -115)
        t.hazard(-30, -3)
    end = node("End", t.pos, (0, t.yaw, 0))
    prev = (k - 1) % 7
    doc = {
        "materials": MATERIALS,
        "checkpoints": t.checkpoints,
        "root": node(str(k), start_pos, (0, start_yaw, 0), children=[pool] + t.nodes + [end],
                     behaviours=[{"class": "MapPooling", "fields": {"path": "%d/End" % prev}}]),
    }
    write("Endless/%d.json" % k, doc)
    q = q_euler(0, start_yaw, 0)
    end_world = add(start_pos, q_rot(q, t.pos))
    return end_world, start_yaw + t.yaw


BUSES = [
    # name, body colour, stripe colour, height, length, tuning
    dict(color=[0.85, 0.1, 0.1], stripe=[1, 1, 1], height=2.4, length=10.0, wheelbase=6.2,
         tuning=dict(mass=2600, engine_force=9000, max_speed_kmh=110, max_steer_degrees=32,
                     suspension_stiffness=30, suspension_damping=4.4, wheel_friction=2.2)),
    dict(color=[0.1, 0.35, 0.85], stripe=[1, 0.85, 0.1], height=2.9, length=11.0, wheelbase=7.0,
         tuning=dict(mass=3200, engine_force=11500, max_speed_kmh=120, max_steer_degrees=28,
                     suspension_stiffness=34, suspension_damping=4.8, wheel_friction=2.4,
                     roll_influence=0.06)),
    dict(color=[1.0, 0.78, 0.05], stripe=[0.1, 0.1, 0.1], height=2.3, length=8.6, wheelbase=5.2,
         tuning=dict(mass=2100, engine_force=7800, max_speed_kmh=100, max_steer_degrees=36,
                     steer_speed=3.0, suspension_stiffness=28, suspension_damping=4.0,
                     wheel_friction=2.1)),
]


def bus(b, design):
    w, h, length = 2.6, design["height"], design["length"]
    radius, travel = 0.55, design["tuning"].get("suspension_rest", 0.45)
    mount_y = -0.8
    body_y = -0.65 + h / 2  # the hull's floor sits 0.65 below the origin
    wheels = []
    for nm, sx, sz in (("FL", -1, 1), ("FR", 1, 1), ("RL", -1, -1), ("RR", 1, -1)):
        wheels.append(node(nm, (sx * 1.15, mount_y, sz * design["wheelbase"] / 2),
                           wheel={"radius": radius, "suspension": travel},
                           children=[node("Tire", rot=(0, 0, 90),
                                          shape={"kind": "cylinder", "size": [2 * radius, 0.45, 2 * radius],
                                                 "color": [0.08, 0.08, 0.08]})]))
    parts = [
        node("Body", shape=box_shape((w, h, length), color=design["color"], offset=[0, body_y, 0])),
        node("Windows", shape=box_shape((w + 0.04, 0.75, length - 2.2), color=[0.1, 0.15, 0.25],
                                        offset=[0, body_y + h / 2 - 0.65, -0.3])),
        node("Windscreen", shape=box_shape((w - 0.3, 1.0, 0.06), color=[0.15, 0.25, 0.4],
                                           offset=[0, body_y + h / 2 - 0.8, length / 2 + 0.01])),
        node("Stripe", shape=box_shape((w + 0.03, 0.2, length - 0.2), color=design["stripe"],
                                       offset=[0, body_y - 0.2, 0])),
        node("Bumper", shape=box_shape((w, 0.3, 0.2), color=[0.2, 0.2, 0.2],
                                       offset=[0, body_y - h / 2 + 0.2, length / 2 + 0.1])),
        # Seen from the chase camera: rear window, tail lights, rear bumper and a roof unit.
        node("RearWindow", shape=box_shape((w - 0.5, 0.8, 0.06), color=[0.1, 0.15, 0.25],
                                           offset=[0, body_y + h / 2 - 0.7, -length / 2 - 0.01])),
        node("RearBumper", shape=box_shape((w, 0.3, 0.2), color=[0.2, 0.2, 0.2],
                                           offset=[0, body_y - h / 2 + 0.2, -length / 2 - 0.1])),
        node("TailLightL", shape=box_shape((0.35, 0.5, 0.06), color=[0.9, 0.1, 0.05], emission=[0.8, 0.05, 0],
                                           offset=[-w / 2 + 0.3, body_y - h / 2 + 0.75, -length / 2 - 0.02])),
        node("TailLightR", shape=box_shape((0.35, 0.5, 0.06), color=[0.9, 0.1, 0.05], emission=[0.8, 0.05, 0],
                                           offset=[w / 2 - 0.3, body_y - h / 2 + 0.75, -length / 2 - 0.02])),
        node("Roof", shape=box_shape((w - 0.6, 0.25, length * 0.4), color=design["stripe"],
                                     offset=[0, body_y + h / 2 + 0.12, -length * 0.15])),
    ]
    tuning = dict(design["tuning"])
    doc = {
        "root": node("Bus_%d" % b, tag="Player", rigidbody={"mass": tuning["mass"]},
                     collider={"size": r3((w, h, length)), "center": [0, body_y, 0], "friction": 0.4},
                     children=parts + wheels,
                     behaviours=[{"class": "VehicleController", "fields": tuning}]),
    }
    write("Bus/Bus_%d.json" % b, doc)


def main():
    for n in (1, 2, 3):
        level(n)
    pos, yaw = (0.0, 0.0, -30.0), 0.0
    for k in range(7):
        pos, yaw = section(k, pos, yaw)
    for b, design in enumerate(BUSES):
        bus(b, design)


if __name__ == "__main__":
    main()
