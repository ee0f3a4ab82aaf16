#!/usr/bin/env python3
"""Writes the in-play panels (win, crash, fuel over, time up, rate, and the three notices) into
the scene file assets/Scenes/PlayArea.json, as children of its "Canvas" after the HUD and the
pause panel. Panels already there under these names are replaced, everything else of the file
is kept as it is. Standard library only:

    python3 tools/gen_play_panels.py
"""
import json
import os

SCENE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Scenes",
                     "PlayArea.json")

PANELS = ["LevelComplete_Panel", "Crashed_Panel", "FuelOver_Panel", "TimeUp_Panel",
          "RateUs_Panel", "NoInternet_Panel", "TryAgain_Panel", "Congrats"]

CENTRE = {"anchor_min": [0.5, 0.5], "anchor_max": [0.5, 0.5]}
WHITE = [1, 1, 1]
GOLD = [1, 0.85, 0.3]
GREEN, ORANGE, RED, BLUE, GREY = [0.2, 0.7, 0.3], [0.9, 0.6, 0.15], [0.8, 0.25, 0.25], \
    [0.25, 0.45, 0.9], [0.35, 0.38, 0.45]

# Every panel opens growing in and fades out on closing; the default clip is "Close", so the
# panel is deactivated as soon as its closing clip has played.
PANEL_CLIPS = {
    "clips": {
        "Open": {"length": 0.4, "curves": {"scale": [[0, 0.6], [0.3, 1.05], [0.4, 1]],
                                           "alpha": [[0, 0], [0.25, 1]]}},
        "Close": {"length": 0.3, "curves": {"scale": [[0, 1], [0.3, 0.7]],
                                            "alpha": [[0, 1], [0.3, 0]]}},
    },
    "default_clip": "Close",
    "play_automatically": False,
}


def rect(size, position, **extra):
    r = {"size": size, "position": position}
    r.update(CENTRE)
    r.update(extra)
    return r


def label(name, text, size, position, font=30, color=WHITE, bold=True):
    return {"name": name, "rect": rect(size, position),
            "text": {"text": text, "font_size": font, "color": color, "alignment": "middle_center",
                     "bold": bold}}


def button(panel, name, text, position, color, call, size=(230, 66)):
    return {"name": name, "rect": rect(list(size), position), "image": {"color": color},
            "button": {"on_click": ["Canvas/%s:%s.%s" % (panel, panel, call)]},
            "children": [label("Label", text, list(size), [0, 0], font=26)]}


def panel(name, window_size, children, fields=None, backdrop=0.55):
    """A full-screen panel: a dim backdrop that keeps presses off the HUD beneath, and a window."""
    behaviour = {"class": name}
    if fields:
        behaviour["fields"] = fields
    return {"name": name, "active": False,
            "rect": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
            "image": {"color": [0, 0, 0, backdrop]},
            "animation": PANEL_CLIPS,
            "behaviours": [behaviour],
            "children": [{"name": "Window", "rect": rect(window_size, [0, 0]),
                          "image": {"color": [0.08, 0.1, 0.16, 0.96]},
                          "children": children}]}


def time_bar(name, y):
    slots = [{"name": "Slot%d" % i, "rect": rect([26, 40], [-78 + 26 * i, 0]),
              "image": {"texture": "Textures/slot_empty.png"}} for i in range(7)]
    return {"name": name, "rect": rect([200, 44], [-20, y]), "children": slots}


def level_complete():
    # The buttons keep clear of the on-screen driving controls in the lower corners.
    p = "LevelComplete_Panel"
    w = "Canvas/%s/Window/" % p
    star_clip = {"clips": {"Shine": {"length": 0.6, "curves": {
        "offset_y": [[0, -2000], [0.6, -2000]],
        "scale": [[0, 0.2], [0.4, 1.3], [0.6, 1]],
        "rotation_z": [[0, -90], [0.4, 0]]}}}, "play_automatically": False}
    children = [label("Title", "LEVEL COMPLETE", [700, 70], [0, 225], font=50, color=GOLD)]
    for i, x in enumerate([-130, 0, 130]):
        children.append(label("StarBack%d" % i, "\u2605", [120, 120], [x, 140], font=110,
                              color=[0.25, 0.27, 0.33]))
    for i, x in enumerate([-130, 0, 130]):
        # Off the screen until its clip brings it in: an unearned star is never drawn.
        star = label("Star%d" % i, "\u2605", [120, 120], [x, 2140], font=110, color=[1, 0.8, 0.15])
        star["animation"] = star_clip
        children.append(star)
    children += [
        label("TimeCaption", "TIME", [150, 44], [-250, 55], font=26, color=GOLD),
        time_bar("TimeBar", 55),
        label("TimerText", "00:00", [150, 44], [220, 55], font=32),
        label("BestCaption", "BEST", [150, 44], [-250, 0], font=26, color=GOLD),
        time_bar("BestTimeBar", 0),
        label("BestTimeText", "00:00", [150, 44], [220, 0], font=32),
        label("RewardCaption", "REWARD", [200, 50], [-200, -70], font=28, color=GOLD),
        label("EarnCash", " $", [260, 56], [-20, -70], font=40),
        button(p, "DoubleReward", "2X VIDEO", [220, -70], BLUE, "WatchVideoToCash", (200, 60)),
        button(p, "Retry", "RETRY", [-235, -150], ORANGE, "RetryClick"),
        button(p, "Home", "HOME", [0, -150], RED, "HomeClick"),
        button(p, "Next", "NEXT", [235, -150], GREEN, "RestartClick"),
        button(p, "MoreGames", "MORE GAMES", [0, -215], GREY, "MoreGames", (200, 44)),
    ]
    fields = {
        "EarnCash": w + "EarnCash",
        "winFireWorks": "Effects/WinFireWorks",
        "Stars": [w + "Star0", w + "Star1", w + "Star2"],
        "doubleRewardButton": w + "DoubleReward",
        "timerDisplay": [w + "TimeBar/Slot%d" % i for i in range(7)],
        "timerDisplay_tex": ["Textures/slot_full.png", "Textures/slot_empty.png"],
        "timerText": w + "TimerText",
        "bestTimeText": w + "BestTimeText",
        "bestTimeDisplay": [w + "BestTimeBar/Slot%d" % i for i in range(7)],
    }
    return panel(p, [820, 540], children, fields)


def run_ending(name, title, offer, fields=None):
    children = [
        label("Title", title, [640, 80], [0, 150], font=54, color=GOLD),
        label("Message", offer, [640, 50], [0, 70], font=28, bold=False),
        button(name, "WatchVideo", "WATCH VIDEO", [0, -20], BLUE, "WatchVideoToResume",
               (330, 70)),
        button(name, "Retry", "RETRY", [-130, -120], ORANGE, "RetryClick"),
        button(name, "Home", "HOME", [130, -120], RED, "HomeClick"),
    ]
    return panel(name, [680, 400], children, fields)


def rate_us():
    p = "RateUs_Panel"
    children = [
        label("Title", "ENJOYING THE GAME?", [600, 70], [0, 120], font=44, color=GOLD),
        label("Message", "Rate us in the store", [600, 50], [0, 50], font=28, bold=False),
        button(p, "RateNow", "RATE NOW", [-130, -40], GREEN, "RateAlertClick"),
        button(p, "NoThanks", "NO THANKS", [130, -40], GREY, "RateAlertNoClick"),
        button(p, "MoreGames", "MORE GAMES", [0, -125], BLUE, "MoreGamesClick", (230, 50)),
    ]
    return panel(p, [640, 360], children)


def notice(name, title, message, fields=None, extra=None):
    children = [
        label("Title", title, [540, 70], [0, 90], font=44, color=GOLD),
        label("Message", message, [540, 50], [0, 20], font=28, bold=False),
        button(name, "Back", "OK", [0, -80], GREEN, "BackButton", (200, 62)),
    ]
    if extra:
        children.insert(2, extra)
    return panel(name, [580, 300], children, fields, backdrop=0.3)


def build_panels():
    congrats_money = label("MoneyEarn", "The run goes on", [540, 40], [0, -20], font=24,
                           color=[0.5, 1, 0.6], bold=False)
    return [
        level_complete(),
        # Three free respawns, so that a run without a fall or a hit can earn the third star.
        run_ending("Crashed_Panel", "CRASHED!", "Watch a video to go on from the checkpoint",
                   {"crashed": 3}),
        run_ending("FuelOver_Panel", "OUT OF FUEL", "Watch a video for 20 s more fuel"),
        run_ending("TimeUp_Panel", "TIME UP", "Watch a video for 30 s more"),
        rate_us(),
        notice("NoInternet_Panel", "NO INTERNET", "A video needs a connection."),
        notice("TryAgain_Panel", "NO VIDEO YET", "Please try again in a moment."),
        notice("Congrats", "WELL DONE!", "Back on the road!",
               {"moneyEarn": "Canvas/Congrats/Window/MoneyEarn"}, congrats_money),
    ]


# --- writing, in the file's own layout: an object with children on several lines, one key a
# line; an object without children on one line.

def one_line(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def render(obj, indent):
    pad = " " * indent
    if "children" not in obj:
        return pad + one_line(obj)
    lines = [pad + "{"]
    keys = list(obj.keys())
    for k in keys:
        if k == "children":
            kids = ",\n".join(render(c, indent + 4) for c in obj[k])
            text = pad + '  "children": [\n' + kids + "\n" + pad + "  ]"
        else:
            text = pad + "  " + json.dumps(k) + ": " + one_line(obj[k])
        lines.append(text + ("," if k != keys[-1] else ""))
    lines.append(pad + "}")
    return "\n".join(lines)


def object_span(text, start):
    """End (exclusive) of the JSON object that begins at text[start] == '{'."""
    depth, i, in_string = 0, start, False
    while i < len(text):
        c = text[i]
        if in_string:
            if c == "\\":
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError("unbalanced object")


def main():
    with open(SCENE, encoding="utf-8") as f:
        text = f.read()
    scene = json.loads(text)
    canvas = next(r for r in scene["roots"] if r["name"] == "Canvas")
    present = [c["name"] for c in canvas["children"] if c["name"] in PANELS]
    # Take the panels out of the text, each with the comma and line break before it.
    for name in present:
        at = text.index('"name": "%s"' % name)
        start = text.rindex("{", 0, at)
        end = object_span(text, start)
        cut = text.rindex(",", 0, start)
        text = text[:cut] + text[end:]
    # The last child of the canvas ends where the canvas's children list closes.
    canvas_at = text.index('"name": "Canvas"')
    canvas_start = text.rindex("{", 0, canvas_at)
    canvas_end = object_span(text, canvas_start)
    close = text.rindex("]", canvas_start, canvas_end)
    last_child_end = text.rindex("}", canvas_start, close) + 1
    indent = len(text[:last_child_end].split("\n")[-1]) - len(
        text[:last_child_end].split("\n")[-1].lstrip())
    block = "".join(",\n" + render(p, indent) for p in build_panels())
    text = text[:last_child_end] + block + text[last_child_end:]
    json.loads(text)  # still one valid file
    with open(SCENE, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
