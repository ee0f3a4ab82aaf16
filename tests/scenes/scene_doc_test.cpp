// docs/scenes.md says what the scene files say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/assets/AssetLoader.h"
#include "harness/DemoPanel.h"
#include "scenes/SceneDoc.h"

namespace {

// Compares the text scene_doc builds from the scene files with docs/scenes.md, and checks the form
// of its entries on the test data. If BUS_WRITE_SCENE_DOC is set, the document is rewritten before
// it is compared.
TEST(SceneDoc, MatchesTheSceneFiles) {
    const std::string file = std::string(BUS_TEST_DATA_DIR) + "/../../docs/scenes.md";
    const std::string want = scene_doc(BUS_ASSET_DIR);
    if (std::getenv("BUS_WRITE_SCENE_DOC")) std::ofstream(file) << want;
    // The writing stream is already closed here, so this reads the new text. A missing file reads
    // as empty and fails the comparison.
    std::ifstream in(file);
    std::stringstream have;
    have << in.rdbuf();
    EXPECT_EQ(have.str(), want)
        << "docs/scenes.md is out of date: run BUS_WRITE_SCENE_DOC=1 ctest -R SceneDoc";
}

TEST(SceneDoc, ListsPathsComponentsClassesAndBindings) {
    std::string doc = scene_doc(game_test::test_data_dir());
    EXPECT_NE(doc.find("## PanelDemo"), std::string::npos);
    EXPECT_NE(doc.find("- `Canvas/Panel` (starts inactive): rect, image, animation, DemoPanel\n"),
              std::string::npos);
    EXPECT_NE(doc.find("- `Canvas/BonusButton`: rect, image, button; click → "
                       "`Canvas/Panel:DemoPanel.AddCoins` (5)\n"),
              std::string::npos);
}

}  // namespace
