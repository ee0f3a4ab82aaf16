// The real window path: SDL events through the input back end, and pictures from the renderer.
// Runs off screen (SDL's offscreen driver gives Mesa's GL 4.5 core context without a display).
#include "frontend/Window.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "SharedWindow.h"
#include "UiScene.h"
#include "common/MyExtension.h"
#include "engine/assets/AssetLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "frontend/Frontend.h"
#include "frontend/PointerSystem.h"
#include "frontend/SdlInput.h"
#include "frontend/UiBatch.h"
#include "harness/DemoPanel.h"
#include "harness/GameTest.h"
#include "platform/Animation.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "play/Game_Manager.h"
#include "play/TimeUp_Panel.h"
#include "scenes/SceneRegistry.h"

// Mesa's software GL driver keeps a few allocations it never frees; they are the driver's.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }

namespace {

using fe_test::shared_window;

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        window = shared_window(error);
        ASSERT_TRUE(window) << error;
        ASSERT_EQ(window->width(), 1280);
        ASSERT_EQ(window->height(), 720);
        Screen::set_size(1280, 720);
    }
    // Pumps SDL's queue into the input back end, as the app does before each frame.
    void pump_and_frame(engine::World& world, frontend::SdlInput& input) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) input.handle_event(e, 1280, 720);
        world.frame(1.0f / 60);
    }
    static void push_mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    frontend::Window* window = nullptr;
};

TEST_F(WindowTest, MouseClickRunsTheButtonHandlerButNotOnANonInteractableButton) {
    frontend::SdlInput input;
    frontend::PointerSystem pointer;
    engine::World world;
    world.set_input_source(&input);
    world.add_system(&pointer);
    world.register_scene("UiTest", [] {});
    world.load_now("UiTest");
    fe_test::UiScene scene = fe_test::build_ui_scene();
    pump_and_frame(world, input);

    Vec2 play = fe_test::screen_of({0, 0}), locked = fe_test::screen_of({-400, -250});
    for (Vec2 p : {play, locked}) {
        push_mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(p.x), static_cast<int>(p.y));
        pump_and_frame(world, input);
        push_mouse(SDL_MOUSEBUTTONUP, static_cast<int>(p.x), static_cast<int>(p.y));
        pump_and_frame(world, input);
    }
    EXPECT_EQ(*scene.play_clicks, 1);
    EXPECT_EQ(*scene.locked_clicks, 0);
    // Press and release inside one frame still clicks (the release shows the frame after).
    push_mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(play.x), static_cast<int>(play.y));
    push_mouse(SDL_MOUSEBUTTONUP, static_cast<int>(play.x), static_cast<int>(play.y));
    pump_and_frame(world, input);
    pump_and_frame(world, input);
    EXPECT_EQ(*scene.play_clicks, 2);
}

// Draws two overlapping GUI textures: the lower depth must end up on top.
class GuiPainter : public Behaviour {
  public:
    void on_gui() override {
        Gui::set_depth(0);
        Gui::set_color({1, 1, 1, 1});
        Gui::draw_texture({1000, 500, 100, 100}, Texture::solid({0, 1, 0, 1}));
        Gui::set_depth(5);
        Gui::draw_texture({1000, 500, 100, 100}, Texture::solid({0, 0, 1, 1}));
        Gui::set_depth(0);
    }
};

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    std::array<int, 3> at(int x, int y) const {
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

Picture load_png(const std::string& path) {
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
    if (data) {
        p.px.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
        stbi_image_free(data);
    }
    return p;
}

// A box shape of `size` at `p` in the current scene, in one plain colour.
MeshRenderer* add_box(Vec3 p, Vec3 size, Color c) {
    SceneObject* o = SceneObject::create("Shape").get();
    o->transform().set_position(p);
    auto& r = o->add_component<MeshRenderer>();
    r.size = size;
    r.material = std::make_shared<Material>("m", c);
    return &r;
}

TEST_F(WindowTest, RendersSkyShapesCanvasAndGuiLayersInOrder) {
    frontend::Frontend fe(*window);
    engine::World world;
    std::string error;
    ASSERT_TRUE(fe.init(error)) << error;
    world.add_system(&fe);
    add_box({0, 0, 20}, {12, 1, 80}, {0.35f, 0.35f, 0.38f});    // road
    add_box({0, 1.6f, -5}, {2.5f, 2.8f, 9}, {1, 0.75f, 0.1f});  // bus
    SceneObject* cam = SceneObject::create("Camera").get();
    cam->add_component<Camera>();
    cam->transform().set_position({0, 6, -20});
    cam->transform().set_rotation(Quat::look_rotation(Vec3{0, -0.25f, 1}.normalized()));
    SceneObject* canvas = SceneObject::create("Canvas").get();
    canvas->add_component<Canvas>();
    SceneObject* badge = SceneObject::create("Badge", &canvas->transform()).get();
    fe_test::add_rect(*badge, {-540, 260}, {80, 80});  // around pixel (100, 100)
    badge->add_component<Image>().color = {1, 0, 0, 1};
    SceneObject* hidden = SceneObject::create("Hidden", &canvas->transform()).get();
    fe_test::add_rect(*hidden, {540, 260}, {80, 80});  // around pixel (1180, 100)
    hidden->add_component<Image>().color = {1, 0, 1, 1};
    auto& fade = hidden->add_component<Animation>();
    fade.add_clip({"Gone", 1, false, {{AnimProperty::Alpha, {{0, 0}, {1, 0}}}}});
    fade.play("Gone");
    SceneObject::create("Gui").get()->add_component<GuiPainter>();
    // A burst of green sparks in the sky, left of the road.
    SceneObject* sparks = SceneObject::create("Sparks").get();
    sparks->transform().set_position({-9, 9, 10});
    auto& fx = sparks->add_component<ParticleEffect>();
    fx.color = {0.1f, 1, 0.1f, 1};
    fx.one_shot = true;
    fx.rate = 300;
    fx.speed = 6;
    fx.size = 1.5f;
    fx.lifetime = 5;

    std::string path = (std::filesystem::temp_directory_path() / "bus_fe_render_test.png").string();
    world.run_frames(30);  // half a second: the sparks spread out
    fe.request_screenshot(path);
    world.frame(1.0f / 60);
    ASSERT_TRUE(fe.last_screenshot_ok());
    Picture pic = load_png(path);
    if (!getenv("BUS_KEEP_TEST_PICTURES")) std::filesystem::remove(path);
    ASSERT_EQ(pic.w, 1280);
    ASSERT_EQ(pic.h, 720);

    auto sky = pic.at(640, 5);
    EXPECT_GT(sky[2], sky[0] + 20) << "the sky is blue at the top";
    auto bus = pic.at(640, 470);
    EXPECT_GT(bus[0], 150);
    EXPECT_LT(bus[2], 90) << "the yellow bus in the lower middle";
    auto road = pic.at(640, 700);
    EXPECT_LT(std::abs(road[0] - road[2]), 30) << "grey road below the bus";
    EXPECT_LT(road[0], sky[0] - 30);
    EXPECT_EQ(pic.at(100, 100), (std::array<int, 3>{255, 0, 0})) << "canvas image";
    EXPECT_GT(pic.at(1180, 100)[1], 150) << "alpha 0 animation hides the magenta panel";
    EXPECT_EQ(pic.at(1050, 550), (std::array<int, 3>{0, 255, 0})) << "lower GUI depth on top";
    int green = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            auto c = pic.at(x, y);
            green += c[1] >= 250 && c[0] < 230;  // the sky's green stays far below that
        }
    EXPECT_GT(green, 400) << "particles drawn as glowing billboards";
}

// A window is never larger than the driver can draw (past its limits the system's GL driver
// crashes): its maximum size stops a resize there, and one that gets past it anyway (as a
// window manager or another program may do) is undone before the next frame is drawn.
TEST_F(WindowTest, AWindowIsKeptWithinTheDriversLimits) {
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const int most_w = std::min({texture, renderbuffer, viewport[0]});
    const int most_h = std::min({texture, renderbuffer, viewport[1]});
    ASSERT_LT(most_w, 32767) << "the driver allows the largest window: nothing to test";
    auto drawable = [&] {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window->sdl(), &w, &h);
        return std::pair{w, h};
    };
    SDL_SetWindowSize(window->sdl(), 32767, 32767);
    EXPECT_LE(drawable().first, most_w);
    EXPECT_LE(drawable().second, most_h);
    EXPECT_LE(window->width(), most_w);
    EXPECT_LE(window->height(), most_h);

    // Past the maximum size: the front end shrinks the window before it draws.
    SDL_SetWindowMaximumSize(window->sdl(), 32767, 32767);
    SDL_SetWindowSize(window->sdl(), 32767, 32767);
    ASSERT_EQ(drawable().first, 32767);
    EXPECT_LE(window->width(), most_w) << "nothing is ever drawn larger than the limits";
    {
        LogCapture log;
        frontend::Frontend fe(*window);
        engine::World world;
        world.add_system(&fe);
        fe.end_of_frame();  // the frame's last drawing, as after a frame without a render step
        EXPECT_TRUE(log.contains("larger than the graphics driver can draw"));
        world.remove_system(&fe);
    }
    EXPECT_LE(drawable().first, most_w);
    EXPECT_LE(drawable().second, most_h);

    SDL_SetWindowSize(window->sdl(), 1280, 720);
    ASSERT_EQ(window->width(), 1280);
    ASSERT_EQ(window->height(), 720);
}

// Every effect holds at most ParticleEffect::kMaxAlive particles, whatever its rate: a burst
// with a huge rate is cut to that many as continuous emission is, instead of making a particle
// for every unit of the rate (a rate of 1e9 once took 17 GB).
TEST_F(WindowTest, ParticleBurstsAreCappedLikeContinuousEmission) {
    frontend::Frontend fe(*window);
    engine::World world;
    std::string error;
    ASSERT_TRUE(fe.init(error)) << error;
    world.add_system(&fe);
    SceneObject* cam = SceneObject::create("Camera").get();
    cam->add_component<Camera>();
    cam->transform().set_position({0, 2, -20});
    struct Case {
        float rate;
        bool one_shot;
        int alive;  // after the first frame
    };
    const int most = ParticleEffect::kMaxAlive;
    for (const Case& c : {Case{300, true, 300}, Case{100000, true, most}, Case{1e30f, true, most},
                          Case{1e9f, false, most}}) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.one_shot ? " burst" : " continuous"));
        SceneObject* o = SceneObject::create("Sparks").get();
        auto& fx = o->add_component<ParticleEffect>();
        fx.rate = c.rate;
        fx.one_shot = c.one_shot;
        fx.lifetime = 5;
        world.frame(1.0f / 60);
        EXPECT_EQ(fe.scene().stats().particles, c.alive);
        world.run_frames(3);  // no second burst, and no more than the cap
        EXPECT_EQ(fe.scene().stats().particles, c.alive);
        SceneObject::destroy(o);
        world.frame(1.0f / 60);
    }
}

// A road, a box floating above it and a light shining straight down; `shot` renders one frame
// over a back buffer first filled with magenta, which no pixel of the frame may keep.
class SceneShotTest : public WindowTest {
  protected:
    std::unique_ptr<frontend::Frontend> fe;
    engine::World world;
    MeshRenderer* box = nullptr;
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(window);
        fe = std::make_unique<frontend::Frontend>(*window);
        std::string error;
        ASSERT_TRUE(fe->init(error)) << error;
        world.add_system(fe.get());
        add_box({0, 0, 20}, {12, 1, 80}, {0.6f, 0.6f, 0.62f});  // road, top at y = 0.5
        box = add_box({0, 3, 10}, {3, 1, 3}, {1, 0.75f, 0.1f});
        SceneObject* sun = SceneObject::create("Sun").get();
        sun->add_component<DirectionalLight>();
        sun->transform().set_rotation(Quat::look_rotation({0, -1, 0}, {0, 0, 1}));
        SceneObject* cam = SceneObject::create("Camera").get();
        cam->add_component<Camera>();
        cam->transform().set_position({0, 6, -20});
        cam->transform().set_rotation(Quat::look_rotation(Vec3{0, -0.25f, 1}.normalized()));
    }
    void TearDown() override {
        if (fe) world.remove_system(fe.get());
    }
    Picture shot(const std::string& name) {
        std::string path =
            (std::filesystem::temp_directory_path() / ("bus_fe_" + name + ".png")).string();
        world.run_frames(2);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        fe->request_screenshot(path);
        world.frame(1.0f / 60);
        EXPECT_TRUE(fe->last_screenshot_ok());
        Picture pic = load_png(path);
        if (!getenv("BUS_KEEP_TEST_PICTURES")) std::filesystem::remove(path);
        return pic;
    }
};

TEST_F(SceneShotTest, EveryPixelIsSkyOrShapeAndTheBoxShadowsTheRoadBelowIt) {
    Picture lit = shot("shadow_on");
    box->cast_shadows = false;
    Picture unshadowed = shot("shadow_off");
    ASSERT_EQ(lit.w, 1280);
    ASSERT_EQ(unshadowed.w, 1280);
    int magenta = 0, darker = 0, lighter = 0;
    for (int y = 0; y < lit.h; ++y)
        for (int x = 0; x < lit.w; ++x) {
            auto a = lit.at(x, y), b = unshadowed.at(x, y);
            magenta += a == std::array<int, 3>{255, 0, 255};
            int d = (b[0] + b[1] + b[2]) - (a[0] + a[1] + a[2]);
            darker += d > 60;
            lighter += d < -6;
        }
    EXPECT_EQ(magenta, 0) << "the sky covers every pixel no shape covers";
    // The box's 3 m square shadow, about 30 m ahead, seen at a grazing angle: some hundreds
    // of pixels, all of them road that turns darker, none lighter.
    EXPECT_GT(darker, 300) << "the box casts a shadow on the road";
    EXPECT_EQ(lighter, 0);
    auto under = lit.at(640, 320), beside = lit.at(640, 360);
    EXPECT_LT(under[0] + under[1] + under[2], beside[0] + beside[1] + beside[2] - 60)
        << "the road straight below the box is in shadow";
}

}  // namespace

namespace {

TEST_F(WindowTest, MissingFontWarnsWithItsNameAndLabelsStillShow) {
    LogCapture log;
    frontend::UiBatch batch("/no/such/font.ttf", "/no/such/font-bold.ttf");
    std::string error;
    ASSERT_TRUE(batch.init(error)) << error;
    EXPECT_TRUE(log.contains("/no/such/font.ttf"));
    for (const char* label : {"", "01:29"}) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        batch.begin(1280, 720);
        batch.text(label, {100, 100, 300, 60}, 40, TextAnchor::MiddleCenter, {1, 1, 1, 1});
        batch.end();
        std::vector<uint8_t> px;
        int w, h;
        window->read_pixels(px, w, h);
        int lit = 0;
        for (int y = 100; y < 160; ++y)
            for (int x = 100; x < 400; ++x) lit += px[(static_cast<size_t>(y) * w + x) * 4] > 128;
        if (*label)
            EXPECT_GT(lit, 200) << "the built-in font draws the label";
        else
            EXPECT_EQ(lit, 0);
    }
}

}  // namespace

namespace {

// The panel scene of the scene-file tests, drawn: what the file says is what shows.
TEST_F(WindowTest, DrawsThePanelSceneAsItsFileLaysItOut) {
    game_test::register_demo_classes();
    frontend::Frontend fe(*window);
    engine::World world;
    std::string error;
    ASSERT_TRUE(fe.init(error)) << error;
    world.add_system(&fe);
    engine::AssetLoader loader(game_test::test_data_dir());
    std::vector<SceneObject*> roots;
    ASSERT_TRUE(loader.instantiate_scene("Scenes/PanelDemo", roots, error)) << error;
    world.run_frames(1);
    SceneObject* canvas = roots[1];
    canvas->transform().find("OpenButton")->object().get_component<Button>()->click();
    canvas->transform().find("BonusButton")->object().get_component<Button>()->click();
    world.run_frames(40);  // the open clip is over

    std::string path = (std::filesystem::temp_directory_path() / "bus_fe_panel_scene.png").string();
    fe.request_screenshot(path);
    world.frame(1.0f / 60);
    ASSERT_TRUE(fe.last_screenshot_ok());
    Picture pic = load_png(path);
    if (!getenv("BUS_KEEP_TEST_PICTURES")) std::filesystem::remove(path);
    ASSERT_EQ(pic.w, 1280);

    auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > 12) return false;
        return true;
    };
    // The panel's texture (border and inside), the filled time bar.
    EXPECT_TRUE(near(pic.at(325, 320), {220, 230, 255})) << "panel border";
    EXPECT_TRUE(near(pic.at(640, 480), {30, 40, 90})) << "panel inside";
    EXPECT_TRUE(near(pic.at(420, 230), {51, 230, 77})) << "time bar, filled part";
    EXPECT_TRUE(near(pic.at(860, 230), {26, 26, 26})) << "time bar, empty part";
    // Stars from the texture: the third one tinted grey.
    EXPECT_TRUE(near(pic.at(520, 310), {255, 200, 30})) << "first star";
    EXPECT_TRUE(near(pic.at(760, 310), {102, 80, 12})) << "tinted third star";
    // The raw image's four quadrants, the buttons' colours.
    EXPECT_TRUE(near(pic.at(390, 400), {230, 60, 60})) << "poster, upper left";
    EXPECT_TRUE(near(pic.at(450, 460), {240, 220, 60})) << "poster, lower right";
    EXPECT_TRUE(near(pic.at(90, 610), {51, 179, 77})) << "Open button";
    EXPECT_TRUE(near(pic.at(660, 425), {64, 115, 230})) << "Retry button";
    EXPECT_TRUE(near(pic.at(1000, 610), {204, 102, 26})) << "+5 button";
    EXPECT_TRUE(near(pic.at(30, 45), {255, 217, 51}) || near(pic.at(33, 40), {255, 217, 51}))
        << "the coin label shows the 5 the bonus button added";
}

}  // namespace

// The in-play panels of "PlayArea" in the window: each drawn where its file lays it out, and
// each answering a mouse click on its buttons.
namespace {

class PlayPanelsWindow : public WindowTest {
  protected:
    game_test::FreshGlobals fresh;
    frontend::Frontend fe{*window_or_die()};
    frontend::SdlInput input;
    frontend::PointerSystem pointer;
    engine::World world;
    engine::PhysicsWorld physics{world};
    engine::AssetLoader loader;

    frontend::Window* window_or_die() {
        std::string error;
        return shared_window(error);
    }
    void start(int mode) {
        std::string error;
        ASSERT_TRUE(fe.init(error)) << error;
        world.add_system(&physics);
        world.add_system(&fe);
        world.add_system(&pointer);
        world.set_input_source(&input);
        loader.install();
        register_scenes(world, loader);
        PrefStore::set_int("Mode", mode);
        PrefStore::set_int("Level", 1);
        PrefStore::set_int("TargetTime", 50);
        world.load_now("PlayArea");
        pump_and_frame(world, input);
        ASSERT_TRUE(Game_Manager::instance);
    }
    ~PlayPanelsWindow() override {
        world.remove_system(&fe);
        world.remove_system(&pointer);
        world.remove_system(&physics);
        world.set_input_source(nullptr);
        Assets::set_provider(nullptr);
    }
    SceneObject* find_panel(const std::string& name) {
        for (SceneObject* r : world.roots())
            if (r->name() == "Canvas")
                if (Transform* t = r->transform().find(name)) return &t->object();
        return nullptr;
    }
    // A mouse click at a canvas position of the 1280 x 720 canvas.
    void click_at(Vec2 canvas_pos) {
        Vec2 p = fe_test::screen_of(canvas_pos);
        push_mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(p.x), static_cast<int>(p.y));
        pump_and_frame(world, input);
        push_mouse(SDL_MOUSEBUTTONUP, static_cast<int>(p.x), static_cast<int>(p.y));
        pump_and_frame(world, input);
    }
    Picture picture(const std::string& name) {
        std::string path =
            (std::filesystem::temp_directory_path() / ("bus_panel_" + name + ".png")).string();
        fe.request_screenshot(path);
        pump_and_frame(world, input);
        EXPECT_TRUE(fe.last_screenshot_ok());
        Picture pic = load_png(path);
        if (!getenv("BUS_KEEP_TEST_PICTURES")) std::filesystem::remove(path);
        return pic;
    }
    static bool near(std::array<int, 3> got, std::array<int, 3> want, int tolerance = 14) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > tolerance) return false;
        return true;
    }
};

// Each panel, opened, shows its window and its first button's colour; a click on a button
// does what the button says (the notices close, the rate answer goes on with the win).
TEST_F(PlayPanelsWindow, EveryPanelIsDrawnAndItsButtonsAnswerTheMouse) {
    start(0);
    struct Case {
        const char* panel;
        Vec2 button;                // canvas position of a button
        std::array<int, 3> colour;  // its colour
        bool closes;                // a click on it closes the panel
    } cases[] = {
        {"NoInternet_Panel", {0, -80}, {51, 179, 77}, true},
        {"TryAgain_Panel", {0, -80}, {51, 179, 77}, true},
        {"Congrats", {0, -80}, {51, 179, 77}, true},
        {"Crashed_Panel", {-130, -120}, {230, 153, 38}, false},
        {"TimeUp_Panel", {0, -20}, {64, 115, 230}, false},
        {"FuelOver_Panel", {130, -120}, {204, 64, 64}, false},
        {"LevelComplete_Panel", {235, -150}, {51, 179, 77}, false},
        {"RateUs_Panel", {130, -40}, {89, 97, 115}, true},
    };
    for (const Case& c : cases) {
        SceneObject* p = find_panel(c.panel);
        ASSERT_NE(p, nullptr) << c.panel;
        ASSERT_FALSE(p->active_self()) << c.panel << " starts closed";
        MyExtension::Open(p->get_component<Behaviour>());
        for (int i = 0; i < 40; ++i) pump_and_frame(world, input);  // the open clip is over
        Picture pic = picture(c.panel);
        ASSERT_EQ(pic.w, 1280);
        Vec2 b = fe_test::screen_of(c.button);
        EXPECT_TRUE(near(pic.at(static_cast<int>(b.x) + 60, static_cast<int>(b.y) + 20), c.colour))
            << c.panel << " button colour";
        if (c.closes) {
            click_at(c.button);
            for (int i = 0; i < 30; ++i) pump_and_frame(world, input);
            EXPECT_FALSE(p->active_self()) << c.panel << " closes on a click";
        } else {
            p->set_active(false);
        }
    }
    EXPECT_EQ(Game_Manager::instance->running_sequences("WinEffects"), 1u)
        << "the rate panel's answer went on with the win";
}

TEST_F(PlayPanelsWindow, AClickOnRetryLeavesForTheLoadingScene) {
    start(0);
    Game_Manager::instance->timeUp_Panel->TimesUp();
    for (int i = 0; i < 40; ++i) pump_and_frame(world, input);
    click_at({-130, -120});
    pump_and_frame(world, input);
    EXPECT_EQ(world.scene_name(), "Loading");
}

}  // namespace
