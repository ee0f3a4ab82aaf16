/*
 * Reads the component objects of a data file, one method per kind, into the plain records that the
 * object walk in Parser::node() stores. Each component reader starts from a default-built record
 * and overwrites a field only when its key is present, so an absent optional key keeps the
 * record's default. A bad value throws DataError with its place in the document, which ends the
 * whole load instead of leaving a partly read component. The readers share little state: image()
 * fetches through textures_, and shape() looks names up in t_.materials, which must be filled
 * before any object is read.
 */
#include <algorithm>
#include <iterator>

#include "engine/assets/AssetParser.h"

namespace engine::loader_detail {

// Hands the value back unchanged so that a caller can wrap a read in it. Both ends belong to the
// range: 0 and 1 pass, 1.2 throws.
float Parser::unit(float v, const Place& ptr) {
    if (v < 0 || v > 1) throw DataError{ptr, "must be between 0 and 1"};
    return v;
}

// All five keys are optional and independent. This method adds no range check of its own, so an
// anchor outside 0 to 1 is not refused here.
RectDef Parser::rect(JsonValue j, const Place& p) {
    static constexpr auto kKeys = key_set("size", "pivot", "anchor_min", "anchor_max", "position");
    const Members m(j, p, kKeys);
    RectDef r;
    if (JsonValue v = m[kKeys["size"]]) r.size = read_vec2(v, at(p, "size"));
    if (JsonValue v = m[kKeys["pivot"]]) r.pivot = read_vec2(v, at(p, "pivot"));
    if (JsonValue v = m[kKeys["anchor_min"]]) r.anchor_min = read_vec2(v, at(p, "anchor_min"));
    if (JsonValue v = m[kKeys["anchor_max"]]) r.anchor_max = read_vec2(v, at(p, "anchor_max"));
    if (JsonValue v = m[kKeys["position"]]) r.position = read_vec2(v, at(p, "position"));
    return r;
}

CanvasDef Parser::canvas(JsonValue j, const Place& p) {
    static constexpr auto kKeys = key_set("reference_resolution", "match", "sort_order");
    const Members m(j, p, kKeys);
    CanvasDef c;
    // The key is looked up again instead of being held in a variable, because the block also needs
    // a place of its own to name the separate components.
    if (m[kKeys["reference_resolution"]]) {
        const Place rp(p, "reference_resolution");
        c.reference_resolution = read_vec2(m[kKeys["reference_resolution"]], rp);
        // Called for the check alone, its result unused. The place goes down to the array element,
        // so a bad height is reported at index 1 and not at the pair as a whole.
        positive(c.reference_resolution.x, at(rp, 0));
        positive(c.reference_resolution.y, at(rp, 1));
    }
    // The inner read checks the type and unit() then checks the range; both get the same place, so
    // either error names "match".
    if (JsonValue v = m[kKeys["match"]])
        c.match = unit(read_number(v, at(p, "match")), at(p, "match"));
    if (JsonValue v = m[kKeys["sort_order"]]) c.sort_order = read_int(v, at(p, "sort_order"));
    return c;
}

TextDef Parser::text(JsonValue j, const Place& p) {
    static constexpr auto kKeys = key_set("text", "font_size", "color", "alignment", "bold");
    const Members m(j, p, kKeys);
    TextDef t;
    if (JsonValue v = m[kKeys["text"]]) t.text = read_string(v, at(p, "text"));
    if (m[kKeys["font_size"]]) {
        t.font_size = read_int(m[kKeys["font_size"]], at(p, "font_size"));
        // The limits are inclusive and apply only to a size given in the file; the default from
        // TextDef does not pass through here.
        if (t.font_size < 1 || t.font_size > 500)
            throw DataError{at(p, "font_size"), "must be between 1 and 500"};
    }
    if (JsonValue v = m[kKeys["color"]]) t.color = read_color(v, at(p, "color"));
    if (JsonValue v = m[kKeys["bold"]]) t.bold = read_bool(v, at(p, "bold"));
    if (m[kKeys["alignment"]]) {
        // Constant tables (nothing to destroy at exit): files may be read on worker threads.
        static constexpr std::pair<std::string_view, TextAnchor> names[] = {
            {"upper_left", TextAnchor::UpperLeft},       {"upper_center", TextAnchor::UpperCenter},
            {"upper_right", TextAnchor::UpperRight},     {"middle_left", TextAnchor::MiddleLeft},
            {"middle_center", TextAnchor::MiddleCenter}, {"middle_right", TextAnchor::MiddleRight},
            {"lower_left", TextAnchor::LowerLeft},       {"lower_center", TextAnchor::LowerCenter},
            {"lower_right", TextAnchor::LowerRight}};
        // Read into a string of its own because the lambda below compares against it and the error
        // message quotes it.
        std::string a = read_string(m[kKeys["alignment"]], at(p, "alignment"));
        // A linear search by exact spelling: "upper_left" matches, "Upper_Left" or "left" does not
        // and ends in the error below. A new anchor needs only a row in the table.
        auto it = std::find_if(std::begin(names), std::end(names),
                               [&](const auto& n) { return n.first == a; });
        if (it == std::end(names))
            throw DataError{at(p, "alignment"), "unknown alignment \"" + excerpt(a) +
                                                    "\" (upper_left ... lower_right)"};
        t.alignment = it->second;
    }
    return t;
}

// Serves two kinds of object member: node() passes true for "image" and false for "raw_image". The
// flag only changes how many keys are handed to Members; the reading below is the same for both.
ImageDef Parser::image(JsonValue j, const Place& p, bool sprite_image) {
    // A raw image has the first three keys only.
    static constexpr auto kKeys = key_set("color", "texture", "raycast_target", "type", "fill");
    // The count cuts the key list by position, so the order in key_set matters. A key meant for
    // sprite images alone must come after the first three, and a new key shared by both kinds must
    // go among them with the 3 raised to match.
    const Members m(j, p, kKeys, sprite_image ? kKeys.names.size() : 3);
    ImageDef im;
    if (JsonValue v = m[kKeys["color"]]) im.color = read_color(v, at(p, "color"));
    if (JsonValue v = m[kKeys["raycast_target"]])
        im.raycast_target = read_bool(v, at(p, "raycast_target"));
    if (m[kKeys["texture"]]) {
        std::string path = read_string(m[kKeys["texture"]], at(p, "texture")), error;
        // A null texture means failure, with the reason left in error. It is rethrown at the place
        // of "texture", so a missing picture fails the whole file and does not leave an image
        // without one.
        im.texture = textures_.get(path, error);
        if (!im.texture) throw DataError{at(p, "texture"), error};
    }
    if (m[kKeys["type"]]) {
        std::string type = read_string(m[kKeys["type"]], at(p, "type"));
        // Both spellings are checked before the flag is derived. Without this test a misspelt
        // "filed" would quietly count as simple.
        if (type != "simple" && type != "filled")
            throw DataError{at(p, "type"),
                            "unknown image type \"" + excerpt(type) + "\" (simple or filled)"};
        im.filled = type == "filled";
    }
    // Read whatever the type is, so a "simple" image may carry a fill; the value is range-checked
    // and stored all the same.
    if (JsonValue v = m[kKeys["fill"]])
        im.fill = unit(read_number(v, at(p, "fill")), at(p, "fill"));
    return im;
}

// Picks the type of the argument from the JSON value itself, as the file does not declare one:
// true gives a bool, 3 an int, 3.5 a float and "on" a string. Null, arrays and objects have no
// counterpart and throw.
OpArg Parser::argument(JsonValue j, const Place& p) {
    if (j.is_boolean()) return j.as_bool();
    // Must come before the general number test, or whole numbers would be taken there and lose
    // their integer type.
    if (j.is_number_integer()) return read_int(j, p);
    if (j.is_number()) return read_number(j, p);
    // Copied into an owning string, so the argument does not depend on the text of the document,
    // which is freed once the file has been read.
    if (j.is_string()) return std::string(j.as_string());
    throw DataError{p, "an argument is true or false, a number or a string, not " + type_name(j)};
}

// Reads the click bindings of a button. Each entry is either a plain call string or an object with
// "call" and an optional "arg"; both forms end in the same split into path, class and operation.
// Only the syntax is checked here: whether the path, class and operation exist is not looked up.
// The address of owner is kept in every binding, so the node must already be at its final place in
// memory.
ButtonDef Parser::button(JsonValue j, const Place& p, const NodeData& owner) {
    static constexpr auto kKeys = key_set("interactable", "on_click");
    const Members m(j, p, kKeys);
    ButtonDef b;
    if (JsonValue v = m[kKeys["interactable"]])
        b.interactable = read_bool(v, at(p, "interactable"));
    JsonValue list = m[kKeys["on_click"]];
    // A button without "on_click" is valid and simply has no bindings; an empty array gives the
    // same result through the loop.
    if (!list) return b;
    const Place lp(p, "on_click");
    if (!list.is_array()) throw DataError{lp, "expected an array, got " + type_name(list)};
    for (size_t i = 0; i < list.size(); ++i) {
        const Place ip(lp, i);
        const Place call_place(ip, "call");
        BindingDef bs;
        // The owner and the index in the array record which entry of which object a binding came
        // from.
        bs.owner = &owner;
        bs.index = static_cast<uint32_t>(i);
        std::string call;
        if (list[i].is_object()) {
            static constexpr auto kBindingKeys = key_set("call", "arg");
            const Members b_members(list[i], ip, kBindingKeys);
            JsonValue cv = b_members[kBindingKeys["call"]];
            // Reported at the entry, not at "call", since the member it would point to does not
            // exist.
            if (!cv) throw DataError{ip, "a binding needs a \"call\""};
            // Remembers which form was used, so that the syntax error further down can point at
            // the "call" member for an object and at the entry itself for a plain string.
            bs.call_member = true;
            call = read_string(cv, call_place);
            if (JsonValue v = b_members[kBindingKeys["arg"]]) bs.arg = argument(v, at(ip, "arg"));
        } else {
            call = read_string(list[i], ip);
        }
        // The last colon ends the path, so a path may hold colons itself. The first dot after it
        // ends the class, so dots in the path do no harm and any further dot belongs to the
        // operation.
        auto colon = call.rfind(':');
        auto dot = colon == std::string::npos ? std::string::npos : call.find('.', colon);
        // Refuses a missing separator and each empty part: a colon at 0 means no path, a dot right
        // after the colon no class, and a dot at the very end no operation. The substr calls below
        // rely on this.
        if (colon == std::string::npos || dot == std::string::npos || colon == 0 ||
            dot == colon + 1 || dot + 1 == call.size())
            throw DataError{bs.call_member ? call_place : ip,
                            "expected \"<path>:<Class>.<Operation>\", got \"" + call + "\""};
        // For "Panel/Door:Gate.Open" the colon is at 10 and the dot at 15: the path is the first
        // 10 characters, the class the 15 - 10 - 1 = 4 characters "Gate", and the operation the
        // rest, "Open".
        bs.path = call.substr(0, colon);
        bs.cls = call.substr(colon + 1, dot - colon - 1);
        bs.operation = call.substr(dot + 1);
        b.on_click.push_back(std::move(bs));
    }
    return b;
}

// A returned animation has at least one clip and a default_clip that names one of them, whether
// the file gave it or it was filled in here.
AnimationDef Parser::animation(JsonValue j, const Place& p) {
    static constexpr auto kKeys = key_set("clips", "default_clip", "play_automatically");
    const Members m(j, p, kKeys);
    AnimationDef a;
    if (JsonValue v = m[kKeys["play_automatically"]])
        a.play_automatically = read_bool(v, at(p, "play_automatically"));
    JsonValue clips = m[kKeys["clips"]];
    if (!clips) throw DataError{p, "an animation needs \"clips\""};
    const Place cp(p, "clips");
    // The empty object is refused here, so the code below can count on at least one clip.
    if (!clips.is_object() || clips.empty())
        throw DataError{cp, "expected an object of clips by name"};
    // The member's key becomes the clip's name; clip() gets it as an argument because the clip's
    // own object does not hold it.
    for (JsonValue cj : clips) a.clips.push_back(clip(std::string(cj.key()), cj, at(cp, cj.key())));
    // Settled after all clips are read, because the name is checked against them. With "idle"
    // alone the default becomes "idle"; with "idle" and "run" the file has to choose, as no order
    // among clips is assumed.
    if (m[kKeys["default_clip"]]) {
        a.default_clip = read_string(m[kKeys["default_clip"]], at(p, "default_clip"));
        bool known = false;
        for (auto& c : a.clips) known = known || c.name == a.default_clip;
        if (!known)
            throw DataError{at(p, "default_clip"),
                            "no clip named \"" + excerpt(a.default_clip) + "\""};
    } else if (a.clips.size() == 1) {
        a.default_clip = a.clips.front().name;
    } else {
        throw DataError{p, "an animation with several clips needs a \"default_clip\""};
    }
    return a;
}

// Reads one clip and its curves. The length has to be read first, because each key's time is
// checked against it.
AnimationClip Parser::clip(const std::string& name, JsonValue j, const Place& p) {
    static constexpr auto kKeys = key_set("length", "loop", "speed", "curves");
    const Members m(j, p, kKeys);
    AnimationClip c;
    c.name = name;
    if (!m[kKeys["length"]]) throw DataError{p, "a clip needs a \"length\" in seconds"};
    c.length = non_negative(read_number(m[kKeys["length"]], at(p, "length")), at(p, "length"));
    if (JsonValue v = m[kKeys["loop"]]) c.loop = read_bool(v, at(p, "loop"));
    // Taken as read, without the sign check that the length gets.
    if (JsonValue v = m[kKeys["speed"]]) c.speed = read_number(v, at(p, "speed"));
    JsonValue curves = m[kKeys["curves"]];
    // A clip without curves is accepted; it still has a name and a length.
    if (!curves) return c;
    const Place cp(p, "curves");
    if (!curves.is_object()) throw DataError{cp, "expected an object of property: keys"};
    // The accepted property names. The error text below lists them by hand, so a new row has to be
    // added there too.
    static constexpr std::pair<std::string_view, AnimProperty> properties[] = {
        {"scale", AnimProperty::Scale},
        {"alpha", AnimProperty::Alpha},
        {"offset_x", AnimProperty::OffsetX},
        {"offset_y", AnimProperty::OffsetY},
        {"rotation_z", AnimProperty::RotationZ}};
    for (JsonValue keys : curves) {
        std::string_view prop = keys.key();
        const Place kp(cp, prop);
        auto it = std::find_if(std::begin(properties), std::end(properties),
                               [&](const auto& n) { return n.first == prop; });
        if (it == std::end(properties))
            throw DataError{kp, "unknown property \"" + std::string(prop) +
                                    "\" (scale, alpha, offset_x, offset_y, rotation_z)"};
        // At least one key is required, so a stored curve is never empty; a single key is enough.
        if (!keys.is_array() || keys.empty())
            throw DataError{kp, "expected an array of [time, value] keys"};
        AnimationCurve curve;
        curve.property = it->second;
        for (size_t i = 0; i < keys.size(); ++i) {
            Vec2 k = read_vec2(keys[i], at(kp, i));
            // The small margin lets a key at the very end pass despite float rounding. In a clip
            // of length 2 a key at 2 is fine and one at 2.1 is refused. The nested place points at
            // the first number of the pair, the time.
            if (k.x < 0 || k.x > c.length + 1e-6f)
                throw DataError{at(at(kp, i), 0), "a key's time must lie within the clip"};
            // Only a step backwards is refused, so equal times may follow each other: 0, 0.5, 0.5,
            // 1 passes, while 0, 0.5, 0.4 throws at the third key. The first key has nothing to be
            // compared with.
            if (!curve.keys.empty() && k.x < curve.keys.back().time)
                throw DataError{at(at(kp, i), 0), "keys must be in time order"};
            curve.keys.push_back({k.x, k.y});
        }
        c.curves.push_back(std::move(curve));
    }
    return c;
}

// Only "clip" is required. It is stored as a name, and no sound is opened or looked up here.
AudioSourceDef Parser::audio_source(JsonValue j, const Place& p) {
    static constexpr auto kKeys =
        key_set("clip", "length", "loop", "volume", "pitch", "play_automatically");
    const Members m(j, p, kKeys);
    AudioSourceDef a;
    if (!m[kKeys["clip"]]) throw DataError{p, "an audio source needs a \"clip\" name"};
    a.clip = read_string(m[kKeys["clip"]], at(p, "clip"));
    if (JsonValue v = m[kKeys["length"]])
        a.length = positive(read_number(v, at(p, "length")), at(p, "length"));
    if (JsonValue v = m[kKeys["loop"]]) a.loop = read_bool(v, at(p, "loop"));
    // Volume is held to the range 0 to 1, ends included, while pitch only has to pass positive()
    // and has no upper limit here.
    if (JsonValue v = m[kKeys["volume"]])
        a.volume = unit(read_number(v, at(p, "volume")), at(p, "volume"));
    if (JsonValue v = m[kKeys["pitch"]])
        a.pitch = positive(read_number(v, at(p, "pitch")), at(p, "pitch"));
    if (JsonValue v = m[kKeys["play_automatically"]])
        a.play_automatically = read_bool(v, at(p, "play_automatically"));
    return a;
}

CameraDef Parser::camera(JsonValue j, const Place& p) {
    static constexpr auto kKeys = key_set("field_of_view", "near", "far", "depth", "background");
    const Members m(j, p, kKeys);
    CameraDef c;
    if (JsonValue v = m[kKeys["field_of_view"]])
        c.field_of_view = positive(read_number(v, at(p, "field_of_view")), at(p, "field_of_view"));
    if (JsonValue v = m[kKeys["near"]])
        c.near_clip = positive(read_number(v, at(p, "near")), at(p, "near"));
    if (JsonValue v = m[kKeys["far"]])
        c.far_clip = positive(read_number(v, at(p, "far")), at(p, "far"));
    // Checked after both reads, on the final values, so a file giving only one of the two is
    // compared with the other's default. Equal distances are refused as well: near 5 with far 5
    // throws. The place is the camera itself, since either key may be at fault.
    if (c.far_clip <= c.near_clip) throw DataError{p, "\"far\" must lie beyond \"near\""};
    if (JsonValue v = m[kKeys["depth"]]) c.depth = read_int(v, at(p, "depth"));
    if (JsonValue v = m[kKeys["background"]]) c.background = read_color(v, at(p, "background"));
    return c;
}

LightDef Parser::light(JsonValue j, const Place& p) {
    static constexpr auto kKeys = key_set("color", "intensity");
    const Members m(j, p, kKeys);
    LightDef l;
    if (JsonValue v = m[kKeys["color"]]) l.color = read_color(v, at(p, "color"));
    // No upper limit is set here, so an intensity above 1 is accepted.
    if (JsonValue v = m[kKeys["intensity"]])
        l.intensity = non_negative(read_number(v, at(p, "intensity")), at(p, "intensity"));
    return l;
}

// Reads a visible shape, whose colour comes either straight from "color" or by name from the
// file's "materials". Giving both is an error.
ShapeDef Parser::shape(JsonValue j, const Place& p) {
    static constexpr auto kKeys =
        key_set("kind", "size", "offset", "color", "emission", "material", "cast_shadows");
    const Members m(j, p, kKeys);
    ShapeDef s;
    // An absent kind is treated as the word "box", so it goes through the same chain of tests as a
    // written one.
    std::string kind = m[kKeys["kind"]] ? read_string(m[kKeys["kind"]], at(p, "kind")) : "box";
    if (kind == "box")
        s.kind = RenderShapeKind::Box;
    else if (kind == "cylinder")
        s.kind = RenderShapeKind::Cylinder;
    else if (kind == "sphere")
        s.kind = RenderShapeKind::Sphere;
    else
        throw DataError{at(p, "kind"),
                        "unknown shape kind \"" + excerpt(kind) + "\" (box, cylinder or sphere)"};
    if (JsonValue v = m[kKeys["size"]])
        s.size = non_negative(read_vec3(v, at(p, "size")), at(p, "size"));
    if (JsonValue v = m[kKeys["offset"]]) s.offset = read_vec3(v, at(p, "offset"));
    // Has to be read before "material", whose block tests whether this field was set. Emission is
    // not part of that test and may accompany a material.
    if (JsonValue v = m[kKeys["color"]]) s.color = read_color(v, at(p, "color"));
    if (JsonValue v = m[kKeys["emission"]]) s.emission = read_color(v, at(p, "emission"));
    if (JsonValue v = m[kKeys["cast_shadows"]])
        s.cast_shadows = read_bool(v, at(p, "cast_shadows"));
    if (m[kKeys["material"]]) {
        if (s.color) throw DataError{at(p, "material"), "give either \"color\" or \"material\""};
        s.material = read_string(m[kKeys["material"]], at(p, "material"));
        // Works only because document() fills the materials before it walks the objects. The
        // record keeps the name alone, and checking it here reports a misspelling at its place in
        // the file.
        if (!t_.materials.count(s.material))
            throw DataError{at(p, "material"),
                            "no material named \"" + excerpt(s.material) + "\" in \"materials\""};
    }
    return s;
}

// Every key is accepted for every shape: a "radius" on a box is still read, checked and stored. No
// check here ties a key to the shape it suits.
ColliderDef Parser::collider(JsonValue j, const Place& p) {
    static constexpr auto kKeys = key_set("shape", "size", "center", "radius", "height",
                                          "direction", "trigger", "enabled", "friction");
    const Members m(j, p, kKeys);
    ColliderDef c;
    // A missing shape means a box, just as a missing kind does in shape().
    std::string shape = m[kKeys["shape"]] ? read_string(m[kKeys["shape"]], at(p, "shape")) : "box";
    if (shape == "box")
        c.shape = ColliderShape::Box;
    else if (shape == "sphere")
        c.shape = ColliderShape::Sphere;
    else if (shape == "capsule")
        c.shape = ColliderShape::Capsule;
    else
        throw DataError{at(p, "shape"), "unknown collider shape \"" + excerpt(shape) +
                                            "\" (box, sphere or capsule)"};
    if (JsonValue v = m[kKeys["size"]])
        c.size = non_negative(read_vec3(v, at(p, "size")), at(p, "size"));
    if (JsonValue v = m[kKeys["center"]]) c.center = read_vec3(v, at(p, "center"));
    if (JsonValue v = m[kKeys["radius"]])
        c.radius = positive(read_number(v, at(p, "radius")), at(p, "radius"));
    if (JsonValue v = m[kKeys["height"]])
        c.height = non_negative(read_number(v, at(p, "height")), at(p, "height"));
    if (m[kKeys["direction"]]) {
        c.direction = read_int(m[kKeys["direction"]], at(p, "direction"));
        // An axis number, so exactly three values pass; 3 or -1 throws. The check covers only a
        // direction given in the file.
        if (c.direction < 0 || c.direction > 2)
            throw DataError{at(p, "direction"), "must be 0 (x), 1 (y) or 2 (z)"};
    }
    if (JsonValue v = m[kKeys["trigger"]]) c.trigger = read_bool(v, at(p, "trigger"));
    if (JsonValue v = m[kKeys["enabled"]]) c.enabled = read_bool(v, at(p, "enabled"));
    if (JsonValue v = m[kKeys["friction"]])
        c.friction = non_negative(read_number(v, at(p, "friction")), at(p, "friction"));
    return c;
}

// The keys do not constrain one another: a kinematic body may still state mass, gravity or drag,
// and they are stored as given.
BodyDef Parser::body(JsonValue j, const Place& p) {
    static constexpr auto kKeys =
        key_set("mass", "kinematic", "gravity", "drag", "angular_drag", "center_of_mass");
    const Members m(j, p, kKeys);
    BodyDef b;
    if (JsonValue v = m[kKeys["mass"]])
        b.mass = positive(read_number(v, at(p, "mass")), at(p, "mass"));
    // node() looks at this flag once the body is returned, to decide whether it counts towards the
    // limit on dynamic bodies.
    if (JsonValue v = m[kKeys["kinematic"]]) b.kinematic = read_bool(v, at(p, "kinematic"));
    if (JsonValue v = m[kKeys["gravity"]]) b.gravity = read_bool(v, at(p, "gravity"));
    if (JsonValue v = m[kKeys["drag"]])
        b.drag = non_negative(read_number(v, at(p, "drag")), at(p, "drag"));
    if (JsonValue v = m[kKeys["angular_drag"]])
        b.angular_drag = non_negative(read_number(v, at(p, "angular_drag")), at(p, "angular_drag"));
    if (JsonValue v = m[kKeys["center_of_mass"]])
        b.center_of_mass = read_vec3(v, at(p, "center_of_mass"));
    return b;
}

// Both keys are optional, so an empty object is enough to give an object a wheel with default
// values.
WheelDef Parser::wheel(JsonValue j, const Place& p) {
    static constexpr auto kKeys = key_set("radius", "suspension");
    const Members m(j, p, kKeys);
    WheelDef w;
    if (JsonValue v = m[kKeys["radius"]])
        w.radius = positive(read_number(v, at(p, "radius")), at(p, "radius"));
    if (JsonValue v = m[kKeys["suspension"]])
        w.suspension = non_negative(read_number(v, at(p, "suspension")), at(p, "suspension"));
    return w;
}

// Rate and speed go through non_negative(), lifetime and size through the stricter positive().
ParticleEffect Parser::particles(JsonValue j, const Place& p) {
    static constexpr auto kKeys =
        key_set("color", "rate", "speed", "lifetime", "size", "emitting", "one_shot");
    const Members m(j, p, kKeys);
    ParticleEffect e;
    if (JsonValue v = m[kKeys["color"]]) e.color = read_color(v, at(p, "color"));
    if (JsonValue v = m[kKeys["rate"]])
        e.rate = non_negative(read_number(v, at(p, "rate")), at(p, "rate"));
    if (JsonValue v = m[kKeys["speed"]])
        e.speed = non_negative(read_number(v, at(p, "speed")), at(p, "speed"));
    if (JsonValue v = m[kKeys["lifetime"]])
        e.lifetime = positive(read_number(v, at(p, "lifetime")), at(p, "lifetime"));
    if (JsonValue v = m[kKeys["size"]])
        e.size = positive(read_number(v, at(p, "size")), at(p, "size"));
    // The two flags are read independently, and no combination of them is refused here.
    if (JsonValue v = m[kKeys["emitting"]]) e.emitting = read_bool(v, at(p, "emitting"));
    if (JsonValue v = m[kKeys["one_shot"]]) e.one_shot = read_bool(v, at(p, "one_shot"));
    return e;
}
}  // namespace engine::loader_detail
