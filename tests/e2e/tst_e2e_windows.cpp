#include "../framework/fixture.h"
#include "e2e.h"
#include "support.h"
#include "x11.h"
#include "x11desktop.h"

#include <xcb/xcb.h>

#include <vector>

using namespace velmo::ui;
using namespace velmo::test::x11;

namespace
{

bool hasState(QWidget *w, const char *state)
{
    const auto states = windowProperty(xcb_window_t(w->winId()), "_NET_WM_STATE", XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), atom(state)) != states.end();
}

// A request to the window manager, as a pager or a task bar sends it.
void askWindowManager(QWidget *w, const char *message, uint32_t d0, uint32_t d1 = 0)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(w->winId());
    event.type = atom(message);
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    xcb_send_event(connection(), 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection());
}

// Client area on the root window, as the X server has it.
QRect clientOnRoot(QWidget *w)
{
    const auto id = xcb_window_t(w->winId());
    auto *geometry =
        xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), id), nullptr);
    auto *origin = xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), id, rootWindow(), 0, 0), nullptr);
    QRect r;
    if (geometry && origin)
        r = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    free(geometry);
    free(origin);
    return r;
}

} // namespace

// What only a real window manager shows.
class TestE2EWindows : public velmo::test::TestCase
{
    Q_OBJECT
    X11Desktop desktop;
    std::unique_ptr<ScreenRegistry> registry;
    fixture::Log log;

    // The desktop at rest with `front` active: a round trip through the window
    // manager brought no activation, and the window manager, its stacking and
    // Qt all have `front` on top.
    bool atRestWith(QWidget *front)
    {
        const auto counted = log.activations;
        const auto id = xcb_window_t(front->winId());
        return syncWithWindowManager() && log.activations == counted && activeWindow() == id &&
               stacking().endsWith(id) && QApplication::activeWindow() == front;
    }

  private:
    void initEach() override
    {
        log = {};
        registry = std::make_unique<ScreenRegistry>(desktop);
        fixture::define(*registry, log);
    }

    void cleanupEach() override
    {
        const QList<xcb_window_t> windows = ownWindows();
        registry.reset();
        // The next test starts on a desktop that holds none of these windows.
        QTRY_VERIFY(letGo(windows));
    }

  private slots:
    void initTestCase()
    {
        E2E_REQUIRE_SERVICES();
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(connection());
        installFonts();
    }

    void clientAreaIsTheDesignSizeCentred()
    {
        registry->show("frmMenu");
        Screen *menu = registry->loaded("frmMenu");
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        QTRY_COMPARE(clientOnRoot(menu).size(), QSize(651, 573));
        const QPoint offset = clientOnRoot(menu).center() - desktop.center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    void noCloseButtonAndCloseRequestsAreIgnored()
    {
        registry->show("frmPage");
        Screen *page = registry->loaded("frmPage");
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // Motif hints: functions (flag 1) without close (32); decorations (flag 2) without menu
        // (16).
        const auto hints =
            windowProperty(xcb_window_t(page->winId()), "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
        QVERIFY(hints.size() >= 3);
        if (hints[0] & 1)
            QVERIFY(!(hints[1] & 32) && !(hints[1] & 1));
        if (hints[0] & 2)
            QVERIFY(!(hints[2] & 16) && !(hints[2] & 1));

        askWindowManager(page, "_NET_CLOSE_WINDOW", 0, 2);
        // A fixed wait: the window must still be there after it, not become so.
        QTest::qWait(500);
        QVERIFY(page->isVisible());
        QCOMPARE(registry->loaded("frmPage"), page);
        QVERIFY(stacking().contains(xcb_window_t(page->winId())));
    }

    void onlyTheTaskbarScreenIsInTheTaskbar()
    {
        registry->show("frmMenu");
        registry->show("frmPage");
        Screen *menu = registry->loaded("frmMenu");
        Screen *page = registry->loaded("frmPage");
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QTRY_VERIFY(hasState(page, "_NET_WM_STATE_SKIP_TASKBAR"));
        QVERIFY(!hasState(menu, "_NET_WM_STATE_SKIP_TASKBAR"));

        // Kept through an unload and a fresh mapping.
        registry->unload("frmPage");
        registry->show("frmPage");
        page = registry->loaded("frmPage");
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QTRY_VERIFY(hasState(page, "_NET_WM_STATE_SKIP_TASKBAR"));
    }

    void showPutsTheScreenOnTopAndActivates()
    {
        registry->show("frmMenu");
        Screen *menu = registry->loaded("frmMenu");
        QVERIFY(QTest::qWaitForWindowActive(menu));
        menu->button("cmdNext")->click();
        Screen *page = registry->loaded("frmPage");
        QVERIFY(QTest::qWaitForWindowActive(page));
        QTRY_COMPARE(stacking().last(), xcb_window_t(page->winId()));
        QTRY_VERIFY(log.activations.value("frmPage") >= 1);

        page->button("cmdBack")->click();
        QVERIFY(QTest::qWaitForWindowActive(menu));
        QTRY_COMPARE(stacking().last(), xcb_window_t(menu->winId()));
        QTRY_VERIFY(log.activations.value("frmMenu") >= 2);
        QCOMPARE(registry->stackingOrder(), (QStringList{"frmPage", "frmMenu"}));
    }

    void activatingThroughTheWindowManagerRunsActivate()
    {
        // The page is covered by the user's own click, as in the program: a
        // screen shown within the same handler as the front is on its way.
        registry->show("frmMenu");
        Screen *menu = registry->loaded("frmMenu");
        QVERIFY(QTest::qWaitForWindowActive(menu));
        menu->button("cmdNext")->click();
        Screen *page = registry->loaded("frmPage");
        QVERIFY(QTest::qWaitForWindowActive(page));
        QTRY_VERIFY(log.activations.value("frmPage") >= 1);
        page->button("cmdBack")->click();
        QVERIFY(QTest::qWaitForWindowActive(menu));
        // Late activation events of the page come first.
        QVERIFY(QTest::qWaitFor([&] { return atRestWith(menu); }));
        const int before = log.activations.value("frmPage");
        const int lines = page->canvasLines().size();

        askWindowManager(page, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME); // as a pager would
        QVERIFY(QTest::qWaitForWindowActive(page));
        QTRY_VERIFY(log.activations.value("frmPage") > before);
        QCOMPARE(page->canvasLines().size(), lines); // the same stroke, drawn over itself
        QCOMPARE(registry->stackingOrder().last(), QStringLiteral("frmPage"));
        QTRY_COMPARE(stacking().last(), xcb_window_t(page->winId()));
    }
};

QTEST_MAIN(TestE2EWindows)
#include "tst_e2e_windows.moc"
