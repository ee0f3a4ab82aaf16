/*
 * Registers both loading scenes through one template, because the one field they need filled, the
 * label, is inherited from LoadingScreen.
 */
#include "loading/LoadingClasses.h"

#include "loading/Loading.h"
#include "loading/Loading_Start.h"
#include "platform/Assets.h"

namespace {
template <class T>
void add_loading_class(const char* name) {
    BehaviourRegistry::add_class<T>(name, [](T& screen, const FieldReader& f) {
        screen.loadingText = f.get_ref<Text>("loadingText");
    });
}
}  // namespace

void register_loading_classes() {
    add_loading_class<Loading>("Loading");
    add_loading_class<Loading_Start>("Loading_Start");
}
