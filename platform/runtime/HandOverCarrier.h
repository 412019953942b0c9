#pragma once
// What an opener hands to the window it opens, carried without being known:
// the runtime keeps one value of the program's own type (core/HandOver.h),
// the opener sets it just before it opens a window, and the window keeps a
// copy made when it is made, so a later opening does not change what an
// open window works on.

#include <any>

class HandOverCarrier {
public:
    // The value as T; an empty carrier takes a T made by default first.
    template <class T>
    T& get()
    {
        if (!m_value.has_value())
            m_value.emplace<T>();
        return std::any_cast<T&>(m_value);
    }
    // The value as T; an empty carrier reads as a T made by default.
    template <class T>
    const T& get() const
    {
        static const T empty{};
        return m_value.has_value() ? std::any_cast<const T&>(m_value) : empty;
    }
    void reset() { m_value.reset(); }

private:
    std::any m_value;
};
