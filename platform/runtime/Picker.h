#pragma once
// The picker protocol: an opener stores a routine in a picker's context and
// opens the picker; the picker hands each chosen row to the routine as texts.
// The routine is only called while the opener is open, and the context is
// cleared when the picker window is destroyed, so a later plain opening does
// not pick.

#include <QPointer>
#include <QStringList>

#include <functional>

class WindowBase;

class PickerContext {
public:
    using Callback = std::function<void(const QStringList& texts)>;

    virtual ~PickerContext() = default;

    // Stores the routine. With an opener, the routine is called only while
    // that window is open.
    void set(Callback callback, WindowBase* opener = nullptr);
    // True while a routine is stored: the picker runs as a picker, not as
    // a plain management window.
    bool isSet() const { return bool(m_callback); }
    // Hands one chosen row to the routine; false when there is none or its
    // opener has closed (nothing is called then).
    bool pick(const QStringList& texts) const;
    // Forgets the routine and the opener; a picker's context with values of
    // its own (a warehouse, a mode) clears them too.
    virtual void clear();

    // The picker window serves this context: when it is destroyed the
    // context is cleared.
    void servedBy(WindowBase* picker);

private:
    Callback m_callback;
    bool m_hasOpener = false;
    QPointer<WindowBase> m_opener;
};
