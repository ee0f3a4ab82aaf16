/*
 * Completes the menu scene once its file's objects exist. post_load finds fixed objects by path
 * and fills the level list, the garage's showcase and the settings panel's pictures, then rounds
 * the plain faces of the whole canvas. The rounding comes last and touches only images without a
 * sprite, so the faces that the level buttons were given stay as they are. A missing panel stops
 * its own part and leaves the others to run. The number of showcase buses comes from the files on
 * disk, their prices from bus_price.
 */
#include "scenes/SplashScene.h"

#include <filesystem>

#include "engine/assets/AssetLoader.h"
#include "menus/ChooseCarPanel.h"
#include "menus/LevelScript.h"
#include "menus/SelectLevelPanel.h"
#include "menus/SettingPanel.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "progress/ProgressKeys.h"
#include "scenes/MenuTextures.h"

namespace splash_scene {
namespace {

constexpr int kPrices[] = {0, 2500, 5000, 8000, 12000};
constexpr int kPriceStep = 2500;
constexpr int kColumns = 5;
constexpr Vec2 kLevelButton{140, 116};
constexpr Vec2 kLevelSpacing{168, 146};

const Color kLockedFace{0.22f, 0.25f, 0.3f, 1};
const Color kUnlockedFace{0.16f, 0.55f, 0.95f, 1};
const Color kGold{1, 0.8f, 0.15f, 1};

// Matches the first part of the path against the roots and leaves the rest to Transform::find:
// "Canvas/SettingPanel" takes the root "Canvas" and searches it for "SettingPanel". A path without
// a slash gives the root itself. If a root of the right name lacks the rest, the next root of that
// name is tried; null means that nothing matched.
SceneObject* find_in(const std::vector<SceneObject*>& roots, const std::string& path) {
    auto slash = path.find('/');
    const std::string root = path.substr(0, slash);
    for (SceneObject* r : roots) {
        if (r->name() != root) continue;
        if (slash == std::string::npos) return r;
        if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->object();
    }
    return nullptr;
}

// Both anchors get the same point of the parent, so the object is placed relative to that point
// and keeps the size given here.
SceneObject& ui_object(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 position,
                       Vec2 size) {
    SceneObject* o = SceneObject::create(name, &parent.transform()).get();
    auto& r = o->add_component<RectTransform>();
    r.anchor_min = r.anchor_max = anchor;
    r.anchored_position = position;
    r.size_delta = size;
    return *o;
}

RawImage& raw_image(SceneObject& o, std::shared_ptr<Texture> tex, Color c = {1, 1, 1, 1}) {
    auto& img = o.add_component<RawImage>();
    img.texture = std::move(tex);
    img.color = c;
    // The picture lies over a button, whose own face is to receive the click; label() does the
    // same for text.
    img.raycast_target = false;
    return img;
}

Text& label(SceneObject& o, const std::string& text, int size, Color c = {1, 1, 1, 1}) {
    auto& t = o.add_component<Text>();
    t.text = text;
    t.font_size = size;
    t.color = c;
    t.bold = true;
    t.raycast_target = false;
    return t;
}

// What every button of the level list shares: its pictures and the marker's pulse.
struct LevelButtonLook {
    std::shared_ptr<Texture> empty_star, full_star, lock, face, marker;
    AnimationClip pulse;
};

// One button of the level list, in its locked look.
LevelScript& level_button(int n, SceneObject& page, Vec2 position, SelectLevelPanel& list,
                          const LevelButtonLook& look) {
    SceneObject& b =
        ui_object("Level_" + std::to_string(n), page, {0.5f, 0.5f}, position, kLevelButton);
    auto& face = b.add_component<Image>();
    face.color = kLockedFace;
    face.sprite = std::make_shared<Sprite>();
    face.sprite->texture = look.face;
    auto& button = b.add_component<Button>();
    // The level number travels with the binding, so one Level_Click on the list serves all the
    // buttons.
    button.on_click(list, "Level_Click", n);
    auto& script = b.add_component<LevelScript>();

    SceneObject& unlock = ui_object("Unlock", b, {0.5f, 0.5f}, {}, kLevelButton);
    script.unlockImg = &raw_image(unlock, look.face, kUnlockedFace);
    // The blue face covers the whole button, so it starts disabled to let the grey face of a
    // locked level show.
    script.unlockImg->enabled = false;

    SceneObject& number = ui_object("Number", b, {0.5f, 0.5f}, {0, 14}, {kLevelButton.x, 60});
    label(number, std::to_string(n), 44);

    SceneObject& lock_obj = ui_object("Lock", b, {1, 1}, {-22, -22}, {34, 34});
    script.lockImg = &raw_image(lock_obj, look.lock, {0.85f, 0.88f, 0.92f, 1});

    // The factor (s - 1) * 38 puts the stars at -38, 0 and 38 from the middle. They start with the
    // empty picture, which is index 0 of starTexture; the full one is index 1.
    for (int s = 0; s < 3; ++s) {
        SceneObject& star = ui_object("Star_" + std::to_string(s + 1), b, {0.5f, 0},
                                      {(s - 1) * 38.0f, 24}, {34, 34});
        script.stars.push_back(&raw_image(star, look.empty_star));
    }
    script.starTexture = {look.empty_star, look.full_star};

    // The current-level marker: a gold tag over the button that pulses gently.
    SceneObject& marker = ui_object("Marker", b, {0.5f, 1}, {0, 6}, {96, 30});
    auto& tag = marker.add_component<Image>();
    tag.color = kGold;
    tag.raycast_target = false;
    tag.sprite = std::make_shared<Sprite>();
    tag.sprite->texture = look.marker;
    SceneObject& tag_text = ui_object("Text", marker, {0.5f, 0.5f}, {}, {96, 30});
    label(tag_text, "PLAY", 20, {0.15f, 0.1f, 0, 1});
    auto& pulse = marker.add_component<Animation>();
    pulse.add_clip(look.pulse);
    pulse.default_clip = look.pulse.name;
    // Every button gets a marker, but it starts inactive, and the script holds it as currentLevel.
    marker.set_active(false);
    script.currentLevel = &marker;
    return script;
}

void build_level_list(const std::vector<SceneObject*>& roots) {
    SceneObject* list_obj = find_in(roots, "Canvas/SelectLevelPanel");
    auto* list = list_obj ? list_obj->get_component<SelectLevelPanel>() : nullptr;
    if (!list) {
        Log::error("Splash: no level list (Canvas/SelectLevelPanel) to put the level buttons on.");
        return;
    }
    // The pictures are made once and shared by all the buttons through shared pointers instead of
    // being drawn again for each.
    LevelButtonLook look;
    look.empty_star = menu_textures::star({0.3f, 0.33f, 0.38f, 1}, {0.55f, 0.58f, 0.62f, 1});
    look.full_star = menu_textures::star(kGold, {0.75f, 0.45f, 0.05f, 1});
    // Named apart, so that what a star button shows can be told from its picture.
    look.empty_star->source = "menu:star-empty";
    look.full_star->source = "menu:star-full";
    look.lock = menu_textures::padlock({1, 1, 1, 1});
    // The argument is width over height: 140 / 116, about 1.21, for the button and 96 / 30 = 3.2
    // for the tag. The tag's size is written out again in level_button, so the two places have to
    // change together.
    look.face = menu_textures::rounded(kLevelButton.x / kLevelButton.y);
    look.marker = menu_textures::rounded(96.0f / 30.0f);
    look.pulse.name = "Pulse";
    look.pulse.length = 1.0f;
    look.pulse.loop = true;
    // The scale goes from 1 to 1.12 at half a second and back to 1 at the end, so the loop joins
    // without a jump.
    look.pulse.curves.push_back({AnimProperty::Scale, {{0, 1}, {0.5f, 1.12f}, {1, 1}}});
    // The list is rebuilt from empty in level order, so index n - 1 holds the button of level n.
    list->levelScript.clear();
    list->levelScript.reserve(ProgressKeys::kLevelCount);
    SceneObject* page_obj = nullptr;
    for (int n = 1; n <= ProgressKeys::kLevelCount; ++n) {
        // Levels count from 1, pages and slots from 0: level 17 gives page 16 / 15 = 1 and slot 1,
        // which is column 1 of row 0.
        const int page = (n - 1) / kLevelsPerPage, slot = (n - 1) % kLevelsPerPage;
        // Each page is looked up once, with its first button.
        if (slot == 0)
            page_obj = find_in(roots, "Canvas/SelectLevelPanel/Pages/Page_" + std::to_string(page));
        if (!page_obj) {
            Log::error("Splash: the level list has no page " + std::to_string(page) + ".");
            return;
        }
        const int col = slot % kColumns, row = slot / kColumns;
        // Centres the grid on the page. Column 0 lies at (0 - 2) * 168 = -336 and column 4 at 336;
        // the rows run downwards at 146, 0 and -146.
        Vec2 pos{(col - (kColumns - 1) / 2.0f) * kLevelSpacing.x, (1 - row) * kLevelSpacing.y};
        list->levelScript.push_back(&level_button(n, *page_obj, pos, *list, look));
    }
}

// A showcase copy of a bus: drawn and posed, but it neither drives nor falls.
void make_showcase(SceneObject& bus) {
    // Disabling the controller stops the driving only. The rigid bodies would still move under
    // physics, so they are made kinematic and frozen as well.
    for (auto* vc : bus.get_components<VehicleController>()) vc->set_enabled(false);
    std::vector<RigidBody*> bodies;
    bus.get_components_in_children<RigidBody>(bodies, true);
    for (RigidBody* b : bodies) {
        b->set_kinematic(true);
        b->freeze_all();
    }
}

void build_showcase(const std::vector<SceneObject*>& roots) {
    SceneObject* stage = find_in(roots, "Showcase");
    auto* garage_obj = find_in(roots, "Canvas/ChooseCarPanel");
    auto* garage = garage_obj ? garage_obj->get_component<ChooseCarPanel>() : nullptr;
    auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider());
    if (!stage || !garage || !loader) {
        Log::error("Splash: no showcase stage, garage or asset loader; the garage shows no bus.");
        return;
    }
    // Car and CarCoins run in parallel, with bus n at index n in both. A bus that does not load
    // still gets its empty holder and its price, so the later entries do not shift.
    garage->Car.clear();
    garage->CarCoins.clear();
    const int count = bus_count(loader->root());
    for (int n = 0; n < count; ++n) {
        SceneObject* car =
            SceneObject::create("Car_" + std::to_string(n), &stage->transform()).get();
        car->transform().set_local_position({0, 0.1f, 0});
        std::string error;
        if (SceneObject* bus = loader->instantiate("Bus/Bus_" + std::to_string(n), error)) {
            bus->transform().set_parent(&car->transform(), false);
            bus->transform().set_local_position({0, 1.15f, 0});
            make_showcase(*bus);
        }
        car->set_active(n == 0);
        garage->Car.push_back(car);
        garage->CarCoins.push_back(bus_price(n));
    }
}

// Rounded corners for every button face and panel box the file left plain.
void round_faces(SceneObject& o) {
    const bool box = o.name().ends_with("Box");
    if (auto* img = o.get_component<Image>();
        img && !img->sprite && (o.get_component<Button>() || box)) {
        // The height is a divisor below, so a face without a positive one stays plain.
        if (auto* r = o.get_component<RectTransform>(); r && r->size_delta.y > 0) {
            // A box divides 28 by its height, so the corner keeps its size as boxes grow: height
            // 280 gives 0.1 and height 560 gives 0.05. A button uses the fixed share 0.3, so its
            // corner grows with it.
            const float corner = box ? 28 / r->size_delta.y : 0.3f;
            img->sprite = std::make_shared<Sprite>();
            img->sprite->texture =
                menu_textures::rounded(r->size_delta.x / r->size_delta.y, corner);
        }
    }
    for (SceneObject* ch : o.children()) round_faces(*ch);
}

void settings_pictures(const std::vector<SceneObject*>& roots) {
    SceneObject* o = find_in(roots, "Canvas/SettingPanel");
    auto* settings = o ? o->get_component<SettingPanel>() : nullptr;
    if (!settings) return;
    // The chosen steering is the non-interactable button: it shows in gold, the others plain.
    for (Button* b :
         {settings->arrowButton.get(), settings->steerButton.get(), settings->tiltButton.get()})
        if (b) {
            b->normal_color = {0.55f, 0.6f, 0.7f, 1};
            b->disabled_color = {1, 0.78f, 0.2f, 1};
        }
    settings->Sound_Tex = {menu_textures::block({0.3f, 0.85f, 0.4f, 1}),
                           menu_textures::block({0.35f, 0.38f, 0.44f, 1})};
    // The pictures start with entry 0, the green block; entry 1 is the grey one.
    for (auto& img : settings->Sound)
        if (img) img->texture = settings->Sound_Tex[0];
}

}  // namespace

int bus_price(int bus) {
    constexpr int listed = static_cast<int>(std::size(kPrices));
    if (bus < 0) return 0;
    if (bus < listed) return kPrices[bus];
    // Past the list the price rises evenly from its last entry: bus 5 costs 12000 + 2500 = 14500
    // and bus 6 costs 12000 + 2 * 2500 = 17000.
    return kPrices[listed - 1] + (bus - listed + 1) * kPriceStep;
}

int bus_count(const std::string& assets_root) {
    namespace fs = std::filesystem;
    // Counting stops at the first gap, so with Bus_0, Bus_1 and Bus_3 the result is 2, and each
    // number below the result has a file.
    int n = 0;
    while (fs::exists(fs::path(assets_root) / "Bus" / ("Bus_" + std::to_string(n) + ".json"))) ++n;
    return n;
}

void post_load(const std::vector<SceneObject*>& roots) {
    build_level_list(roots);
    build_showcase(roots);
    settings_pictures(roots);
    if (SceneObject* canvas = find_in(roots, "Canvas")) round_faces(*canvas);
}

}  // namespace splash_scene
