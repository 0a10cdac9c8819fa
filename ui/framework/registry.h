#pragma once

// One instance per screen name. Handlers run one at a time; a handler may
// unload its own screen and go on, since destruction waits for the event loop.
// The screen on top of the stacking order is the active window: after every
// handler, Unload and message the registry asks for that itself, with the
// user's time stamp, instead of leaving the choice to the window manager.

#include "design.h"
#include "desktop.h"
#include "frontpolicy.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QDialog;
class QMessageBox;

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

// What a message can offer to keep: data the user may save as a file.
struct SaveOffer {
    QString button;      // the message's second button
    QString dialogTitle; // the save dialog's title
    QString fileName;    // proposed in the user's documents folder
    QString nameFilter;  // "PDF (*.pdf)"
    QString suffix;      // added when the user types a name without one
    QString notSaved;    // the first line of a message about a failed write
    QByteArray data;
};

class ScreenRegistry : public QObject
{
    Q_OBJECT
  public:
    explicit ScreenRegistry(QObject *parent = nullptr);
    ~ScreenRegistry() override;

    // Where the screens are placed and how large they may be; Qt's view of the
    // desktop unless another is given. It must outlive the registry.
    void setDesktop(Desktop &desktop) { m_desktop = &desktop; }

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

    // An application-modal message over `parent`, the screen that raised it; the
    // running handler waits for it, and the keyboard goes back to `parent`.
    void showMessage(QWidget *parent, const QString &text);
    // The same message with a second button that saves `offer.data` through a
    // save dialog; the acknowledgement stays the default. A write that fails is
    // told, and the dialog offered again. True when a file was written.
    bool showMessage(QWidget *parent, const QString &text, const SaveOffer &offer);
    // A question with a safe answer (the default, also for Escape) and an
    // onward one; true when the user took the onward one.
    bool ask(QWidget *parent, const QString &text, const QString &safe, const QString &onward);

  signals:
    void loadedScreen(const QString &name);
    void unloadedScreen(const QString &name);
    void activatedScreen(const QString &name);
    void applicationEnded();

  private:
    void screenActivated(Screen &screen);
    void screenMapped(Screen &screen);
    void runHandler(Screen &screen, const Handler &handler);
    void runActivate();
    void activateFront();
    Raised raisedAboveTheFront(Screen &screen) const;
    void settleFront();
    void activateFrontSoon();
    void activate(Screen &screen);
    void runMessage(QMessageBox &box, QWidget *parent);
    int runDialog(QDialog &dialog, QWidget *parent);
    void giveBack(QWidget *parent);

    QtDesktop m_qtDesktop;
    Desktop *m_desktop = &m_qtDesktop;
    QHash<QString, ScreenDefinition> m_definitions;
    QStringList m_definitionOrder;
    QHash<QString, Screen *> m_screens;
    // Loaded screens that have been shown at least once.
    QSet<const Screen *> m_shown;
    FrontPolicy m_front;
    QElapsedTimer m_clock; // the time the front policy reads
    bool m_activationDue = false;
    QList<QPointer<Screen>> m_dying;
    int m_depth = 0;
    Wording m_wording;
    bool m_ended = false;
};

} // namespace velmo::ui
