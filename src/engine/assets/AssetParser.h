#pragma once
// Parses the JSON tree of a data file into the records of a template, checking every value on
// the way: the document and its objects (AssetParser.cpp) and the components an object may have
// (AssetParseComponents.cpp). Internal to the loader's sources.
#include <cstddef>
#include <string>

#include "engine/assets/AssetReads.h"
#include "engine/assets/AssetRecords.h"

namespace engine::loader_detail {

class Parser {
  public:
    Parser(AssetLoader::Template& t, AssetLoader::TextureCache& textures)
        : t_(t), textures_(textures) {}

    void document(JsonValue doc);

  private:
    AssetLoader::Template& t_;
    AssetLoader::TextureCache& textures_;
    size_t objects_ = 0, dynamic_bodies_ = 0;

    // The walk recurses once per level of objects, so the depth is bounded before each step.
    void node(JsonValue j, const Place& p, NodeData& n, size_t depth);

    static float unit(float v, const Place& ptr);
    RectDef rect(JsonValue j, const Place& p);
    CanvasDef canvas(JsonValue j, const Place& p);
    TextDef text(JsonValue j, const Place& p);
    ImageDef image(JsonValue j, const Place& p, bool sprite_image);
    static OpArg argument(JsonValue j, const Place& p);
    ButtonDef button(JsonValue j, const Place& p, const NodeData& owner);
    AnimationDef animation(JsonValue j, const Place& p);
    AnimationClip clip(const std::string& name, JsonValue j, const Place& p);
    AudioSourceDef audio_source(JsonValue j, const Place& p);
    CameraDef camera(JsonValue j, const Place& p);
    LightDef light(JsonValue j, const Place& p);
    ShapeDef shape(JsonValue j, const Place& p);
    ColliderDef collider(JsonValue j, const Place& p);
    BodyDef body(JsonValue j, const Place& p);
    WheelDef wheel(JsonValue j, const Place& p);
    ParticleEffect particles(JsonValue j, const Place& p);
};

}  // namespace engine::loader_detail
