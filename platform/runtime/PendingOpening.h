#pragma once
// A value an opener hands to the one window it opens next by name (a
// picker's request, the list a settings window works on): held for that
// opening, taken by the window of that name as it is made, and forgotten
// when the opening is over whether or not a window took it, so that a later
// opening by the name alone gets none.

#include <QString>

#include <optional>
#include <utility>

template <class T>
class PendingOpening {
public:
    // Holds the value for the opening of that window while it lives.
    class Scope {
    public:
        Scope(PendingOpening& pending, const QString& windowName, T value) : m_pending(pending)
        {
            m_pending.m_value.emplace(windowName, std::move(value));
        }
        ~Scope() { m_pending.m_value.reset(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PendingOpening& m_pending;
    };

    // For the window being made under that name: the value, once; none
    // when its opener gave none.
    std::optional<T> take(const QString& windowName)
    {
        std::optional<T> value;
        if (m_value && m_value->first == windowName) {
            value = std::move(m_value->second);
            m_value.reset();
        }
        return value;
    }

private:
    std::optional<std::pair<QString, T>> m_value;
};
