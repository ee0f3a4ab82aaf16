#pragma once
// Panel opening and closing, and small string and number conversions shared by the whole game.
//
// A panel is a behaviour on its own scene object; the same object carries an Animation with the
// clips "Open" and "Close" and a default clip. Panels are shown only with Open and hidden only
// with Close.
#include <array>
#include <cctype>
#include <concepts>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Animation.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Random.h"
#include "platform/Sequence.h"

// One entry of an enumeration's name table, used by MyExtension::ToEnum.
template <class E>
struct EnumName {
    E value;
    std::string_view name;
};

// An enumeration takes part in ToEnum by declaring, next to itself (found by argument-dependent
// lookup), a function returning its name table:
//
//     enum class Mode { Level, Endless };
//     constexpr auto enum_names(Mode) {
//         return std::array{EnumName<Mode>{Mode::Level, "Level"},
//                           EnumName<Mode>{Mode::Endless, "Endless"}};
//     }
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { *std::begin(enum_names(e)) } -> std::convertible_to<EnumName<E>>;
};

class MyExtension {
  public:
    MyExtension() = delete;

    // Makes the panel's object active and plays its "Open" clip. A close still pending on the
    // panel (its WaitTimeAnimation) is dropped, so a panel opened again within its closing clip
    // stays open.
    static void Open(Behaviour* panel);
    // Plays the panel's "Close" clip and starts WaitTimeAnimation on the panel behaviour, which
    // deactivates the panel after its default clip's length of game time. On an inactive panel
    // it changes nothing: no clip is played and nothing is scheduled.
    static void Close(Behaviour* panel);
    // Whether the panel is on screen and staying there: active, with no close pending.
    static bool IsOpen(const Behaviour* panel);
    template <class T>
    static bool IsOpen(const Handle<T>& panel) {
        return IsOpen(static_cast<const Behaviour*>(panel.get()));
    }
    template <class T>
    static void Open(const Handle<T>& panel) {
        Open(static_cast<Behaviour*>(panel.get()));
    }
    template <class T>
    static void Close(const Handle<T>& panel) {
        Close(static_cast<Behaviour*>(panel.get()));
    }

    // The closing wait: the default clip's length (not the "Close" clip's) in game time, then the
    // object carrying `anim` is set inactive.
    static Sequence WaitTimeAnimation(Animation* anim);

    // Upper-cases the first letter of every space-separated word and puts one space after each
    // word, the last one included: "bus stunt" -> "Bus Stunt ".
    static std::string ToPascalCase(const std::string& str);
    // "#,##0" with the current locale: grouped thousands, whole number, at least one digit.
    static std::string ConvertToCommaSeparatedValue(double amount);
    // Nearest multiple of ten; an exact half goes to the even multiple (25 -> 20, 35 -> 40).
    static float RoundToTen(float value);

    // A uniformly drawn element of `list` (std::out_of_range when the list is empty).
    template <class T>
    static const T& GetRandomObject(const std::vector<T>& list) {
        return list.at(static_cast<size_t>(Random::range(0, static_cast<int>(list.size()))));
    }

    // The value of E whose name equals `value` ignoring letter case; std::invalid_argument when
    // no value has that name.
    template <NamedEnum E>
    static E ToEnum(std::string_view value) {
        for (const EnumName<E>& entry : enum_names(E{}))
            if (equals_ignoring_case(entry.name, value)) return entry.value;
        throw std::invalid_argument("Requested value '" + std::string(value) +
                                    "' is not the name of a value of the enumeration");
    }

  private:
    static bool equals_ignoring_case(std::string_view a, std::string_view b);
};
