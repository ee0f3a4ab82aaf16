#pragma once
// Text from files or the network as messages and log lines quote it: short, and with nothing
// in it that a terminal or a log reader would act on.
#include <cstddef>
#include <string>
#include <string_view>

// At most `max` bytes of `value`, control bytes and other unprintable bytes written as \xNN,
// and a note of the full length when it was cut.
std::string excerpt(std::string_view value, size_t max = 60);
