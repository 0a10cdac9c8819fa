// The registry: one instance per screen name, Show and Unload, handlers one at a time.

#include "registry.h"

#include "accessibility.h"
#include "savefile.h"
#include "screen.h"
#include "x11.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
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

ScreenRegistry::ScreenRegistry(QObject *parent) : QObject(parent)
{
    m_clock.start();
    // Before the first window, so that a screen reader meets every control as
    // the kind it is.
    installAccessibleFactory();
}

ScreenRegistry::~ScreenRegistry()
{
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
    connect(created, &Screen::activated, this, [this, created] { screenActivated(*created); });
    connect(created, &Screen::mapped, this, [this, created] { screenMapped(*created); });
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
            const QRect work = m_desktop->workArea();
            const QMargins frame = m_desktop->frameMargins();
            s.setScale(fittingScale(s.designClientSize(), work, frame));
            s.setGeometry(placedClient(s.clientSize(), m_desktop->screenArea(), work, frame));
        }
        s.show();
        s.raise();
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
    const bool wasActive = QApplication::activeWindow() == s;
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

void ScreenRegistry::screenActivated(Screen &screen)
{
    const QString name = screen.name();
    if (m_ended || m_screens.value(name) != &screen)
        return;
    switch (m_front.activated(name, raisedAboveTheFront(screen), m_clock.elapsed())) {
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
    const std::optional<bool> raised = x11::isAbove(screen, above);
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
    if (!front || !front->isVisible() || QApplication::activeWindow() == front)
        return;
    activate(*front);
}

void ScreenRegistry::activate(Screen &screen)
{
    m_front.requested(screen.name());
    screen.raise();
    screen.activateWindow();
}

void ScreenRegistry::screenMapped(Screen &screen)
{
    if (m_ended || m_screens.value(screen.name()) != &screen)
        return;
    // A window manager may stack a new window below the focused one, whatever
    // was asked before it was mapped; the order of the Show calls is put back.
    QList<QWidget *> order;
    for (const QString &name : m_front.stackingOrder())
        order << m_screens.value(name);
    if (x11::stackedInOrder(order).value_or(true))
        return;
    for (QWidget *w : std::as_const(order))
        if (w->isVisible())
            w->raise();
}

void ScreenRegistry::showMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, m_wording.programName, text, QMessageBox::Ok, parent);
    runMessage(box, parent);
}

namespace
{

// Qt's file dialog keeps the folders it saw, its history and its layout in
// the user's settings (~/.config/QtProject.conf) and reads them at the next
// run. The program keeps nothing between runs, so the user's settings are
// placed where no file can be made: Qt then finds none and writes none.
void keepNoUserSettings()
{
    static const bool placed = [] {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    Q_UNUSED(placed);
}

// Qt's own dialog rather than the desktop's: it belongs to the screen, is
// modal for the whole program, speaks Japanese through Qt's translations and
// looks and answers the same on every desktop. Like a message, it asks for
// its screen before its window goes.
class SaveDialog : public QFileDialog
{
  public:
    SaveDialog(QWidget *parent, const SaveOffer &offer, const QString &path)
        : QFileDialog(parent, offer.dialogTitle)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setNameFilter(offer.nameFilter);
        setDefaultSuffix(offer.suffix);
        const QFileInfo proposed(path);
        setDirectory(proposed.absolutePath());
        selectFile(proposed.fileName());
    }
    std::function<void()> answering;

  protected:
    void done(int result) override
    {
        if (answering)
            answering();
        QFileDialog::done(result);
    }
};

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

bool ScreenRegistry::showMessage(QWidget *parent, const QString &text, const SaveOffer &offer)
{
    QString message = text;
    QString path = QDir(documentsFolder()).filePath(offer.fileName);
    for (;;) {
        QMessageBox box(QMessageBox::Warning, m_wording.programName, message, QMessageBox::Ok,
                        parent);
        QPushButton *save = box.addButton(offer.button, QMessageBox::ActionRole);
        // Return, Escape and closing the message acknowledge it, as before.
        QAbstractButton *ok = box.button(QMessageBox::Ok);
        box.setDefaultButton(qobject_cast<QPushButton *>(ok));
        box.setEscapeButton(ok);
        runMessage(box, parent);
        if (box.clickedButton() != save)
            return false;

        keepNoUserSettings();
        SaveDialog dialog(parent, offer, path);
        dialog.answering = [this, owner = QPointer<QWidget>(parent)] { giveBack(owner); };
        if (runDialog(dialog, parent) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = dialog.selectedFiles().constFirst();
        const std::optional<QString> problem = saveFile(path, offer.data);
        if (!problem)
            return true;
        message = offer.notSaved + QLatin1Char('\n') + *problem +
                  QStringLiteral("\n保存先：%1").arg(QDir::toNativeSeparators(path));
    }
}

bool ScreenRegistry::ask(QWidget *parent, const QString &text, const QString &safe,
                         const QString &onward)
{
    QMessageBox box(QMessageBox::Question, m_wording.programName, text, QMessageBox::NoButton,
                    parent);
    QPushButton *stay = box.addButton(safe, QMessageBox::RejectRole);
    QPushButton *go = box.addButton(onward, QMessageBox::AcceptRole);
    // Return, Escape and closing the message all take the safe way.
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    runMessage(box, parent);
    return box.clickedButton() == go;
}

void ScreenRegistry::giveBack(QWidget *parent)
{
    Screen *owner = parent ? qobject_cast<Screen *>(parent->window()) : nullptr;
    if (owner && owner->isVisible() && m_screens.value(owner->name()) == owner)
        activate(*owner);
}

void ScreenRegistry::runMessage(QMessageBox &box, QWidget *parent)
{
    // The screen is asked for as the message is answered, before the message's
    // window goes: the window manager then has no window to fall back on.
    const QPointer<QWidget> owner = parent;
    connect(&box, &QMessageBox::buttonClicked, this, [this, owner] { giveBack(owner); });
    runDialog(box, parent);
}

int ScreenRegistry::runDialog(QDialog &dialog, QWidget *parent)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    const QPointer<QWidget> owner = parent;
    int result = 0;
    {
        const DepthGuard guard(m_depth); // nothing else starts while the user reads it
        result = dialog.exec();
    }
    giveBack(owner);
    return result;
}

} // namespace velmo::ui
