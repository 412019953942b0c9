/*
 * Keeps an opener's routine, calls it with picked rows while any given opener stays open, and
 * clears it when the picker closes.
 */
#include "platform/runtime/Picker.h"

#include "platform/runtime/WindowRuntime.h"

void PickerContext::set(Callback callback, WindowBase* opener)
{
    m_callback = std::move(callback);
    // Kept apart because the QPointer is null both without an opener and once one is deleted.
    m_hasOpener = opener != nullptr;
    m_opener = opener;
}

bool PickerContext::pick(const QStringList& texts) const
{
    if (!m_callback)
        return false;
    if (m_hasOpener && (!m_opener || m_opener->isClosed()))
        return false;
    // A copy: the routine may close the picker, which clears the context.
    const Callback callback = m_callback;
    callback(texts);
    return true;
}

void PickerContext::clear()
{
    m_callback = nullptr;
    m_hasOpener = false;
    m_opener = nullptr;
}

void PickerContext::servedBy(WindowBase* picker)
{
    QObject::connect(picker, &WindowBase::closed, picker, [this] { clear(); });
}
