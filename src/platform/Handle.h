#pragma once
// The engine's older name for a typed weak reference; see platform/Ref.h.
#include "platform/Ref.h"

template <class T>
using Handle = Ref<T>;
