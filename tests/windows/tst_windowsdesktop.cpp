// The Windows desktop on the real windows platform (under Wine in the suite):
// placement, the keyboard on the front screen after every Show, Unload,
// message and print, the task bar, no close box and Alt+F4 ignored, the
// stacking order from the Win32 z-order, and a logoff never held up.

#include "../framework/fixture.h"
#include "dialogs.h"
#include "support.h"
#include "windowsdesktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#include <windows.h>

using namespace velmo::ui;

namespace
{

HWND hwndOf(const QWidget *w)
{
    return reinterpret_cast<HWND>(w->winId());
}

// Windows' own rule for a button in the task bar (and an entry in Alt+Tab).
bool inTaskbar(HWND hwnd)
{
    const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    if (!IsWindowVisible(hwnd) || (ex & WS_EX_TOOLWINDOW))
        return false;
    return (ex & WS_EX_APPWINDOW) || !GetWindow(hwnd, GW_OWNER);
}

// The window has the keyboard: Windows' foreground window, its focus inside
// it, and Qt's active window agree.
bool hasKeyboard(QWidget *w)
{
    const HWND hwnd = hwndOf(w);
    const HWND focus = GetFocus();
    return GetForegroundWindow() == hwnd && (focus == hwnd || IsChild(hwnd, focus)) &&
           QApplication::activeWindow() == w;
}

void press(WORD key, bool withAlt)
{
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(in);
    };
    if (withAlt)
        add(VK_MENU, false);
    add(key, false);
    add(key, true);
    if (withAlt)
        add(VK_MENU, true);
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

} // namespace

class TestWindowsDesktop : public velmo::test::TestCase
{
    Q_OBJECT
    std::unique_ptr<WindowsDesktop> desktop;
    std::unique_ptr<ScreenRegistry> registry;
    fixture::Log log;

    Screen *shown(const char *name)
    {
        registry->show(QString::fromLatin1(name));
        Screen *s = registry->loaded(QString::fromLatin1(name));
        return s && QTest::qWaitForWindowExposed(s) ? s : nullptr;
    }

  private:
    void initEach() override
    {
        log = {};
        desktop = std::make_unique<WindowsDesktop>();
        registry = std::make_unique<ScreenRegistry>(*desktop);
        fixture::define(*registry, log);
    }

    void cleanupEach() override
    {
        registry.reset();
        velmo::test::settle();
        desktop.reset();
    }

  private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
        installFonts();
    }

    // What the manifest asks of Windows, as Windows grants it, and the style a
    // Windows program is drawn in.
    void aWindowsProgramAsTheManifestAsks()
    {
        QCOMPARE(GetACP(), UINT(CP_UTF8));
        const DPI_AWARENESS_CONTEXT dpi = GetThreadDpiAwarenessContext();
        // Wine 8 knows per-monitor awareness (2) but no separate v2 context.
        QVERIFY(AreDpiAwarenessContextsEqual(dpi, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
                GetAwarenessFromDpiAwarenessContext(dpi) == DPI_AWARENESS_PER_MONITOR_AWARE);
        QCOMPARE(QApplication::style()->name(), QStringLiteral("windowsvista"));
    }

    void clientAreaIsTheDesignSizeCentred()
    {
        Screen *menu = shown("frmMenu");
        QVERIFY(menu);
        RECT client{};
        QVERIFY(GetClientRect(hwndOf(menu), &client));
        QCOMPARE(QSize(client.right, client.bottom), QSize(651, 573));
        POINT origin{0, 0};
        ClientToScreen(hwndOf(menu), &origin);
        const QRect onScreen(QPoint(origin.x, origin.y), QSize(651, 573));
        const QPoint offset =
            onScreen.center() - QGuiApplication::primaryScreen()->geometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    void onlyTheTaskbarScreenIsInTheTaskbar()
    {
        Screen *menu = shown("frmMenu");
        Screen *page = shown("frmPage");
        QVERIFY(menu && page);
        QVERIFY(inTaskbar(hwndOf(menu)));
        QVERIFY(!inTaskbar(hwndOf(page)));
        // Kept through an unload and a fresh window.
        registry->unload("frmPage");
        page = shown("frmPage");
        QVERIFY(page);
        QVERIFY(!inTaskbar(hwndOf(page)));
        QVERIFY(inTaskbar(hwndOf(menu)));
    }

    void noCloseBoxAndClosesAreIgnored()
    {
        Screen *page = shown("frmPage");
        QVERIFY(page);
        QTRY_VERIFY(hasKeyboard(page));
        // No system menu: no close box, and no menu that offers to close.
        QVERIFY(!(GetWindowLongPtrW(hwndOf(page), GWL_STYLE) & WS_SYSMENU));
        // Alt+F4 as the user types it, and the requests a task bar or another
        // program sends.
        press(VK_F4, true);
        PostMessageW(hwndOf(page), WM_SYSCOMMAND, SC_CLOSE, 0);
        PostMessageW(hwndOf(page), WM_CLOSE, 0, 0);
        // A fixed wait: the window must still be there after it, not become so.
        QTest::qWait(500);
        QVERIFY(page->isVisible());
        QVERIFY(IsWindowVisible(hwndOf(page)));
        QCOMPARE(registry->loaded("frmPage"), page);
    }

    void theFrontScreenHasTheKeyboard()
    {
        Screen *menu = shown("frmMenu");
        QVERIFY(menu);
        QTRY_VERIFY(hasKeyboard(menu));

        // Show.
        menu->button("cmdNext")->click();
        Screen *page = registry->loaded("frmPage");
        QVERIFY(page);
        QTRY_VERIFY(hasKeyboard(page));

        // A message over the page: the keyboard is back on it as it is answered.
        {
            const velmo::test::MessageCatcher catcher;
            registry->tell(page, QStringLiteral("お知らせ"));
            QCOMPARE(catcher.last(), QStringLiteral("お知らせ"));
        }
        QTRY_VERIFY(hasKeyboard(page));

        // A print with no printer: the message, the offer declined, and the
        // page in front with the focus on 印刷 again.
        page->button("cmdPrint")->setFocus();
        {
            const velmo::test::MessageCatcher catcher;
            page->button("cmdPrint")->click();
            QVERIFY2(catcher.last().startsWith(QStringLiteral("印刷できませんでした。")),
                     qPrintable(catcher.last()));
        }
        QTRY_VERIFY(hasKeyboard(page));
        QCOMPARE(QApplication::focusWidget(), page->button("cmdPrint"));

        // Unload: the page goes, the menu it covered has the keyboard.
        page->button("cmdSelf")->click();
        QTRY_VERIFY(hasKeyboard(menu));
        QVERIFY(!registry->isLoaded("frmPage"));
    }

    void stackingComesFromTheZOrder()
    {
        Screen *menu = shown("frmMenu");
        Screen *page = shown("frmPage");
        QVERIFY(menu && page);
        QTRY_VERIFY(desktop->isAbove(*page, {menu}).value_or(false));
        QCOMPARE(desktop->isAbove(*menu, {page}), std::optional<bool>(false));

        // Another hand puts the menu on top; the desktop sees it and restacks.
        SetWindowPos(hwndOf(menu), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        QTRY_COMPARE(desktop->isAbove(*page, {menu}), std::optional<bool>(false));
        desktop->restack({menu, page});
        QTRY_VERIFY(desktop->isAbove(*page, {menu}).value_or(false));

        // A window that is not on the screen is above nothing.
        page->hide();
        QCOMPARE(desktop->isAbove(*page, {menu}), std::optional<bool>(false));
        QCOMPARE(desktop->isAbove(*menu, {page}), std::optional<bool>(false));
    }

    // A shutdown or logoff: Windows asks every top-level window, and one that
    // says no holds it up. Never, not even over an open message; then the
    // end of the session is Qt's quit, which the start-up turns into the end
    // of the program.
    void theSessionEndIsNeverHeldUpAndEndsTheProgram()
    {
        Screen *page = shown("frmPage");
        QVERIFY(page);
        QCOMPARE(SendMessageW(hwndOf(page), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF),
                 LRESULT(TRUE));
        LRESULT overMessage = FALSE;
        {
            const velmo::test::DialogAnswerer answerer([&](QDialog &box) {
                overMessage = SendMessageW(hwndOf(&box), WM_QUERYENDSESSION, 0, 0);
                box.accept();
            });
            registry->tell(page, QStringLiteral("お知らせ"));
        }
        QCOMPARE(overMessage, LRESULT(TRUE));

        // As the start-up takes it (app/startup.cpp): the screens refuse the
        // closes that Qt's own handling of the quit would ask for first.
        class QuitSeen : public QObject
        {
          public:
            bool seen = false;

          protected:
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (watched != qApp || event->type() != QEvent::Quit)
                    return false;
                seen = true;
                QCoreApplication::exit(0);
                return true;
            }
        } quit;
        qApp->installEventFilter(&quit);
        QTimer::singleShot(0, page, [&] {
            SendMessageW(hwndOf(page), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            SendMessageW(hwndOf(page), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        });
        // Should the quit not come, the loop still ends, and the test fails.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        qApp->removeEventFilter(&quit);
        QVERIFY(quit.seen);
    }
};

QTEST_MAIN(TestWindowsDesktop)
#include "tst_windowsdesktop.moc"
