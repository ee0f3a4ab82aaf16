#pragma once
// Named operations and timed sequences, declared once per class. Delayed calls, cancelling by
// name, starting a sequence by name and button bindings from data all look names up in the
// table of the behaviour's class, so they work on any instance from the moment it exists, also
// on an object that starts inactive and has not run its creation step.
//
//     class TimeUp_Panel : public Behaviour {
//         DECLARE_OPERATIONS(TimeUp_Panel)
//     public:
//         void RetryClick();
//         void SetLives(int lives);
//         Sequence ShowPanel();
//     };
//     void TimeUp_Panel::declare_operations(OperationsOf<TimeUp_Panel>& ops) {
//         ops.operation("RetryClick", &TimeUp_Panel::RetryClick)
//             .operation("SetLives", &TimeUp_Panel::SetLives)
//             .sequence("ShowPanel", &TimeUp_Panel::ShowPanel);
//     }
//
// An operation or sequence takes no argument or one of: bool, int, float, string.
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/Sequence.h"

class Behaviour;

// The optional argument of an operation or sequence.
using OpArg = std::variant<std::monostate, bool, int, float, std::string>;
enum class ArgKind { None, Bool, Int, Float, String };
ArgKind kind_of(const OpArg& arg);
// "no argument", "a whole number", ...
const char* describe(ArgKind kind);
// Whether `arg` suits an operation taking `want`; a whole number given for a number is
// converted in place.
bool fit_argument(OpArg& arg, ArgKind want);

class OperationTable {
  public:
    struct Operation {
        ArgKind arg = ArgKind::None;
        std::function<void(Behaviour&, const OpArg&)> call;
    };
    struct SequenceMaker {
        ArgKind arg = ArgKind::None;
        std::function<Sequence(Behaviour&, const OpArg&)> make;
    };

    explicit OperationTable(std::string class_name = "") : class_name_(std::move(class_name)) {}
    const std::string& class_name() const { return class_name_; }
    const Operation* operation(const std::string& name) const;
    const SequenceMaker* sequence(const std::string& name) const;
    std::vector<std::string> operation_names() const;
    std::vector<std::string> sequence_names() const;

    void add_operation(const std::string& name, Operation op) { operations_[name] = std::move(op); }
    void add_sequence(const std::string& name, SequenceMaker s) { sequences_[name] = std::move(s); }
    void add_all(const OperationTable& base);

    // The table of class T, built on first use from T::declare_operations.
    template <class T>
    static const OperationTable& of(const char* class_name);
    // The table of a class that declares nothing.
    static const OperationTable& empty();

  private:
    std::string class_name_;
    std::map<std::string, Operation> operations_;
    std::map<std::string, SequenceMaker> sequences_;
};

namespace op_detail {
template <class A>
constexpr ArgKind kind_for() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_same_v<D, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return ArgKind::Float;
    else {
        static_assert(std::is_same_v<D, std::string>, "arguments are bool, int, float or string");
        return ArgKind::String;
    }
}
}  // namespace op_detail

// What a class's declare_operations fills in. Member functions of a base class of T may be
// given too (`&Panel::Close`).
template <class T>
class OperationsOf {
  public:
    explicit OperationsOf(OperationTable& table) : table_(table) {}

    template <class B>
    requires std::is_base_of_v<B, T> OperationsOf& operation(const std::string& name,
                                                             void (B::*fn)()) {
        table_.add_operation(name, {ArgKind::None, [fn](Behaviour& b, const OpArg&) {
                                        (static_cast<T&>(b).*fn)();
                                    }});
        return *this;
    }
    template <class B, class A>
    requires std::is_base_of_v<B, T> OperationsOf& operation(const std::string& name,
                                                             void (B::*fn)(A)) {
        using D = std::remove_cvref_t<A>;
        table_.add_operation(name, {op_detail::kind_for<A>(), [fn](Behaviour& b, const OpArg& a) {
                                        (static_cast<T&>(b).*fn)(std::get<D>(a));
                                    }});
        return *this;
    }
    template <class B>
    requires std::is_base_of_v<B, T> OperationsOf& sequence(const std::string& name,
                                                            Sequence (B::*fn)()) {
        table_.add_sequence(name, {ArgKind::None, [fn](Behaviour& b, const OpArg&) {
                                       return (static_cast<T&>(b).*fn)();
                                   }});
        return *this;
    }
    template <class B, class A>
    requires std::is_base_of_v<B, T> OperationsOf& sequence(const std::string& name,
                                                            Sequence (B::*fn)(A)) {
        using D = std::remove_cvref_t<A>;
        table_.add_sequence(name, {op_detail::kind_for<A>(), [fn](Behaviour& b, const OpArg& a) {
                                       return (static_cast<T&>(b).*fn)(std::get<D>(a));
                                   }});
        return *this;
    }
    // Takes over every operation and sequence a base class declared.
    template <class Base>
    requires std::is_base_of_v<Base, T> OperationsOf& inherit() {
        table_.add_all(Base::operation_table_of_class());
        return *this;
    }

  private:
    OperationTable& table_;
};

template <class T>
const OperationTable& OperationTable::of(const char* class_name) {
    static const OperationTable table = [class_name] {
        OperationTable t(class_name);
        OperationsOf<T> ops(t);
        T::declare_operations(ops);
        return t;
    }();
    return table;
}

// Declares, inside the class body, the class's operation table and its class name. The class
// defines `static void declare_operations(OperationsOf<Class>& ops)`.
#define DECLARE_OPERATIONS(Class)                                                            \
  public:                                                                                    \
    static void declare_operations(OperationsOf<Class>& ops);                                \
    static const OperationTable& operation_table_of_class() {                                \
        return OperationTable::of<Class>(#Class);                                            \
    }                                                                                        \
    const OperationTable& operations() const override { return operation_table_of_class(); } \
    std::string type_name() const override { return #Class; }                                \
                                                                                             \
  private:
