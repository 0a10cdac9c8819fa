// The registry: one instance per screen name, Show and Unload, handlers one at a time.

#include "registry.h"

#include "accessibility.h"
#include "screen.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace velmo::ui
{
namespace
{

struct DepthGuard {
    int &depth;
    explicit DepthGuard(int &d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

} // namespace

ScreenRegistry::ScreenRegistry(Desktop &desktop, QObject *parent)
    : QObject(parent), m_desktop(desktop)
{
    m_desktop.setReports({.activated = [this](QWidget &w) { windowActivated(w); },
                          .mapped = [this](QWidget &w) { windowMapped(w); }});
    // Before the first window, so that a screen reader meets every control as
    // the kind it is.
    installAccessibleFactory();
}

ScreenRegistry::~ScreenRegistry()
{
    m_desktop.setReports({});
    const auto screens = m_screens;
    m_screens.clear();
    for (Screen *s : screens)
        delete s;
    for (const QPointer<Screen> &s : std::as_const(m_dying))
        delete s.data();
}

void ScreenRegistry::define(ScreenDefinition definition)
{
    const QString name = definition.name;
    if (!m_definitions.contains(name))
        m_definitionOrder.append(name);
    m_definitions.insert(name, std::move(definition));
}

Screen *ScreenRegistry::loaded(const QString &name) const
{
    return m_screens.value(name);
}

QStringList ScreenRegistry::loadedScreens() const
{
    QStringList names = m_screens.keys();
    names.sort();
    return names;
}

Screen &ScreenRegistry::screen(const QString &name)
{
    if (Screen *existing = m_screens.value(name))
        return *existing;
    const auto it = m_definitions.constFind(name);
    if (it == m_definitions.constEnd())
        throw UnknownScreen(name);
    auto *created = new Screen(*it, m_wording);
    m_screens.insert(name, created);
    for (const ClickBinding &binding : it->clicks) {
        auto *button = qobject_cast<QAbstractButton *>(created->control(binding.control));
        if (!button)
            throw std::logic_error("click handler for a control that is not a button: " +
                                   binding.control.toStdString());
        connect(button, &QAbstractButton::clicked, created,
                [this, created, handler = binding.handler] { runUserHandler(*created, handler); });
    }
    m_desktop.manage(*created, created->windowDesign().showInTaskbar);
    emit loadedScreen(name);
    if (it->load)
        runHandler(*created, it->load);
    return *created;
}

void ScreenRegistry::show(const QString &name)
{
    if (m_ended)
        return;
    const bool outermost = m_depth == 0;
    {
        // A Load this Show runs is part of it, as is any Show inside a handler:
        // the front is asked for once, when the outermost of them is done, so
        // that no screen shown on the way takes the keyboard or answers late.
        const DepthGuard guard(m_depth);
        Screen &s = screen(name);
        if (!m_screens.contains(name))
            return; // its Load unloaded it again
        const bool firstShow = !m_shown.contains(&s);
        if (firstShow) {
            const QRect work = m_desktop.workArea();
            const QMargins frame = m_desktop.frameMargins();
            s.setScale(fittingScale(s.designClientSize(), work, frame));
            s.setGeometry(placedClient(s.clientSize(), m_desktop.screenArea(), work, frame));
        }
        s.show();
        m_desktop.raise(s);
        if (firstShow) {
            m_shown.insert(&s);
            if (QWidget *first = s.firstFocusable())
                first->setFocus(Qt::OtherFocusReason);
        }
        m_front.shown(name);
    }
    if (outermost) {
        runActivate();
        activateFrontSoon();
    }
}

void ScreenRegistry::activateFrontSoon()
{
    // Shows outside any handler come one after another (at start-up, in a
    // test): the front is asked for once, for the last of them.
    if (m_activationDue)
        return;
    m_activationDue = true;
    QTimer::singleShot(0, this, [this] {
        m_activationDue = false;
        activateFront();
    });
}

void ScreenRegistry::unload(const QString &name)
{
    Screen *s = m_screens.take(name);
    if (!s)
        return;
    const bool wasActive = m_desktop.activeWindow() == s;
    m_front.unloaded(name);
    m_shown.remove(s);
    s->allowClose();
    // The next screen is asked for before the window goes, so that the window
    // manager never falls back on a window of its own choosing.
    if (wasActive)
        activateFront();
    s->hide();
    m_dying.removeAll(QPointer<Screen>());
    m_dying.append(s);
    // Whoever is on the stack now may still be running inside this screen.
    s->deleteLater();
    emit unloadedScreen(name);
    settleFront();
}

void ScreenRegistry::endApplication()
{
    if (m_ended)
        return;
    for (const QString &name : m_screens.keys())
        unload(name);
    m_ended = true;
    m_front.ended();
    emit applicationEnded();
    // Outside any event loop (a test driving handlers directly) an exit would stay
    // pending and end the next loop at once, a message box's among them.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void ScreenRegistry::runUserHandler(Screen &screen, const Handler &handler)
{
    if (m_ended || m_depth > 0)
        return;
    m_front.userHandlerStarts();
    runHandler(screen, handler);
}

void ScreenRegistry::runHandler(Screen &screen, const Handler &handler)
{
    if (m_ended)
        return;
    {
        const DepthGuard guard(m_depth);
        handler(*this, screen);
    }
    settleFront();
}

void ScreenRegistry::settleFront()
{
    // After every handler, Unload and message that is not inside another:
    // what the new front does as it comes to the front, then the keyboard
    // asked for it.
    if (m_depth > 0)
        return;
    runActivate();
    activateFront();
}

Screen *ScreenRegistry::screenOf(QWidget &window) const
{
    auto *screen = qobject_cast<Screen *>(&window);
    return screen && m_screens.value(screen->name()) == screen ? screen : nullptr;
}

void ScreenRegistry::windowActivated(QWidget &window)
{
    Screen *activated = screenOf(window);
    if (m_ended || !activated)
        return;
    Screen &screen = *activated;
    const QString name = screen.name();
    switch (m_front.activated(name, raisedAboveTheFront(screen), m_desktop.clockMs())) {
    case FrontPolicy::Decision::Accept:
        runActivate(); // or once the running handler is done
        break;
    case FrontPolicy::Decision::RestoreFront:
        activateFront();
        break;
    case FrontPolicy::Decision::Ignore:
        break;
    }
}

Raised ScreenRegistry::raisedAboveTheFront(Screen &screen) const
{
    // On X11 the stacking tells: a user who picks a window gets it raised
    // above the screens that were in front of it, all of them mapped; one
    // still being mapped means a Show is under way.
    if (m_front.front() == screen.name())
        return Raised::Yes;
    QList<QWidget *> above;
    for (const QString &name : m_front.above(screen.name()))
        above << m_screens.value(name);
    const std::optional<bool> raised = m_desktop.isAbove(screen, above);
    return !raised ? Raised::Unknown : *raised ? Raised::Yes : Raised::No;
}

void ScreenRegistry::runActivate()
{
    while (!m_ended) {
        const std::optional<QString> name = m_front.nextActivate(m_depth > 0);
        if (!name)
            return;
        emit activatedScreen(*name);
        Screen *s = m_screens.value(*name);
        const auto it = m_definitions.constFind(*name);
        if (s && it != m_definitions.constEnd() && it->activate)
            runHandler(*s, it->activate);
    }
}

void ScreenRegistry::activateFront()
{
    if (m_ended)
        return;
    Screen *front = m_screens.value(m_front.front());
    if (!front || !front->isVisible() || m_desktop.activeWindow() == front)
        return;
    activate(*front);
}

void ScreenRegistry::activate(Screen &screen)
{
    m_front.requested(screen.name());
    m_desktop.activate(screen);
}

void ScreenRegistry::windowMapped(QWidget &window)
{
    if (m_ended || !screenOf(window))
        return;
    // A window manager may stack a new window below the focused one, whatever
    // was asked before it was mapped; the order of the Show calls is put back.
    QList<QWidget *> order;
    for (const QString &name : m_front.stackingOrder())
        order << m_screens.value(name);
    m_desktop.restack(order);
}

// A prompt of the desktop's under the handler discipline: nothing else starts
// while the user reads it, and the screen is asked for as the user answers,
// before the prompt's window goes, so that the window manager has no window
// to fall back on; once more when it has gone.
template <typename Ask> auto ScreenRegistry::prompting(QWidget *owner, Ask ask)
{
    const QPointer<QWidget> kept = owner;
    const Desktop::Answering answering = [this, kept] { giveBack(kept); };
    auto answer = [&] {
        const DepthGuard guard(m_depth);
        return ask(answering);
    }();
    giveBack(kept);
    return answer;
}

void ScreenRegistry::tell(QWidget *owner, const QString &text)
{
    prompting(owner, [&](const Desktop::Answering &answering) {
        return m_desktop.tell(owner, text, QString(), answering);
    });
}

bool ScreenRegistry::ask(QWidget *owner, const QString &text, const QString &safe,
                         const QString &onward)
{
    return prompting(owner, [&](const Desktop::Answering &answering) {
        return m_desktop.ask(owner, text, safe, onward, answering);
    });
}

bool ScreenRegistry::offerToSave(QWidget *owner, const QString &text, const SaveOffer &offer)
{
    return prompting(owner, [&](const Desktop::Answering &answering) {
        return m_desktop.offerToSave(owner, text, offer, answering);
    });
}

void ScreenRegistry::giveBack(QWidget *owner)
{
    Screen *screen = owner ? qobject_cast<Screen *>(owner->window()) : nullptr;
    if (screen && screen->isVisible() && m_screens.value(screen->name()) == screen)
        activate(*screen);
}

} // namespace velmo::ui
