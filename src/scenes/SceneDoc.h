#pragma once
// docs/scenes.md, written from the scene files: for each scene, the path of every object with
// what it carries (components, behaviour classes, click bindings), so scenario scripts and
// tests can name objects by path. A test keeps the document equal to what the files say.
#include <string>

// The whole document for the scene files under <assets_root>/Scenes/. Files that are not valid
// JSON are listed with the error instead.
std::string scene_doc(const std::string& assets_root);
