#pragma once
// What an opener hands to the window it opens, carried without being known:
// each subsystem of the program has a struct of the values its windows take
// (masterdata/MasterDataHandOver.h, ...), and the runtime keeps one value
// of each such type. The opener sets the values just before it opens a
// window, and the window keeps a copy of them all made when it is made, so
// a later opening does not change what an open window works on.

#include <any>
#include <map>
#include <typeindex>
#include <typeinfo>

class HandOverCarrier {
public:
    // The value of type T; one not set yet is a T made by default first.
    template <class T>
    T& get()
    {
        std::any& value = m_values[std::type_index(typeid(T))];
        if (!value.has_value())
            value.emplace<T>();
        return std::any_cast<T&>(value);
    }
    // The value of type T; one not set reads as a T made by default.
    template <class T>
    const T& get() const
    {
        static const T empty{};
        const auto found = m_values.find(std::type_index(typeid(T)));
        return found != m_values.end() ? std::any_cast<const T&>(found->second) : empty;
    }
    // Empties the values of every type.
    void reset() { m_values.clear(); }

private:
    std::map<std::type_index, std::any> m_values;
};
