// The front policy: the program's stacking order against what the window
// system reports.

#include "frontpolicy.h"

namespace velmo::ui
{

QStringList FrontPolicy::above(const QString &name) const
{
    const qsizetype at = m_stack.indexOf(name);
    return at < 0 ? QStringList() : m_stack.mid(at + 1);
}

void FrontPolicy::shown(const QString &name)
{
    m_stack.removeAll(name);
    m_stack.append(name);
    m_onTheWay.insert(name);
}

void FrontPolicy::unloaded(const QString &name)
{
    m_stack.removeAll(name);
    m_requested.removeAll(name);
    m_activated.remove(name);
    m_onTheWay.remove(name);
    if (m_activeScreen == name)
        m_activeScreen.clear(); // a new instance is activated afresh
}

void FrontPolicy::requested(const QString &name)
{
    if (m_requested.isEmpty() || m_requested.last() != name)
        m_requested.append(name);
}

FrontPolicy::Decision FrontPolicy::activated(const QString &name, Raised raised, qint64 now)
{
    if (!m_stack.contains(name))
        return Decision::Ignore;
    const bool first = !m_activated.contains(name);
    m_activated.insert(name);
    const bool isFront = front() == name;
    if (isFront)
        raised = Raised::Yes;
    // The answer to one of our own requests; those before it are answered or
    // dropped by now, since requests are handled in order. Without evidence a
    // screen's first activation is the platform's own, as the screen appears.
    const qsizetype answered =
        raised != Raised::Unknown || !first ? m_requested.indexOf(name) : qsizetype(-1);
    if (answered >= 0)
        m_requested.remove(0, answered + 1);
    // A screen shown or raised on the way to the front and activated before
    // the front's own request is answered, or raised just after, is the window
    // manager echoing the program's own map or raise (xfwm4 gives the keyboard
    // to every window its program raises, after it has answered the request
    // for the front): never the user's pick, whatever the stacking says.
    const bool echo = raised == Raised::Yes && m_answeredAt >= 0 && now - m_answeredAt < echoMs;
    const bool appearing = m_onTheWay.contains(name) && !m_requested.contains(name) &&
                           (!m_requested.isEmpty() || echo);
    const bool picked = answered < 0 && !appearing &&
                        (raised == Raised::Yes || (raised == Raised::Unknown && !first));
    if (!isFront && !picked)
        return Decision::RestoreFront;
    m_requested.removeAll(name);
    if (answered >= 0 && m_requested.isEmpty())
        m_answeredAt = now;
    m_stack.removeAll(name);
    m_stack.append(name);
    return Decision::Accept;
}

std::optional<QString> FrontPolicy::nextActivate(bool handlerRunning)
{
    // Activate belongs to the program's own front: it runs when a Show, an
    // Unload or the user's pick changes which screen that is, whether or not
    // the window manager grants the keyboard, and not when the user merely
    // comes back from another program.
    if (handlerRunning || m_stack.isEmpty() || m_stack.last() == m_activeScreen)
        return std::nullopt;
    m_activeScreen = m_stack.last();
    return m_activeScreen;
}

} // namespace velmo::ui
