#pragma once

// One instance per screen name. Handlers run one at a time; a handler may
// unload its own screen and go on, since destruction waits for the event loop.
// The screen on top of the stacking order is the active window: after every
// handler, Unload and message the registry asks the desktop for that itself,
// with the user's time stamp, instead of leaving the choice to the window
// manager. The front policy decides what an activation the desktop reports
// means; the registry carries the decision out through the desktop.

#include "design.h"
#include "desktop.h"
#include "frontpolicy.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velmo::ui
{

class Screen;

class UnknownScreen : public std::logic_error
{
  public:
    explicit UnknownScreen(const QString &name)
        : std::logic_error("no design for screen " + name.toStdString())
    {
    }
};

class ScreenRegistry : public QObject
{
    Q_OBJECT
  public:
    // The desktop the screens are shown on; it must outlive the registry.
    explicit ScreenRegistry(Desktop &desktop, QObject *parent = nullptr);
    ~ScreenRegistry() override;

    Desktop &desktop() const { return m_desktop; }

    // The product's words, for every screen shown from now on.
    void setWording(Wording wording) { m_wording = std::move(wording); }
    const Wording &wording() const { return m_wording; }

    void define(ScreenDefinition definition);
    bool isDefined(const QString &name) const { return m_definitions.contains(name); }
    // Every defined screen, in the order of definition.
    QStringList definedScreens() const { return m_definitionOrder; }

    // Creates the screen if needed (running Load), then puts it in front and activates it.
    void show(const QString &name);
    // Forgets the instance at once; the window goes now, the object after the running handler.
    void unload(const QString &name);
    // The live instance, created (with Load) but not shown if there is none.
    Screen &screen(const QString &name);
    Screen *loaded(const QString &name) const;
    bool isLoaded(const QString &name) const { return m_screens.contains(name); }
    QStringList loadedScreens() const;
    // Bottom to top, in the order the screens were last brought to the front.
    QStringList stackingOrder() const { return m_front.stackingOrder(); }

    void endApplication();
    bool ended() const { return m_ended; }

    bool handlerRunning() const { return m_depth > 0; }

    // A user event's handler: dropped while another handler runs or after the end.
    void runUserHandler(Screen &screen, const Handler &handler);

    // The desktop's messages (desktop.h) over `owner`, the screen that raised
    // them: the running handler waits for the user, no other handler starts
    // meanwhile, and the keyboard goes back to `owner` as the user answers.
    void tell(QWidget *owner, const QString &text);
    bool ask(QWidget *owner, const QString &text, const QString &safe, const QString &onward);
    // True when a file was written.
    bool offerToSave(QWidget *owner, const QString &text, const SaveOffer &offer);

  signals:
    void loadedScreen(const QString &name);
    void unloadedScreen(const QString &name);
    void activatedScreen(const QString &name);
    void applicationEnded();

  private:
    void windowActivated(QWidget &window);
    void windowMapped(QWidget &window);
    Screen *screenOf(QWidget &window) const;
    void runHandler(Screen &screen, const Handler &handler);
    void runActivate();
    void activateFront();
    Raised raisedAboveTheFront(Screen &screen) const;
    void settleFront();
    void activateFrontSoon();
    void activate(Screen &screen);
    template <typename Ask> auto prompting(QWidget *owner, Ask ask);
    void giveBack(QWidget *owner);

    Desktop &m_desktop;
    QHash<QString, ScreenDefinition> m_definitions;
    QStringList m_definitionOrder;
    QHash<QString, Screen *> m_screens;
    // Loaded screens that have been shown at least once.
    QSet<const Screen *> m_shown;
    FrontPolicy m_front;
    bool m_activationDue = false;
    QList<QPointer<Screen>> m_dying;
    int m_depth = 0;
    Wording m_wording;
    bool m_ended = false;
};

} // namespace velmo::ui
