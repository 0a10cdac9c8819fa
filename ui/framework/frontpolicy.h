#pragma once

// Which screen is the program's front, the one that should have the keyboard.
// The policy keeps the program's own stacking order (the order of the Show
// calls), the activations the program has asked the window manager for and
// not yet heard back about, and the screen whose Activate ran last. It hears
// what happened and says what to do about it; it calls nothing. The registry
// carries each decision out.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo::ui
{

// What the X server's stacking says of a screen that has just become active:
// raised above every screen that the program has in front of it, not raised,
// or no telling (no X11, or a screen in front still being mapped).
enum class Raised { Yes, No, Unknown };

class FrontPolicy
{
  public:
    enum class Decision {
        Accept,       // the screen is the front now, or was already
        RestoreFront, // the program's front stays: ask for it again
        Ignore,       // not a screen the program shows
    };

    // The screen on top of the program's stacking order; empty when none is shown.
    QString front() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }
    // Bottom to top, in the order the screens were last brought to the front.
    const QStringList &stackingOrder() const { return m_stack; }
    // The screens in front of `name`, bottom to top.
    QStringList above(const QString &name) const;
    // Activations asked for and not yet answered, oldest first.
    const QStringList &pendingRequests() const { return m_requested; }

    // A Show put the screen on top.
    void shown(const QString &name);
    void unloaded(const QString &name);
    // A user's click starts a handler: what it shows or raises is on its way to the front.
    void userHandlerStarts() { m_onTheWay.clear(); }
    // The program asks the window manager to make the screen active.
    void requested(const QString &name);
    // The window system made the screen active; `raised` is the X11 evidence,
    // `now` a monotonic time in milliseconds.
    Decision activated(const QString &name, Raised raised, qint64 now);
    // The screen whose Activate is due, once each time the front changes;
    // nothing while a handler runs, which must end first.
    std::optional<QString> nextActivate(bool handlerRunning);
    // The application ended: no answer is awaited any more.
    void ended() { m_requested.clear(); }

  private:
    QStringList m_stack;
    QStringList m_requested;
    QSet<QString> m_activated; // activated at least once since loaded
    QSet<QString> m_onTheWay;  // shown or raised since the user's last click
    QString m_activeScreen;
    qint64 m_answeredAt = -1; // when the last pending request was answered

  public:
    // How long after the front's answer a window manager still echoes the
    // program's own raises. No user picks a covered window that fast.
    static constexpr qint64 echoMs = 500;
};

} // namespace velmo::ui
