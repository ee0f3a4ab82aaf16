/*
 * Keeps operations and sequence makers in two separate lookups by name, and checks the kind of an
 * argument against the kind wanted. Tables can be layered by copying a base table's entries into
 * another.
 */
#include "platform/Operations.h"

// Relies on ArgKind listing its kinds in the same order as the alternatives of OpArg; change both
// together.
ArgKind kind_of(const OpArg& arg) { return static_cast<ArgKind>(arg.index()); }

const char* describe(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Bool:
            return "true or false";
        case ArgKind::Int:
            return "a whole number";
        case ArgKind::Float:
            return "a number";
        case ArgKind::String:
            return "a string";
    }
    return "?";
}

// The one conversion is int to float, done in place: 3 becomes 3.0f. On false the argument is
// unchanged.
bool fit_argument(OpArg& arg, ArgKind want) {
    if (kind_of(arg) == want) return true;
    if (want == ArgKind::Float && kind_of(arg) == ArgKind::Int) {
        arg = static_cast<float>(std::get<int>(arg));
        return true;
    }
    return false;
}

// The pointer refers to the table's own entry, so it must not outlive the table.
const OperationTable::Operation* OperationTable::operation(const std::string& name) const {
    auto it = operations_.find(name);
    return it == operations_.end() ? nullptr : &it->second;
}

const OperationTable::SequenceMaker* OperationTable::sequence(const std::string& name) const {
    auto it = sequences_.find(name);
    return it == sequences_.end() ? nullptr : &it->second;
}

std::vector<std::string> OperationTable::operation_names() const {
    std::vector<std::string> out;
    for (auto& [name, op] : operations_) out.push_back(name);
    return out;
}

std::vector<std::string> OperationTable::sequence_names() const {
    std::vector<std::string> out;
    for (auto& [name, s] : sequences_) out.push_back(name);
    return out;
}

void OperationTable::add_all(const OperationTable& base) {
    // emplace skips names already present, so this table's own entries win over the base's.
    for (auto& [name, op] : base.operations_) operations_.emplace(name, op);
    for (auto& [name, s] : base.sequences_) sequences_.emplace(name, s);
}

const OperationTable& OperationTable::empty() {
    static const OperationTable table;
    return table;
}
