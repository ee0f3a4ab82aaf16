// Bad scene files: each is refused as a whole, with an error naming the file and the place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/assets/AssetLoader.h"
#include "engine/runtime/World.h"
#include "harness/DemoPanel.h"
#include "platform/Log.h"

namespace {

namespace fs = std::filesystem;

// One row of the table below: a file's content and the exact complaint it must raise.
struct BadScene {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters and digits.
    const char* name;
    // Or "HUD:" followed by a JSON object, which stands for the whole demo canvas with that object
    // as the HUD's fields.
    const char* roots;  // the JSON array of roots
    const char* error;  // expected after "<file>: at "
};

// A canvas with the demo HUD, its coin label and a panel object: the cases change one thing.
std::string canvas_with(const std::string& hud_fields) {
    // The argument is pasted in as it is, so it must be a complete JSON object. The canvas is the
    // only root and the HUD its only behaviour, which is why errors in these fields are placed
    // under /roots/0/behaviours/0/fields. "Coins" carries a text and "Panel" only an image, so a
    // reference to the wrong one of them finds an object but not the component it needs.
    return R"([{"name": "Canvas", "canvas": {},
               "behaviours": [{"class": "DemoHud", "fields": )" +
           hud_fields + R"(}],
               "children": [
                 {"name": "Coins", "rect": {}, "text": {"text": "0"}},
                 {"name": "Panel", "rect": {}, "image": {}}]}])";
}

// Gives each test its own assets folder on disk and a new world. The plain TEST_F cases below
// share it with the table; they run without a parameter, so they must not call GetParam.
class SceneErrors : public ::testing::TestWithParam<BadScene> {
  protected:
    void SetUp() override {
        // The cases name DemoHud in their files, so the demo classes are registered before any
        // scene is read.
        game_test::register_demo_classes();
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Within one process the tests run in turn and may reuse the name.
        dir = fs::temp_directory_path() / ("bus_scene_errors_" + std::to_string(::getpid()));
        fs::create_directories(dir / "Scenes");
        fs::create_directories(dir / "Textures");
        // The NotAnImage case needs a file that exists but cannot be decoded; without it the
        // loader would report a missing file instead. Overwriting lets the copy succeed when an
        // interrupted run has left the folder behind.
        fs::copy_file(fs::path(game_test::test_data_dir()) / "Textures/not_an_image.png",
                      dir / "Textures/not_an_image.png", fs::copy_options::overwrite_existing);
    }
    // Removes the scene files too, so no test can load one that an earlier test wrote.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    // Built anew with the fixture for every test, so roots found in it at the end come from that
    // test's own load.
    engine::World world;
};

TEST_P(SceneErrors, NameTheFileAndThePlace) {
    const BadScene& c = GetParam();
    std::string roots = c.roots;
    // rfind with position 0 matches only at the start of the string, and substr(4) drops the four
    // characters of the mark. HUD:{"coins": "Canvas/Coin"} thus passes {"coins": "Canvas/Coin"} to
    // canvas_with.
    if (roots.rfind("HUD:", 0) == 0) roots = canvas_with(roots.substr(4));
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the loader opens it. Wrapping the array in "roots" is what makes the expected places
    // start with /roots.
    std::ofstream(dir / "Scenes/Bad.json") << R"({"roots": )" << roots << "}";
    engine::AssetLoader loader(dir.string());
    LogCapture log;
    std::vector<SceneObject*> roots_made;
    std::string error;
    EXPECT_FALSE(loader.instantiate_scene("Scenes/Bad", roots_made, error));
    // The whole message is compared, not a part of it, so a change of wording in the loader must
    // be matched in the table.
    EXPECT_EQ(error, (dir / "Scenes/Bad.json").string() + ": at " + c.error);
    EXPECT_TRUE(roots_made.empty());
    // The world is looked at after a frame as well as the returned list, because removals can wait
    // until a frame ends. An object left behind by the failed load would show up here even though
    // the caller was handed nothing.
    world.run_frames(1);
    EXPECT_TRUE(world.roots().empty()) << "a bad scene must not half-load";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SceneErrors, ::testing::Values(
    BadScene{"UnknownKey", R"([{"name": "C", "rect": {}, "text": {"colour": [1, 1, 1]}}])",
             "/roots/0/text/colour: unknown key \"colour\""},
    BadScene{"UiWithoutRect", R"([{"name": "C", "text": {}}])",
             "/roots/0: a UI element needs a \"rect\""},
    BadScene{"DuplicateRoots", R"([{"name": "A"}, {"name": "A"}])",
             "/roots/1/name: two roots are named \"A\""},
    BadScene{"EmptyRoots", "[]", "/roots: expected a non-empty array of objects"},
    BadScene{"BadAlignment", R"([{"name": "C", "rect": {}, "text": {"alignment": "centre"}}])",
             "/roots/0/text/alignment: unknown alignment \"centre\" (upper_left ... lower_right)"},
    BadScene{"FillOutOfRange", R"([{"name": "C", "rect": {}, "image": {"type": "filled", "fill": 2}}])",
             "/roots/0/image/fill: must be between 0 and 1"},
    BadScene{"MissingTexture", R"([{"name": "C", "rect": {}, "raw_image": {"texture": "Textures/none.png"}}])",
             "/roots/0/raw_image/texture: no image file \"Textures/none.png\" under the assets folder"},
    BadScene{"TextureOutsideAssets", R"([{"name": "C", "rect": {}, "image": {"texture": "../secret.png"}}])",
             "/roots/0/image/texture: not a valid asset path \"../secret.png\""},
    BadScene{"NotAnImage", R"([{"name": "C", "rect": {}, "image": {"texture": "Textures/not_an_image.png"}}])",
             "/roots/0/image/texture: \"Textures/not_an_image.png\" is not an image (not a PNG or JPEG file)"},
    BadScene{"SeveralClipsNoDefault",
             R"([{"name": "P", "animation": {"clips": {"Open": {"length": 1}, "Close": {"length": 1}}}}])",
             "/roots/0/animation: an animation with several clips needs a \"default_clip\""},
    BadScene{"UnknownDefaultClip",
             R"([{"name": "P", "animation": {"clips": {"Open": {"length": 1}}, "default_clip": "Shut"}}])",
             "/roots/0/animation/default_clip: no clip named \"Shut\""},
    BadScene{"UnknownCurveProperty",
             R"([{"name": "P", "animation": {"clips": {"Open": {"length": 1, "curves": {"size": [[0, 1]]}}}}}])",
             "/roots/0/animation/clips/Open/curves/size: unknown property \"size\" (scale, alpha, offset_x, offset_y, rotation_z)"},
    BadScene{"KeyOutsideClip",
             R"([{"name": "P", "animation": {"clips": {"Open": {"length": 1, "curves": {"alpha": [[0, 0], [2, 1]]}}}}}])",
             "/roots/0/animation/clips/Open/curves/alpha/1/0: a key's time must lie within the clip"},
    BadScene{"AudioWithoutClip", R"([{"name": "S", "audio_source": {"loop": true}}])",
             "/roots/0/audio_source: an audio source needs a \"clip\" name"},
    BadScene{"ReferenceFindsNothing", R"(HUD:{"coins": "Canvas/Coin"})",
             "/roots/0/behaviours/0/fields/coins: no object \"Canvas/Coin\" in this file"},
    BadScene{"ReferenceOfTheWrongType", R"(HUD:{"coins": "Canvas/Panel"})",
             "/roots/0/behaviours/0/fields/coins: the object \"Canvas/Panel\" has no Text"},
    BadScene{"ReferenceToAMissingBehaviour", R"(HUD:{"panel": "Canvas/Panel"})",
             "/roots/0/behaviours/0/fields/panel: the object \"Canvas/Panel\" has no game_test::DemoPanel"},
    BadScene{"UnknownField", R"(HUD:{"coin": "Canvas/Coins"})",
             "/roots/0/behaviours/0/fields/coin: unknown field \"coin\" of DemoHud"},
    BadScene{"BindingToAnUnknownOperation",
             R"([{"name": "Canvas", "canvas": {}, "behaviours": [{"class": "DemoHud"}], "children": [
                 {"name": "B", "rect": {}, "button": {"on_click": ["Canvas:DemoHud.Open"]}}]}])",
             "/roots/0/children/0/button/on_click/0: DemoHud has no operation \"Open\""},
    BadScene{"BindingWithTheWrongArgument",
             R"([{"name": "Canvas", "canvas": {}, "behaviours": [{"class": "DemoHud"}], "children": [
                 {"name": "B", "rect": {}, "button": {"on_click": [{"call": "Canvas:DemoHud.AddCoins", "arg": "five"}]}}]}])",
             "/roots/0/children/0/button/on_click/0/call: DemoHud.AddCoins takes a whole number, not a string"},
    BadScene{"BindingToAnObjectWithoutTheClass",
             R"([{"name": "Canvas", "canvas": {}, "children": [
                 {"name": "B", "rect": {}, "button": {"on_click": ["Canvas:DemoHud.OpenPanel"]}}]}])",
             "/roots/0/children/0/button/on_click/0: the object \"Canvas\" has no DemoHud"},
    BadScene{"MalformedBinding",
             R"([{"name": "B", "rect": {}, "button": {"on_click": ["DemoHud.OpenPanel"]}}])",
             "/roots/0/button/on_click/0: expected \"<path>:<Class>.<Operation>\", got \"DemoHud.OpenPanel\""}),
    [](const ::testing::TestParamInfo<BadScene>& i) { return std::string(i.param.name); });
// clang-format on

TEST(SceneFiles, ASceneAndATemplateAreNotMistakenForEachOther) {
    engine::World world;
    LogCapture log;
    // This loader reads the test data folder, where PanelDemo is a scene; the call below asks for
    // it as a template.
    engine::AssetLoader loader(game_test::test_data_dir());
    std::string error;
    EXPECT_EQ(loader.instantiate("Scenes/PanelDemo", error), nullptr);
    // Only part of the message is matched, since it starts with a folder that differs between
    // machines.
    EXPECT_NE(error.find("PanelDemo.json: a scene file (with \"roots\") is loaded as a scene"),
              std::string::npos);
    // Built without a folder, this loader reads the game's own assets, where Level_1 is a
    // template. `error` still holds the first message, but that one does not mention Level_1.json,
    // so the last check cannot pass on it.
    engine::AssetLoader assets;
    std::vector<SceneObject*> roots;
    EXPECT_FALSE(assets.instantiate_scene("Maps/Level_1", roots, error));
    EXPECT_NE(error.find("Level_1.json: a scene file lists its objects under \"roots\""),
              std::string::npos);
}

// A scene's post-load step may refuse a file that lacks what it builds on (the play scene
// without its "Checkpoints" root): the whole scene is refused, at the top level of its file.
TEST_F(SceneErrors, APostLoadStepThatRefusesTheFileRefusesTheScene) {
    // The file is well formed and its one root is acceptable, so nothing but the step passed below
    // can refuse it.
    std::ofstream(dir / "Scenes/Lacking.json") << R"({"roots": [{"name": "Manager"}]})";
    engine::AssetLoader loader(dir.string());
    LogCapture log;
    std::vector<SceneObject*> roots;
    std::string error;
    // The step refuses by throwing. The loader must catch the exception, return false and put the
    // exception's text into `error`, not let it escape to the caller.
    EXPECT_FALSE(loader.instantiate_scene("Scenes/Lacking", roots, error, [](const auto&) {
        throw std::runtime_error("no \"Checkpoints\" root");
    }));
    // The step knows no place inside the file, so the message says "at the top level" where the
    // table's cases give a path.
    EXPECT_EQ(error, (dir / "Scenes/Lacking.json").string() +
                         ": at the top level: no \"Checkpoints\" root");
    // The file itself describes a good root, so this checks that "Manager" is withdrawn and not
    // handed out after the step has failed.
    EXPECT_TRUE(roots.empty());
    world.run_frames(1);
    EXPECT_TRUE(world.roots().empty()) << "a refused scene must not half-load";
}

// A folder where a data file should be is named as what it is, not as a missing file.
TEST_F(SceneErrors, AFolderInPlaceOfAFileIsSaidToBeOne) {
    // The loader adds .json to the asset name, so a folder of this name sits exactly where it
    // looks for the file.
    fs::create_directories(dir / "Scenes/Folder.json");
    engine::AssetLoader loader(dir.string());
    LogCapture log;
    std::vector<SceneObject*> roots;
    std::string error;
    EXPECT_FALSE(loader.instantiate_scene("Scenes/Folder", roots, error));
    // The full error wraps the reason in the path on disk and the asset name; why_missing below
    // gives the bare reason for the same asset.
    EXPECT_EQ(error, (dir / "Scenes/Folder.json").string() +
                         ": is a folder, not a data file (asset \"Scenes/Folder\")");
    EXPECT_EQ(loader.why_missing("Scenes/Folder"), "is a folder, not a data file");
    // Nothing at all exists under this name, so the two reasons are shown to be told apart.
    EXPECT_EQ(loader.why_missing("Scenes/Nothing"), "file not found");
}

}  // namespace
