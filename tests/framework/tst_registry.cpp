/*
 * Drives a screen registry on a scripted desktop and checks how it loads, stacks, activates, draws
 * and unloads screens, and how it ends the program. Before a test, initEach builds a fresh
 * desktop, a registry on top of it and an empty log that the fixture's handlers fill. The tests
 * act through show, unload, clicks and keys, then read the log's counters, the registry's lists
 * and the desktop's active window. What the registry does at once is compared directly, while Qt's
 * own activation and deferred deletion come through events and need a QTRY macro or settle first.
 */
#include "fixture.h"
#include "scripteddesktop.h"
#include "support.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace velmo::ui;

namespace
{

using velmo::test::ScriptedDesktop;
using velmo::test::settle;

bool hasInk(const QImage &image, QRect area, QRgb colour = 0, bool exact = false)
{
    // Clips to the image so that pixel() is not asked for a point outside it. An area wholly
    // outside becomes empty, the loops do not run and the answer is false.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The mask drops alpha, so qRgb(255, 0, 8) is compared as 0xFF0008. The grey test
            // could not single out that red: its grey value is (255 * 11 + 8 * 5) / 32 = 88, which
            // is below 128 and counts as dark like black text.
            if (exact ? (p & 0xFFFFFF) == (colour & 0xFFFFFF) : qGray(p) < 128)
                return true;
        }
    return false;
}

} // namespace

class TestRegistry : public velmo::test::TestCase
{
    Q_OBJECT

    std::unique_ptr<ScriptedDesktop> desktop;
    // Declared after the desktop it is built on, so the reverse order of member destruction also
    // takes the registry first.
    std::unique_ptr<ScreenRegistry> registry;
    fixture::Log log;

    // Goes through screen(), which loads frmPage when it is not loaded. After an unload this call
    // therefore creates a new instance instead of failing. The index starts at 1.
    OptionButton *option(int i) { return registry->screen("frmPage").option("optToi01", i); }

  private:
    void initEach() override
    {
        log = {};
        desktop = std::make_unique<ScriptedDesktop>();
        registry = std::make_unique<ScreenRegistry>(*desktop);
        fixture::define(*registry, log);
    }

    void cleanupEach() override
    {
        // The registry goes while its desktop still exists. settle then runs pending events and
        // deferred deletions, so no old window is left for the next test to find.
        registry.reset();
        settle();
        desktop.reset();
    }

  private slots:
    void initTestCase() { installFonts(); }

    void showCreatesOneInstanceAndActivatesIt()
    {
        QSignalSpy loaded(registry.get(), &ScreenRegistry::loadedScreen);
        registry->show("frmMenu");
        Screen *menu = registry->loaded("frmMenu");
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QCOMPARE(desktop->activeWindow(), menu);
        // The desktop names the active window as soon as show returns, but Qt learns of it through
        // events, hence the polling here and the plain comparison above.
        QTRY_VERIFY(menu->isActiveWindow());
        QTRY_COMPARE(log.activations.value("frmMenu"), 1);
        QCOMPARE(log.loads.value("frmMenu"), 1);

        registry->show("frmMenu"); // already in front: nothing happens
        // Gives a stray second load or activation time to arrive before the counts are compared.
        settle();
        QCOMPARE(registry->loaded("frmMenu"), menu);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(log.loads.value("frmMenu"), 1);
        QCOMPARE(log.activations.value("frmMenu"), 1);

        // Client area of the design, fixed, centred, with its title and no control box.
        QCOMPARE(menu->size(), QSize(651, 573));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(menu->minimumSize(), menu->maximumSize());
        QCOMPARE(menu->geometry().center(), desktop->screen.center());
        QCOMPARE(menu->windowTitle(), QStringLiteral("メニュー"));
        const Qt::WindowFlags flags = menu->windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        // Masking with all four flags at once gives zero only if none of them is set.
        QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(menu->palette().color(QPalette::Window),
                 menu->palette().color(QPalette::HighlightedText));
    }

    void unloadForgetsAndTheNextShowIsFresh()
    {
        registry->show("frmPage");
        option(3)->click();
        QVERIFY(option(3)->isChecked());
        // A QPointer turns null when its object is destroyed, so the test can tell a hidden screen
        // from a deleted one without touching a dangling pointer.
        QPointer<Screen> first = registry->loaded("frmPage");
        QSignalSpy unloaded(registry.get(), &ScreenRegistry::unloadedScreen);
        registry->unload("frmPage");
        QVERIFY(!registry->isLoaded("frmPage"));
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(first && !first->isVisible()); // gone from the screen now, deleted later
        settle();
        QVERIFY(!first);

        // The choice of option 3 belonged to the old instance. The second load must start with all
        // five options clear.
        registry->show("frmPage");
        QCOMPARE(log.loads.value("frmPage"), 2);
        for (int i = 1; i <= 5; ++i)
            QVERIFY(!option(i)->isChecked());
    }

    void unloadingWhatWasNeverLoadedDoesNothing()
    {
        QSignalSpy loaded(registry.get(), &ScreenRegistry::loadedScreen);
        registry->unload("frmNever");
        registry->unload("frmNoSuchScreen");
        QVERIFY(registry->loadedScreens().isEmpty());
        QCOMPARE(loaded.count(), 0);
        // topLevelWidgets lists hidden windows too, so a screen created just to be unloaded would
        // show up here.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void readingAControlLoadsWithoutShowing()
    {
        LabelControl *title = registry->screen("frmPage").label("Label1");
        QVERIFY(title);
        QCOMPARE(title->caption(), QStringLiteral("ページの見出し"));
        QCOMPARE(log.loads.value("frmPage"), 1);
        QVERIFY(!registry->loaded("frmPage")->isVisible());
        // A screen that is loaded but not shown has no place in the stacking order, although it
        // counts as loaded.
        QVERIFY(registry->stackingOrder().isEmpty());
        registry->screen("frmPage");
        QCOMPARE(log.loads.value("frmPage"), 1);
    }

    void aScreenWithoutDesignFailsLoudly()
    {
        // Both ways in must throw, and the failed attempts must leave no entry behind for the
        // name.
        QVERIFY_THROWS_EXCEPTION(UnknownScreen, registry->show("frmMissing"));
        QVERIFY_THROWS_EXCEPTION(UnknownScreen, registry->screen("frmMissing"));
        QVERIFY(!registry->isLoaded("frmMissing"));
    }

    void stackingFollowsShowAndActivation()
    {
        registry->show("frmMenu");
        QTRY_COMPARE(log.activations.value("frmMenu"), 1);
        registry->loaded("frmMenu")->button("cmdNext")->click();
        Screen *page = registry->loaded("frmPage");
        QVERIFY(page);
        QTRY_VERIFY(page->isActiveWindow());
        QTRY_COMPARE(log.activations.value("frmPage"), 1);
        // The list runs from back to front: the last name is the screen on top.
        QCOMPARE(registry->stackingOrder(), (QStringList{"frmMenu", "frmPage"}));

        page->button("cmdBack")->click();
        QTRY_COMPARE(log.activations.value("frmMenu"), 2);
        QCOMPARE(registry->stackingOrder(), (QStringList{"frmPage", "frmMenu"}));
        // Going back raised the menu that was already loaded. Its activation count rose to 2 while
        // its load count stayed at 1.
        QCOMPARE(log.loads.value("frmMenu"), 1);

        // Brought forward by the window manager rather than by Show.
        desktop->pick(*page);
        // Compared without waiting: the handler has to have run by the time pick returns.
        QCOMPARE(log.activations.value("frmPage"), 2);
        QCOMPARE(registry->stackingOrder(), (QStringList{"frmMenu", "frmPage"}));
    }

    // A window manager may refuse the keyboard to a new window (focus-stealing
    // prevention): Activate still runs as the screen comes to the front, by the
    // time Show, Unload or the handler returns, and never twice for one front.
    void activateFollowsTheFrontNotTheWindowManager()
    {
        desktop->habits.refusesRequests = true; // another program keeps the keyboard
        registry->show("frmMenu");
        QCOMPARE(log.activations.value("frmMenu"), 1); // before any event is handled
        registry->loaded("frmMenu")->button("cmdNext")->click();
        // A plain comparison on purpose, here and below: QTRY would process events and so hide an
        // activation that came late.
        QCOMPARE(log.activations.value("frmPage"), 1);
        registry->loaded("frmPage")->button("cmdBack")->click();
        QCOMPARE(log.activations.value("frmMenu"), 2);
        registry->unload("frmMenu");
        QCOMPARE(log.activations.value("frmPage"), 2); // the next one in front
        registry->show("frmMenu");                     // a fresh instance
        // The log counts by screen name, not by instance: 1 for the first show, 2 for the way
        // back, 3 for the new instance.
        QCOMPARE(log.activations.value("frmMenu"), 3);
        // The desktop granted no activation at all, so none of the counts above can have come from
        // it.
        QCOMPARE(desktop->activeWindow(), nullptr);

        // Back from another program: the front did not change, nothing runs.
        desktop->pick(*registry->loaded("frmMenu"));
        settle();
        QCOMPARE(log.activations.value("frmMenu"), 3);
        QCOMPARE(log.activations.value("frmPage"), 2);
    }

    // The program makes the front screen active itself, with no window manager
    // to fall back on: after a failed print's message, with the focus where it
    // was and the window as before, and after the front screen unloads itself.
    void theFrontScreenStaysTheActiveWindow()
    {
        qputenv("CUPS_SERVER", "/nonexistent/cups.sock"); // every print fails, with a message
        registry->show("frmMenu");
        registry->loaded("frmMenu")->button("cmdNext")->click();
        Screen *menu = registry->loaded("frmMenu");
        Screen *page = registry->loaded("frmPage");
        QTRY_VERIFY(page->isActiveWindow());

        QAbstractButton *print = page->button("cmdPrint");
        // Focus is set before the picture is taken, so a focus mark, if drawn, is in both images
        // and the comparison further down holds.
        print->setFocus();
        const QImage before = page->grab().toImage();
        // The reply has to be lined up before the click, because the message opens and is answered
        // inside click().
        desktop->answer(ScriptedDesktop::Reply::Acknowledge);
        print->click();
        QCOMPARE(desktop->prompts.size(), 1);
        QCOMPARE(desktop->prompts[0].owner, page);
        QVERIFY2(desktop->prompts[0].text.startsWith(QStringLiteral("印刷できませんでした。")),
                 qPrintable(desktop->prompts[0].text));
        QCOMPARE(desktop->activeWindow(), page);
        QTRY_VERIFY(page->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), print);
        QCOMPARE(page->grab().toImage(), before);

        // This button's handler unloads its own screen, so the menu underneath has to become
        // active without any further call.
        page->button("cmdSelf")->click();
        QCOMPARE(desktop->activeWindow(), menu);
        QTRY_VERIFY(menu->isActiveWindow());
        QCOMPARE(registry->stackingOrder(), QStringList{"frmMenu"});
        qunsetenv("CUPS_SERVER");
    }

    void aHandlerMayUnloadItsOwnScreen()
    {
        registry->show("frmPage");
        QPointer<Screen> page = registry->loaded("frmPage");
        // The handler unloads the screen it was called from and then still reads a caption from
        // it. The object must therefore outlive the click and be deleted later, once events run.
        page->button("cmdSelf")->click();
        QCOMPARE(log.clicks, QStringList{"cmdSelf"});
        QCOMPARE(log.readAfterUnload, QStringLiteral("ページの見出し"));
        QVERIFY(!registry->isLoaded("frmPage"));
        QVERIFY(page);
        settle();
        QVERIFY(!page);
    }

    void closeRequestsFromOutsideAreIgnored()
    {
        registry->show("frmPage");
        Screen *page = registry->loaded("frmPage");
        // close() returns false when the window ignores the close event.
        QVERIFY(!page->close());
        // The same request by way of the event queue. postEvent takes ownership of the event, so
        // it must be on the heap and is not deleted here.
        QCoreApplication::postEvent(page, new QCloseEvent);
        settle();
        QVERIFY(page->isVisible());
        QCOMPARE(registry->loaded("frmPage"), page);
    }

    void handlersNeverOverlap()
    {
        registry->define({
            .name = "frmNested",
            .design = fixture::menuDesign,
            .clicks =
                {
                    {"cmdNext",
                     [this](ScreenRegistry &r, Screen &s) {
                         log.clicks << "outer";
                         s.button("cmdCount")->click(); // ignored: a handler is running
                         // Set before tell, which does not return until the message is answered.
                         // Capturing the screen by reference holds because the hook runs while
                         // this handler is still on the stack.
                         desktop->whilePrompting = [this, &s](const ScriptedDesktop::Prompt &) {
                             log.clicks << "message up";
                             s.button("cmdCount")->click(); // ignored while the message is up
                         };
                         desktop->answer(ScriptedDesktop::Reply::Acknowledge);
                         r.tell(&s, "お知らせ");
                         log.clicks << "after message";
                     }},
                    {"cmdCount", [this](ScreenRegistry &, Screen &) { log.clicks << "count"; }},
                },
        });
        registry->show("frmNested");
        registry->loaded("frmNested")->button("cmdNext")->click();
        // Exactly three entries: the two clicks on cmdCount were dropped, not queued for later.
        QCOMPARE(log.clicks, (QStringList{"outer", "message up", "after message"}));
        QVERIFY(!registry->handlerRunning());
        // The same button works again once the handler has returned, so the earlier clicks were
        // lost to the running handler and not to a dead button.
        registry->loaded("frmNested")->button("cmdCount")->click();
        QCOMPARE(log.clicks.last(), QStringLiteral("count"));
    }

    void keyboardFollowsTheTabOrder()
    {
        registry->show("frmMenu");
        Screen *menu = registry->loaded("frmMenu");
        QTRY_VERIFY(menu->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), menu->control("cmdCount"));
        // The focus widget is asked for anew before each key, so the key goes where a user's key
        // would go.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Qt reports the keypad's Enter as a key of its own, apart from Return, so both need a
        // check.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(log.clicks, (QStringList{"cmdCount", "cmdCount", "cmdCount"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), menu->control("cmdNext"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), menu->control("cmdEnd"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), menu->control("cmdNext"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(registry->isLoaded("frmPage"));

        // Options take focus in their order and Space chooses.
        Screen *page = registry->loaded("frmPage");
        QTRY_VERIFY(page->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), page->control("optToi01(1)"));
        // Focus starts on option 1, so one Tab leads to option 2, which Space then chooses.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(option(2)->isChecked());
        // Qt::NoFocus is zero, so this says that the label takes no focus at all.
        QVERIFY(!page->control("Label1")->focusPolicy());
    }

    void optionsFormOneGroupPerFrame()
    {
        registry->show("frmPage");
        QTest::mouseClick(option(2), Qt::LeftButton);
        QVERIFY(option(2)->isChecked());
        QTest::mouseClick(option(4), Qt::LeftButton);
        QVERIFY(option(4)->isChecked());
        QVERIFY(!option(2)->isChecked());
        QTest::mouseClick(option(4), Qt::LeftButton); // the user cannot empty the group
        QVERIFY(option(4)->isChecked());
        option(4)->setFocus();
        QTest::keyClick(option(4), Qt::Key_Space);
        QVERIFY(option(4)->isChecked());
        // The program may empty the group although the user cannot. The check is a second loop, so
        // it also catches a clear() that switches on another option.
        for (int i = 1; i <= 5; ++i)
            option(i)->clear();
        for (int i = 1; i <= 5; ++i)
            QVERIFY(!option(i)->isChecked());
        QTest::mouseClick(option(5), Qt::LeftButton); // still exclusive after clearing
        QTest::mouseClick(option(1), Qt::LeftButton);
        QVERIFY(option(1)->isChecked() && !option(5)->isChecked());
        // The option is a child of its frame, so the geometry compared next is relative to the
        // frame and not to the screen.
        QCOMPARE(option(1)->parentWidget(), registry->loaded("frmPage")->control("flmToi01"));
        // Twips, 1440 to the inch. At 96 dpi 15 of them make a pixel, so this is 376, 28 with a
        // size of 17 by 17.
        QCOMPARE(option(1)->geometry(), twipsRect(5640, 420, 255, 255));
    }

    void endApplicationClosesEverythingAndStopsHandlers()
    {
        registry->show("frmMenu");
        registry->show("frmPage");
        QSignalSpy ended(registry.get(), &ScreenRegistry::applicationEnded);
        QPointer<Screen> menu = registry->loaded("frmMenu");
        menu->button("cmdEnd")->click();
        QCOMPARE(ended.count(), 1);
        QVERIFY(registry->loadedScreens().isEmpty());
        QVERIFY(!registry->isLoaded("frmNever")); // its unload created nothing
        QVERIFY(registry->ended());
        // The ended menu may live on until events run. A click on it must reach no handler, which
        // the empty click list confirms.
        if (menu)
            menu->button("cmdCount")->click();
        QVERIFY(log.clicks.isEmpty());
        // After the end show does nothing: it neither loads the screen nor throws.
        registry->show("frmMenu");
        QVERIFY(!registry->isLoaded("frmMenu"));
        settle();
        QVERIFY(!menu);

        // Ending outside an event loop leaves no exit pending for the next one.
        QEventLoop loop;
        // The exit code 7 differs from the 0 of an ordinary quit, so a leftover exit would be
        // noticed in the result.
        QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
        QCOMPARE(loop.exec(), 7);
    }

    void drawnTextAndCanvasPersist()
    {
        registry->show("frmPage");
        Screen *page = registry->loaded("frmPage");
        QTRY_COMPARE(log.activations.value("frmPage"), 1);
        PictureBox *box = page->pictureBox("Picture1");
        QCOMPARE(box->persistentRuns().size(), 2);
        QCOMPARE(box->persistentRuns().at(1).origin, QPointF(0, 16));
        // The second run starts at y = 16, and this area of 32 rows takes in both runs. The
        // temporary text below starts at y = 32, clear of them.
        QVERIFY(hasInk(box->grab().toImage(), QRect(0, 0, 200, 32)));

        // Drawn without persistent drawing: on screen until the box is hidden.
        box->setCurrentPosition(QPointF(0, 32));
        box->drawText("一時");
        QVERIFY(hasInk(box->grab().toImage(), QRect(0, 32, 40, 8)));
        // Hiding and showing drops what was drawn without persistence, while the two recorded runs
        // must be painted again.
        page->hide();
        page->show();
        QVERIFY(!hasInk(box->grab().toImage(), QRect(0, 32, 40, 8)));
        QVERIFY(hasInk(box->grab().toImage(), QRect(0, 0, 200, 32)));

        // The canvas line lies under the controls and is drawn once per activation.
        const QImage shot = page->grab().toImage();
        // (224,112) to (624,176) in pixels; the frame covers its start.
        QVERIFY(hasInk(shot, QRect(522, 158, 5, 5), qRgb(255, 0, 8), true));
        // The stroke falls 64 pixels over 400. At x = 524 it is at 112 + 300 * 64 / 400 = 160, the
        // middle of the square checked above. This second square lies around its start, where the
        // frame must hide it.
        QVERIFY(!hasInk(shot, QRect(224, 110, 5, 5), qRgb(255, 0, 8), true));
        QCOMPARE(page->canvasLines().size(), 1);

        // Activated again: the same stroke again, and the canvas does not grow.
        const int before = log.activations.value("frmPage");
        // Another screen has to come to the front first, since picking the one already there would
        // not activate it again.
        registry->show("frmMenu");
        QTRY_VERIFY(registry->loaded("frmMenu")->isActiveWindow());
        desktop->pick(*page);
        QCOMPARE(log.activations.value("frmPage"), before + 1);
        QCOMPARE(page->canvasLines().size(), 1);
        // A stroke with other ends and another colour is added, so the count stayed at 1 because
        // the repeat was recognised and not because the canvas cannot grow.
        page->drawCanvasLine(0, 0, 150, 150, Qt::blue);
        QCOMPARE(page->canvasLines().size(), 2);
    }

    void paintOrderPutsButtonsFramesAndBoxesOnTop()
    {
        Screen &page = registry->screen("frmPage");
        // Qt paints sibling widgets in the order of this list, later ones over earlier ones, so a
        // higher index means nearer to the user.
        const QObjectList children = page.children();
        auto at = [&](const char *name) { return children.indexOf(page.control(name)); };
        for (const char *low : {"Label1", "Image1", "Line1(0)"})
            for (const char *high : {"cmdPrint", "flmToi01", "Picture1"})
                QVERIFY2(at(low) < at(high), low);
        auto *image = qobject_cast<ImageControl *>(page.control("Image1"));
        QCOMPARE(image->image().size(), QSize(40, 30));
        // The control is as large as its picture, 40 by 30, so the picture needs no scaling.
        QCOMPARE(image->size(), QSize(40, 30));
    }
};

// Supplies a main that creates the QApplication widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
