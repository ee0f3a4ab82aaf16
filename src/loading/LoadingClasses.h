#pragma once
// Registers Loading and Loading_Start with BehaviourRegistry (field "loadingText", the label).
void register_loading_classes();
