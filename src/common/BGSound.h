#pragma once
// The game's one audio holder: menu music, driving music and four effects on a scene object that
// survives every scene load. The first holder created stays in charge; a copy met in a later
// scene removes itself, so the music plays on through scene changes.
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"

class BGSound : public Behaviour {
  public:
    // The live holder; absent until the first one is created.
    static Handle<BGSound> instance;
    static BGSound* Instance() { return instance.get(); }

    // Set in the scene.
    AudioSource* BackGroundSound = nullptr;  // menu music
    AudioSource* BTSound = nullptr;          // button click
    AudioSource* Playarea = nullptr;         // driving music
    AudioSource* CheckPoint = nullptr;       // checkpoint chime
    AudioSource* StarSound = nullptr;        // star of the level-complete panel
    AudioSource* Victory = nullptr;          // win jingle

    void on_create() override;

    // Starts the menu music unless it is already playing.
    void bgPlay();
    void bgStop();
    // Starts the driving music unless it is already playing.
    void playAreaPlay();
    void playAreaStop();
    // Plays the click from its start, also when it is already playing.
    void BTEffect();
};
