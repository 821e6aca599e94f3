// A small table from the values of an enumeration (or characters) to what
// goes with each, looked up by value: for names in messages and the like,
// where a table reads as the list it is.
#pragma once

#include <cstddef>

template <class Key, class Value>
struct ValueName {
    Key key;
    Value value;
};

// The value of `key` in `table`, or null when the table lacks it.
template <class Key, class Value, std::size_t N>
constexpr const Value* Find(const ValueName<Key, Value> (&table)[N], Key key) {
    for (const auto& entry : table) {
        if (entry.key == key) return &entry.value;
    }
    return nullptr;
}

// The value of `key` in `table`, or `otherwise` when the table lacks it.
template <class Key, class Value, std::size_t N>
constexpr Value LookUp(const ValueName<Key, Value> (&table)[N], Key key, Value otherwise) {
    const Value* found = Find(table, key);
    return found ? *found : otherwise;
}
