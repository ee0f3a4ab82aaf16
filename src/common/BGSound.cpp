/*
 * Keeps the first audio holder alive in `instance` and starts or stops its sounds; a source left
 * unset makes its call do nothing.
 */
#include "common/BGSound.h"

#include "platform/Globals.h"

Handle<BGSound> BGSound::instance;
namespace {
// After a global reset the next holder created becomes the first again.
const GlobalReset reset_instance([] { BGSound::instance.reset(); });
}

void BGSound::on_create() {
    if (BGSound* first = instance.get(); first && first != this) {
        // A later copy of the holder: the first one keeps playing, this one goes.
        SceneObject::destroy(&object());
        // Leaving here keeps `instance` on the first holder.
        return;
    }
    instance = handle<BGSound>();
    SceneObject::keep_across_loads(&object());
}

void BGSound::bgPlay() {
    if (BackGroundSound && !BackGroundSound->is_playing()) BackGroundSound->play();
}

void BGSound::bgStop() {
    if (BackGroundSound) BackGroundSound->stop();
}

void BGSound::playAreaPlay() {
    if (Playarea && !Playarea->is_playing()) Playarea->play();
}

void BGSound::playAreaStop() {
    if (Playarea) Playarea->stop();
}

void BGSound::BTEffect() {
    if (BTSound) BTSound->play();
}
