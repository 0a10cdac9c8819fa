#include "driver.h"

#include "scripteddesktop.h"
#include "support.h"
#include "x11desktop.h"

#include "scales.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <algorithm>

namespace monkey
{
namespace
{

using velmo::test::qs;

// Action::text() writes these names and Action::parse() compares against them, so a logged key
// reads back as the same key.
const char *keyName(Key key)
{
    switch (key) {
    case Key::Space:
        return "Space";
    case Key::Enter:
        return "Enter";
    case Key::Tab:
        return "Tab";
    case Key::BackTab:
        return "BackTab";
    }
    return "?";
}

// Every button and option of a screen as the user sees them.
QList<QAbstractButton *> buttonsOf(velmo::ui::Screen &screen)
{
    // The cast gives null for a control that is no button, which leaves labels and other plain
    // widgets out.
    QList<QAbstractButton *> out;
    for (QWidget *w : screen.controls())
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << b;
    return out;
}

} // namespace

QString Action::text() const
{
    switch (kind) {
    case Click:
        return QStringLiteral("click %1 %2").arg(qs(screen), qs(control));
    case Press:
        return QStringLiteral("key %1").arg(QLatin1String(keyName(key)));
    case Front:
        return QStringLiteral("front %1").arg(qs(screen));
    case Restart:
        return QStringLiteral("restart");
    }
    return {};
}

// Reads back what joined() writes. A piece with an unknown verb or the wrong number of words is
// skipped, so the result can be shorter than the input. For example, "click frmKIVO1 cmdGo; key
// Tab" gives two actions, while "click frmKIVO1" alone gives none.
std::vector<Action> Action::parse(const QString &sequence)
{
    std::vector<Action> out;
    for (const QString &part : sequence.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() removes the blank that joined() puts after each semicolon; without it the
        // first word of every later piece would be empty.
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        Action a;
        if (words.value(0) == QLatin1String("click") && words.size() == 3) {
            a.kind = Click;
            a.screen = words[1].toStdString();
            a.control = words[2].toStdString();
        } else if (words.value(0) == QLatin1String("key") && words.size() == 2) {
            a.kind = Press;
            // A word that matches none of the four names leaves the key at Action's default,
            // Space.
            for (Key k : {Key::Space, Key::Enter, Key::Tab, Key::BackTab})
                if (words[1] == QLatin1String(keyName(k)))
                    a.key = k;
        } else if (words.value(0) == QLatin1String("front") && words.size() == 2) {
            a.kind = Front;
            a.screen = words[1].toStdString();
        } else if (words.value(0) == QLatin1String("restart")) {
            a.kind = Restart;
        } else {
            continue;
        }
        out.push_back(a);
    }
    return out;
}

QString joined(const std::vector<Action> &actions)
{
    QStringList parts;
    for (const Action &a : actions)
        parts << a.text();
    return parts.join(QStringLiteral("; "));
}

Driver::Driver() : m_watch(std::make_unique<QTimer>()), m_x11(Hands::open())
{
    // A failed print opens an application-modal message; the user reads it and
    // meanwhile clicks at the other windows.
    m_watch->setInterval(1);
    QObject::connect(m_watch.get(), &QTimer::timeout, [this] { onMessageBox(); });
    if (m_x11) {
        // Which widget each real click and key reached, to tell a lost one.
        struct Watch : QObject {
            QStringList &log;
            explicit Watch(QStringList &l) : log(l) {}
            bool eventFilter(QObject *o, QEvent *e) override
            {
                const auto t = e->type();
                const bool press = t == QEvent::MouseButtonPress || t == QEvent::KeyPress ||
                                   t == QEvent::MouseButtonRelease ||
                                   t == QEvent::MouseButtonDblClick;
                if (press && e->spontaneous()) {
                    QString where;
                    if (o->isWidgetType()) {
                        auto *w = static_cast<QWidget *>(o);
                        where = w->window()->objectName() + QLatin1Char('.') + w->objectName();
                    } else if (auto *w = qobject_cast<QWindow *>(o)) {
                        where = QStringLiteral("window ") + w->objectName() + w->title();
                    } else {
                        return false;
                    }
                    log << QStringLiteral("%1 at %2").arg(int(t)).arg(where);
                    if (log.size() > 12)
                        log.removeFirst();
                }
                return false;
            }
        };
        m_inputWatch = std::make_unique<Watch>(m_inputLog);
        qApp->installEventFilter(m_inputWatch.get());
    }
}

Driver::~Driver()
{
    // The screens must go while m_x11 still exists, because comeToRest() then uses it to wait
    // until the desktop has followed.
    m_registry.reset();
    comeToRest();
}

// Waits until neither the program nor the desktop has anything left to do, so that compare()
// doesn't look at a state halfway through a change. It also runs without a registry, as in start()
// and the destructor; the stacking order is then taken as empty.
void Driver::comeToRest()
{
    if (!m_x11) {
        velmo::test::settle();
        return;
    }
    // On X11 the window manager and the program answer each other: settled
    // once a round trip through the window manager changes nothing more and
    // the desktop shows what a user waits for. A window manager may finish a
    // map or a focus change after it has answered the round trip (mutter
    // does it before its next redraw), so an unchanged round alone is not rest.
    auto state = [this] {
        return std::make_tuple(QApplication::activeWindow(), QApplication::focusWidget(),
                               m_x11->activeWindow(), m_x11->inputFocus(),
                               m_registry ? m_registry->stackingOrder() : QStringList());
    };
    // At least two rounds are needed, since round 0 cannot return. After 40 rounds it gives up
    // silently, and a desktop that is still wrong shows up as a difference in compare().
    for (int round = 0; round < 40; ++round) {
        const auto before = state();
        const bool answered = m_x11->syncWithWindowManager();
        velmo::test::settle();
        if (answered && state() == before && round > 0 && desktopCaughtUp())
            return;
    }
}

bool Driver::desktopCaughtUp()
{
    // Every window the program shows is mapped and drawn, and every one it
    // hid is gone from the screen.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // A widget that never got a native window has nothing on the desktop to check, and
        // windowHandle() is needed below for isExposed().
        if (!w->testAttribute(Qt::WA_WState_Created) || !w->windowHandle())
            continue;
        const bool shown = w->isVisible();
        if (m_x11->viewable(*w) != shown || (shown && !w->windowHandle()->isExposed()))
            return false;
    }
    // The window that has the keyboard is the one the window manager names
    // active, and the one Qt takes for active.
    const xcb_window_t focus = m_x11->inputFocus();
    // The created test has to come before winId(), which would otherwise make a native window for
    // a widget that has none. When the keyboard belongs to no window of the program, there is
    // nothing to contradict and the result is true.
    for (QWidget *w : windows)
        if (w->testAttribute(Qt::WA_WState_Created) && xcb_window_t(w->winId()) == focus)
            return m_x11->activeWindow() == focus && QApplication::activeWindow() == w;
    return true;
}

// The length is read from the environment once per process, in milliseconds. A variable that is
// set but isn't a number gives 0.
void Driver::pauseLikeAUser()
{
    // A person's next click or key comes a good while after the screen
    // changed; the window manager may still be tidying up just before (metacity
    // swallows a click in the first milliseconds after it focused a window).
    static const int pause = qEnvironmentVariableIsSet("VELMO_MONKEY_PAUSE_MS")
                                 ? qEnvironmentVariableIntValue("VELMO_MONKEY_PAUSE_MS")
                                 : 50;
    QTest::qWait(pause);
}

QString Driver::windowName(unsigned long window) const
{
    if (!window)
        return QStringLiteral("none");
    if (m_registry)
        for (const QString &name : m_registry->loadedScreens())
            if (m_registry->loaded(name)->winId() == window)
                return name;
    return QStringLiteral("0x%1 (not a screen)").arg(window, 0, 16);
}

void Driver::start()
{
    m_registry.reset();
    comeToRest();
    m_messages.clear();
    m_questions.clear();
    m_interruptionFaults.clear();
    mjBunseki::resetTotals();
    m_registry.reset();
    m_desktop = makeDesktop();
    m_registry = std::make_unique<velmo::ui::ScreenRegistry>(*m_desktop);
    velmo::screens::defineAll(*m_registry);
    m_registry->show(QStringLiteral("frmBunseki"));
    comeToRest();
    model.expectedMessages = 0;
    model.expectedQuestions = 0;
    model.start();
}

std::unique_ptr<velmo::ui::Desktop> Driver::makeDesktop()
{
    // On X11 the real desktop with its message boxes, answered by keys and
    // clicks once they have the keyboard (onMessageBox); offscreen the prompts
    // are answered at once, as the model expects, with the user's clicks at
    // every other window meanwhile.
    if (m_x11)
        return std::make_unique<velmo::ui::X11Desktop>();
    auto scripted = std::make_unique<velmo::test::ScriptedDesktop>();
    using Reply = velmo::test::ScriptedDesktop::Reply;
    scripted->answerer = [this](const velmo::test::ScriptedDesktop::Prompt &prompt) {
        (prompt.question ? m_questions : m_messages) << prompt.text;
        ++(prompt.question ? questions : messages);
        disturbDuringMessage();
        return prompt.question && model.nextQuestionScoresAnyway() ? Reply::Onward
                                                                   : Reply::Acknowledge;
    };
    return scripted;
}

void Driver::onMessageBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
        return;
    // The question about open items, answered as the model expects.
    QAbstractButton *anyway = nullptr;
    for (QAbstractButton *b : box->buttons())
        if (b->text() == QStringLiteral("このまま採点する"))
            anyway = b;
    const bool scoreAnyway = anyway && model.nextQuestionScoresAnyway();
    QStringList &told = anyway ? m_questions : m_messages;
    // As a user: read it once it has the keyboard, click at the other windows,
    // then press Return, which must reach it.
    if (box != m_box) {
        m_box = box;
        m_returnSent = false;
        m_boxClock.start();
        told << box->text();
        ++(anyway ? questions : messages);
    }
    if (!m_returnSent) {
        if (QApplication::activeWindow() == box && m_x11->activeWindow() == box->winId()) {
            disturbDuringMessage();
            if (scoreAnyway)
                m_x11->click(anyway->mapToGlobal(anyway->rect().center()));
            else
                m_x11->key(0xff0d); // Return: the default, back to the test
            m_returnSent = true;
            m_boxClock.restart();
        } else if (m_boxClock.elapsed() > 3000) {
            m_interruptionFaults << QStringLiteral("the message never had the keyboard; active: %1")
                                        .arg(windowName(m_x11->activeWindow()));
            box->accept();
        }
    } else if (m_boxClock.elapsed() > 3000) {
        m_interruptionFaults << QStringLiteral("Return did not close the message");
        box->accept();
    }
}

void Driver::disturbDuringMessage()
{
    // Nothing may start or change while the message is open: click and press at
    // every other window, through the window system and straight at the buttons.
    // Offscreen the message is the scripted desktop's, which no window system
    // makes modal: the buttons themselves are pressed, which the registry must
    // turn away (the real message's modality is the real desktop's test).
    const QStringList loaded = m_registry->loadedScreens();
    const QStringList stack = m_registry->stackingOrder();
    auto snapshot = [&] {
        std::map<std::string, std::array<int, 7>> out;
        for (const QString &name : m_registry->loadedScreens()) {
            velmo::ui::Screen *s = m_registry->loaded(name);
            std::array<int, 7> a{};
            for (int k = 1; k <= 7; ++k)
                for (int i = 1; i <= 5; ++i)
                    if (auto *o = s->option(qPrintable(QStringLiteral("optToi0%1").arg(k)), i);
                        o && o->isChecked())
                        a[k - 1] = i;
            out[name.toStdString()] = a;
        }
        return out;
    };
    const auto answers = snapshot();
    for (const QString &name : loaded) {
        velmo::ui::Screen *s = m_registry->loaded(name);
        const auto buttons = buttonsOf(*s);
        if (buttons.isEmpty())
            continue;
        QAbstractButton *b = buttons[m_disturb.below(int(buttons.size()))];
        if (QWindow *w = s->windowHandle(); w && m_x11) {
            QTest::mouseClick(w, Qt::LeftButton, {}, b->mapTo(s, b->rect().center()));
            QTest::keyClick(w, Qt::Key_Space);
            QTest::keyClick(w, Qt::Key_Return);
        }
        // Straight at a command button, past the window system's modality.
        for (QAbstractButton *c : buttons)
            if (!qobject_cast<velmo::ui::OptionButton *>(c) && c->isVisible()) {
                c->click();
                break;
            }
        ++interruptions;
    }
    if (m_registry->loadedScreens() != loaded || m_registry->stackingOrder() != stack ||
        snapshot() != answers)
        m_interruptionFaults << QStringLiteral(
            "a click while the message was open changed the screens");
    if (!m_registry->handlerRunning())
        m_interruptionFaults << QStringLiteral("no handler was running while the message was open");
}

bool Driver::apply(const Action &action)
{
    using velmo::ui::Screen;
    switch (action.kind) {
    case Action::Restart:
        start();
        break;
    case Action::Click: {
        if (model.ended || model.front() != action.screen)
            return false;
        Screen *s = m_registry->loaded(qs(action.screen));
        QAbstractButton *b = s ? s->button(qs(action.control)) : nullptr;
        if (!b || !b->isVisible())
            return false;
        if (m_x11) {
            // The message watch stays on: a message may open after the action
            // has settled.
            m_watch->start();
            // A user clicks once the window shows and is drawn.
            QWidget *window = b->window();
            if (!QTest::qWaitFor(
                    [&] { return window->windowHandle()->isExposed() && m_x11->viewable(*window); },
                    5000))
                m_interruptionFaults << window->objectName() + QStringLiteral(" never showed");
            pauseLikeAUser();
            m_x11->click(*b);
            comeToRest();
        } else {
            QTest::mouseClick(b, Qt::LeftButton);
        }
        if (!model.click(action.screen, action.control))
            return false;
        break;
    }
    case Action::Press: {
        if (model.ended || model.stack.empty())
            return false;
        if (m_x11) {
            const int keysym = action.key == Key::Space   ? 0x20
                               : action.key == Key::Enter ? 0xff0d
                                                          : 0xff09; // Tab
            pauseLikeAUser();
            m_watch->start();
            m_x11->key(keysym, action.key == Key::BackTab);
            comeToRest(); // the watch stays on, as for a click
            model.key(action.key);
            break;
        }
        QWidget *frontWindow = m_registry->loaded(qs(model.front()));
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != frontWindow)
            target = frontWindow;
        if (!target)
            return false;
        const Qt::Key key = action.key == Key::Space   ? Qt::Key_Space
                            : action.key == Key::Enter ? Qt::Key_Return
                                                       : Qt::Key_Tab;
        const Qt::KeyboardModifiers mods =
            action.key == Key::BackTab ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(target, key, mods);
        model.key(action.key);
        break;
    }
    case Action::Front: {
        if (model.ended || !model.isLoaded(action.screen) || model.front() == action.screen)
            return false;
        Screen *s = m_registry->loaded(qs(action.screen));
        if (!s)
            return false;
        if (m_x11) {
            // A user picks a covered screen through the pager a while after
            // the screens last changed, not in the instant the window manager
            // is still echoing the program's own raises.
            // Only a pause: it ends by itself well within qWaitFor's limit.
            (void)QTest::qWaitFor(
                [this] { return !m_sinceHandler.isValid() || m_sinceHandler.elapsed() >= 600; });
            pauseLikeAUser();
            m_x11->requestActivation(*s);
        } else {
            static_cast<velmo::test::ScriptedDesktop &>(*m_desktop).pick(*s);
        }
        model.bringToFront(action.screen);
        break;
    }
    }
    // No window manager here: the program itself must make the top screen active.
    comeToRest();
    if (action.kind != Action::Front)
        m_sinceHandler.start();
    ++actionsApplied;
    return true;
}

QString Driver::compare()
{
    using velmo::ui::Screen;
    if (!m_interruptionFaults.isEmpty())
        return m_interruptionFaults.first();
    if (m_registry->handlerRunning())
        return QStringLiteral("a handler is still running");
    if (m_registry->ended() != model.ended)
        return QStringLiteral("ended: app %1, model %2").arg(m_registry->ended()).arg(model.ended);

    QStringList expectLoaded;
    for (const auto &[name, state] : model.screens)
        expectLoaded << qs(name);
    expectLoaded.sort();
    if (m_registry->loadedScreens() != expectLoaded)
        return QStringLiteral("loaded: app [%1], model [%2]")
            .arg(m_registry->loadedScreens().join(' '), expectLoaded.join(' '));
    QStringList expectStack;
    for (const std::string &name : model.stack)
        expectStack << qs(name);
    if (m_registry->stackingOrder() != expectStack)
        return QStringLiteral("stacking order: app [%1], model [%2]")
            .arg(m_registry->stackingOrder().join(' '), expectStack.join(' '));

    for (int k = 0; k < 7; ++k) {
        const int app = mjBunseki::total(velmo::scaleAt(k + 1));
        if (app != model.totals[k])
            return QStringLiteral("total %1: app %2, model %3")
                .arg(k + 1)
                .arg(app)
                .arg(model.totals[k]);
    }

    if (m_questions.size() != model.expectedQuestions)
        return QStringLiteral("questions about open items: app %1, model %2")
            .arg(m_questions.size())
            .arg(model.expectedQuestions);
    for (const QString &q : std::as_const(m_questions))
        if (!q.startsWith(QStringLiteral("まだ答えていない質問が")))
            return QStringLiteral("a question that names no open item: ") + q;
    if (m_messages.size() != model.expectedMessages)
        return QStringLiteral("messages: app %1, model %2")
            .arg(m_messages.size())
            .arg(model.expectedMessages);
    for (const QString &m : std::as_const(m_messages))
        if (!m.startsWith(QStringLiteral("印刷できませんでした。")) ||
            !m.contains(QStringLiteral("印刷サーバーに接続できません")))
            return QStringLiteral("message without its cause: ") + m;

    for (auto &[name, state] : model.screens) {
        Screen *s = m_registry->loaded(qs(name));
        // Every button of a loaded screen is visible, a print having given them back.
        for (const std::string &c : Model::focusable(name)) {
            QAbstractButton *b = s->button(qs(c));
            if (!b)
                return QStringLiteral("%1 has no control %2").arg(qs(name), qs(c));
            if (b->isHidden())
                return QStringLiteral("%1.%2 is hidden").arg(qs(name), qs(c));
        }
        if (name.rfind("frmKIVO", 0) == 0) {
            static const auto names = [] {
                std::array<std::array<QString, 5>, 7> out;
                for (int k = 1; k <= 7; ++k)
                    for (int i = 1; i <= 5; ++i)
                        out[k - 1][i - 1] = qs(Model::optionName(k, i));
                return out;
            }();
            for (int k = 1; k <= 7; ++k)
                for (int i = 1; i <= 5; ++i) {
                    const bool chosen = s->button(names[k - 1][i - 1])->isChecked();
                    if (chosen != (state.answers[k - 1] == i))
                        return QStringLiteral("%1 item %2 option %3: app %4, model answer %5")
                            .arg(qs(name))
                            .arg(k)
                            .arg(i)
                            .arg(chosen)
                            .arg(state.answers[k - 1]);
                }
        }
        if (name == "frmSaiten") {
            for (int k = 0; k < 7; ++k) {
                const QString label =
                    QString::fromUtf8(velmo::scaleInfo(velmo::scaleAt(k + 1)).scoreLabel.c_str());
                const QString caption = s->label(label)->caption();
                if (caption != qs(state.scoreLabels[k]))
                    return QStringLiteral("%1 reads %2, model %3")
                        .arg(label, caption, qs(state.scoreLabels[k]));
            }
            const auto &lines = s->canvasLines();
            if (lines.size() != qsizetype(state.canvas.size()))
                return QStringLiteral("profile canvas: app %1 strokes, model %2")
                    .arg(lines.size())
                    .arg(state.canvas.size());
            const qreal px = velmo::ui::logicalDpi() / 1440.0;
            for (const auto &[x1, y1, x2, y2] : state.canvas) {
                const QLineF want(x1 * px, y1 * px, x2 * px, y2 * px);
                const bool found = std::any_of(lines.begin(), lines.end(), [&](const auto &l) {
                    return (l.line.p1() - want.p1()).manhattanLength() < 1e-6 &&
                           (l.line.p2() - want.p2()).manhattanLength() < 1e-6 &&
                           l.color == QColor(255, 0, 8);
                });
                if (!found)
                    return QStringLiteral("profile canvas lacks the stroke %1,%2-%3,%4")
                        .arg(x1)
                        .arg(y1)
                        .arg(x2)
                        .arg(y2);
            }
        }
    }

    if (model.ended || model.stack.empty())
        return {};
    if (m_x11) {
        // What the user sees: the window manager's stacking of our screens.
        std::vector<xcb_window_t> windows;
        for (const QString &name : m_registry->loadedScreens())
            windows.push_back(xcb_window_t(m_registry->loaded(name)->winId()));
        QStringList onScreen;
        for (xcb_window_t w : m_x11->stacking(windows))
            onScreen << windowName(w);
        if (onScreen != expectStack)
            return QStringLiteral("stacking on the desktop: [%1], model [%2]")
                .arg(onScreen.join(' '), expectStack.join(' '));
    }
    Screen *front = m_registry->loaded(qs(model.front()));
    ++activeChecks;
    if (m_x11 && m_x11->activeWindow() != front->winId())
        return QStringLiteral("the window manager's active window: %1, front %2")
            .arg(windowName(m_x11->activeWindow()), qs(model.front()));
    if (QApplication::activeWindow() != front)
        return QStringLiteral("active window: %1, front %2")
            .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                              : QStringLiteral("none"),
                 qs(model.front()));
    QWidget *focus = QApplication::focusWidget();
    const QString appFocus =
        focus && focus != front && focus->window() == front ? focus->objectName() : QString();
    const ScreenState &state = model.screens[model.front()];
    if (appFocus != qs(state.focus))
        return QStringLiteral("focus on %1: app %2, model %3")
            .arg(qs(model.front()), appFocus, qs(state.focus));
    return {};
}

// Reads the model alone, never the application, so the same seed and the same model states give
// the same actions.
Action Driver::choose(Random &random)
{
    Action a;
    if (model.ended) {
        a.kind = Action::Restart;
        return a;
    }
    const std::string front = model.front();
    // Of 1000 rolls, 0 to 49 give a key and 50 to 74 bring a covered screen forward if there is
    // one; the rest click on the front screen.
    const int roll = random.below(1000);
    if (roll < 50) {
        a.kind = Action::Press;
        const Key keys[] = {Key::Tab, Key::BackTab, Key::Space, Key::Enter};
        a.key = keys[random.below(4)];
        return a;
    }
    if (roll < 75 && model.stack.size() > 1) {
        a.kind = Action::Front;
        // The last entry of the stack is the front screen, so it is left out of the draw.
        a.screen = model.stack[random.below(int(model.stack.size()) - 1)];
        return a;
    }
    a.kind = Action::Click;
    a.screen = front;
    const int r = random.below(1000);
    if (front == "frmBunseki") {
        if (r < 3)
            a.control = "Command1";
        else if (r < 550)
            a.control = "cmdVelmo";
        else
            a.control = Model::focusable(front)[random.below(7)];
        // Tests the control and not the roll, because the random pick among the focusable controls
        // may give cmdVelmo too. Each test that is begun gets a fresh style for every scale.
        if (a.control == "cmdVelmo")
            for (int &s : m_style) {
                const int x = random.below(100);
                // 8 in 100 scales stay open, 30 are low, 32 middle and 30 high.
                s = x < 8 ? 0 : x < 38 ? 1 : x < 70 ? 2 : 3;
            }
        return a;
    }
    if (front.rfind("frmKIVO", 0) == 0) {
        // The page number is the character after the seven of "frmKIVO", so frmKIVO1 gives 1.
        const int page = front[7] - '0';
        const auto &answers = model.screens[front].answers;
        std::vector<int> open;
        // Items whose scale has style 0 are not listed. They are usually still unanswered when the
        // test ends, which brings up the question about open items.
        for (int k = 1; k <= 7; ++k)
            if (answers[k - 1] == 0 && m_style[k - 1] != 0)
                open.push_back(k);
        // With items left to answer, r below 880 answers one and 880 to 969 goes on. With none
        // left, r below 80 changes some answer and 80 to 909 goes on. What remains goes back, or
        // to the main menu; page 1 has no way back, so there it is always the menu.
        const int answerShare = open.empty() ? 80 : 880;
        if (r < answerShare) {
            const int item =
                open.empty() ? 1 + random.below(7) : open[random.below(int(open.size()))];
            int option = 1 + random.below(5);
            // Aim the answer at the item's scale style: score 1 for low, 5 for high.
            const int style = m_style[item - 1];
            if ((style == 1 || style == 3) && random.below(10) < 8) {
                const int wanted = style == 1 ? 1 : 5;
                // Whether option 1 scores low or high depends on the item, so the model is asked.
                // For style 3 the wanted score is 5: if option 1 scores 5 it is taken, otherwise
                // option 5. Two in ten answers stay random.
                option = Model::score(page, item, 1) == wanted ? 1 : 5;
            }
            a.control = Model::optionName(item, option);
        } else if (r < answerShare + (open.empty() ? 830 : 90)) {
            a.control = "cmdGo";
        } else if (r < 995 && page > 1) {
            a.control = "cmdBak";
        } else {
            a.control = "cmdMain";
        }
        return a;
    }
    // Printing renders a whole page: a few per test are enough.
    const bool print = r < 8;
    if (front == "frmSaiten")
        a.control = print ? "cmdPrint" : "cmdHoukoku";
    else if (Model::focusable(front).back() == "cmdKakunin")
        a.control = print ? "cmdPrint" : "cmdKakunin";
    else
        a.control = print ? "cmdPrint" : "cmdGoBak";
    return a;
}

// Actions that cannot be applied are skipped without a comparison, but the returned index still
// counts them. It can therefore be used directly to cut the list that was passed in.
int Driver::replay(const std::vector<Action> &actions, QString *divergence)
{
    start();
    QString d = compare();
    if (!d.isEmpty()) {
        // Not a reproduction: the start itself went wrong.
        if (divergence)
            *divergence = QStringLiteral("before the first action: ") + d;
        return -1;
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        if (!apply(actions[i]))
            continue;
        d = compare();
        if (!d.isEmpty()) {
            if (divergence)
                *divergence = d;
            return int(i);
        }
    }
    return -1;
}

// A shorter list is kept only if its own replay diverged, so the result is the last list seen to
// fail. Any divergence counts, even one that differs from the first. The driver is left in the
// state of the last replay.
std::vector<Action> Driver::minimise(std::vector<Action> failing)
{
    // Delta debugging: drop ever smaller chunks while the run still diverges.
    // Replays on a real desktop take seconds each: fewer of them there.
    int budget = m_x11 ? 60 : 400;
    size_t chunks = 2;
    while (failing.size() >= 2 && budget > 0) {
        // Rounded up, so the chunks cover the whole list. Ten actions in 4 chunks give size 3, and
        // the last chunk holds a single action.
        const size_t size = (failing.size() + chunks - 1) / chunks;
        bool reduced = false;
        for (size_t at = 0; at < failing.size() && budget > 0; at += size) {
            std::vector<Action> candidate(failing.begin(), failing.begin() + at);
            candidate.insert(candidate.end(), failing.begin() + std::min(failing.size(), at + size),
                             failing.end());
            --budget;
            const int fails = replay(candidate);
            if (fails >= 0) {
                // Nothing after the diverging action is needed. If it has index 2, three actions
                // remain.
                candidate.resize(size_t(fails) + 1);
                failing = candidate;
                chunks = std::max<size_t>(chunks - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            // Every single action has been left out once without keeping the failure, so no
            // further cut of this kind can succeed.
            if (size == 1)
                break;
            // Halves the chunks, roughly. Ten actions without any success go through sizes 5, 3, 2
            // and 1; the cap at the list's length keeps the size from falling below 1.
            chunks = std::min(failing.size(), chunks * 2);
        }
    }
    return failing;
}

} // namespace monkey
