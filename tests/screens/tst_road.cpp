// The road of one test, driven through the real screens: menu -> six pages ->
// profile -> band reports. The explanation and report screens are small stand-ins
// here, so that what this family does with them can be watched.

#include "mainmenu.h"
#include "profile.h"
#include "questionpages.h"
#include "registry.h"
#include "scales.h"
#include "screen.h"
#include "screens.h"
#include "scripteddesktop.h"
#include "support.h"
#include "units.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <array>
#include <functional>

using namespace velmo;
using namespace velmo::ui;
using namespace velmo::screens;

namespace
{

using velmo::test::qs;

// Chosen option (0 = open) of item k on page p: answers[p - 1][k - 1].
using Answers = std::array<std::array<int, itemsPerPage>, pageCount>;
using Totals = std::array<int, scaleCount>;

// Option 0 gives an unanswered sheet, because 0 stands for an open item in Answers. Options from 1
// up give every item on every page the same choice.
Answers uniform(int option)
{
    Answers a{};
    for (auto &page : a)
        page.fill(option);
    return a;
}

// The options of each scale's item on pages 1..6, one row per scale.
Answers byScale(const std::array<std::array<int, pageCount>, scaleCount> &perScale)
{
    // The tables are written one row per scale, but Answers is indexed page first, so this swaps
    // the two indexes. The third number in the second row becomes a[2][1], which is page 3, item
    // 2. Item k of a page belongs to scale k.
    Answers a{};
    for (int p = 0; p < pageCount; ++p)
        for (int k = 0; k < itemsPerPage; ++k)
            a[p][k] = perScale[k][p];
    return a;
}

// The item number is padded to two digits and the option is not, so item 3, option 2 gives
// "optToi03(2)". The keyboard test reads the digits back by position and depends on this fixed
// width.
QString optionName(int item, int option)
{
    return QStringLiteral("optToi%1(%2)").arg(item, 2, 10, QLatin1Char('0')).arg(option);
}

// The order of the list is kept, since a report plan is compared as a sequence and not as a set.
QStringList planNames(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromUtf8(n);
    return out;
}

using velmo::test::settle;

// Stand-ins for the explanation and report screens: a window and its way out.
ScreenDesign standInDesign(const char *button, const char *caption)
{
    return {.window = {.caption = "stand-in"},
            .controls = {{.kind = ControlKind::CommandButton,
                          .name = button,
                          .caption = caption,
                          .left = 420,
                          .top = 7920,
                          .width = 1155,
                          .height = 495,
                          .tabIndex = 0}}};
}

void defineStandIns(ScreenRegistry &registry)
{
    for (Scale scale : allScales()) {
        const ScaleInfo &info = scaleInfo(scale);
        registry.define({.name = qs(info.explanationScreen),
                         .design = [] { return standInDesign("cmdGoBak", "戻る"); },
                         .clicks = {{QStringLiteral("cmdGoBak"), [](ScreenRegistry &r, Screen &) {
                                         r.show(QStringLiteral("frmBunseki"));
                                     }}}});
        for (std::string_view report : {info.lowReport, info.highReport})
            registry.define(
                {.name = qs(report),
                 .design = [] { return standInDesign("cmdKakunin", "確認"); },
                 .clicks = {{QStringLiteral("cmdKakunin"),
                             [](ScreenRegistry &r, Screen &s) { r.unload(s.name()); }}}});
    }
}

// The real definitions are used here: menu, question pages and profile. The explanation and report
// screens they lead to have to come from defineStandIns, or a press that opens one throws
// UnknownScreen.
void defineRoad(ScreenRegistry &registry)
{
    registry.define(mainMenuDefinition(screens::startTestAction()));
    for (int page = 1; page <= pageCount; ++page)
        registry.define(questionPageDefinition(page));
    registry.define(profileDefinition());
}

// Pages in ascending order, which is the order in which leaving the application unloads them.
QStringList pageNames()
{
    QStringList out;
    for (int p = 1; p <= pageCount; ++p)
        out << questionPageName(p);
    return out;
}

// One constant for two checks: the colour recorded with each stroke and the pixels of the grabbed
// window.
const QRgb profileRed = qRgb(255, 0, 8);

// The bounds are tested first, because a pixel outside the image must not be read. The mask drops
// the alpha byte, so an image stored without alpha compares equal too.
bool isRed(const QImage &image, int x, int y)
{
    return image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (profileRed & 0xFFFFFF);
}

// The full width is searched, so red in a wrong place is found as well as red where the line
// belongs.
QList<int> redColumns(const QImage &image, int y)
{
    QList<int> out;
    for (int x = 0; x < image.width(); ++x)
        if (isRed(image, x, y))
            out << x;
    return out;
}

} // namespace

// Test data columns travel in QVariant, which has to know these types before addColumn and QFETCH
// use them. The aliases are needed as well: the comma inside a std::array type would split the
// macro's argument. The macro also has to stand at global scope.
Q_DECLARE_METATYPE(Answers)
Q_DECLARE_METATYPE(Totals)

class TestRoad : public velmo::test::TestCase
{
    Q_OBJECT

    using Desktop = velmo::test::ScriptedDesktop;
    // Declared before the registry, which is built on a reference to it. Members are destroyed in
    // reverse order, so the desktop outlives the registry even without cleanupEach.
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<ScreenRegistry> registry;
    // The question about open items at 回答終了, answered as a player would:
    // by default scoring anyway, as the scoring cases need.
    QStringList questions;
    Desktop::Reply questionAnswer = Desktop::Reply::Onward;

    // Gives null when the screen is not loaded. Tests use this to check that a screen is absent,
    // so test the result before following it where that can happen.
    Screen *loaded(const QString &name) { return registry->loaded(name); }
    Screen *page(int p) { return registry->loaded(questionPageName(p)); }
    // The page must be loaded, since its pointer is followed unchecked. Page, item and option all
    // count from 1, unlike the indexes of Answers.
    OptionButton *option(int p, int k, int i)
    {
        return qobject_cast<OptionButton *>(page(p)->control(optionName(k, i)));
    }
    // The stacking order runs from bottom to top, so the last name is the screen in front. With
    // nothing loaded the result is an empty string.
    QString front() const
    {
        const QStringList order = registry->stackingOrder();
        return order.isEmpty() ? QString() : order.last();
    }
    // The click goes straight to the named screen's button, so that screen need not be in front.
    // The function has to return void, because QVERIFY2 leaves it with a plain return when a check
    // fails.
    void press(const QString &screen, const QString &button)
    {
        Screen *s = loaded(screen);
        QVERIFY2(s, qPrintable(screen));
        QVERIFY2(s->button(button), qPrintable(button));
        QTest::mouseClick(s->button(button), Qt::LeftButton);
    }
    // Reads the buttons themselves, so the result is independent of the product's own
    // ReadAnswerSheet. An item without a checked option stays 0. Pages must all be loaded, though
    // they may lie behind other windows.
    Answers answersOnPages()
    {
        Answers a{};
        for (int p = 1; p <= pageCount; ++p)
            for (int k = 1; k <= itemsPerPage; ++k)
                for (int i = 1; i <= optionCount; ++i)
                    if (option(p, k, i)->isChecked())
                        a[p - 1][k - 1] = i;
        return a;
    }
    // Counts checked buttons rather than answered items, so two options checked in one item would
    // count twice, where answersOnPages would show just the higher one.
    int chosenOptions()
    {
        int n = 0;
        for (int p = 1; p <= pageCount; ++p)
            for (int k = 1; k <= itemsPerPage; ++k)
                for (int i = 1; i <= optionCount; ++i)
                    n += option(p, k, i)->isChecked();
        return n;
    }
    // Waits until the window is active, because QApplication::focusWidget() gives a widget in the
    // active window and the keyboard steps rely on it.
    void startAtMenu()
    {
        registry->show(QStringLiteral("frmBunseki"));
        QTRY_VERIFY(loaded("frmBunseki")->isActiveWindow());
    }
    // Answers every page in front, with the mouse, walking on with ">".
    void answerWithMouse(const Answers &answers, int lastPage = pageCount)
    {
        // On the last page asked for, ">" is not pressed, so the caller is left there and decides
        // what comes next. With the default that is page 6, one press short of scoring.
        for (int p = 1; p <= lastPage; ++p) {
            QCOMPARE(front(), questionPageName(p));
            // An item with 0 is skipped and left as it is. It is not cleared, so this gives
            // exactly the wanted answers only on pages that start out open.
            for (int k = 1; k <= itemsPerPage; ++k)
                if (const int i = answers[p - 1][k - 1])
                    QTest::mouseClick(option(p, k, i), Qt::LeftButton);
            if (p < lastPage)
                press(questionPageName(p), "cmdGo");
        }
    }
    // Scale numbers start at 1 and the array at 0, hence the subtraction. The result can be
    // compared directly with the rows of the scoring table.
    Totals totals()
    {
        Totals t{};
        for (Scale s : allScales())
            t[std::size_t(scaleNumber(s) - 1)] = mjBunseki::total(s);
        return t;
    }

  private:
    void initEach() override
    {
        questions.clear();
        // The answer is read when the question comes, not when the handler is installed, so a test
        // may change it at any time after this setup. Resetting it here keeps that change from
        // reaching the next test.
        questionAnswer = Desktop::Reply::Onward;
        desktop = std::make_unique<Desktop>();
        desktop->answerer = [this](const Desktop::Prompt &prompt) {
            // A plain message is logged and acknowledged, so the code waiting for the prompt goes
            // on. Tests that expect a message replace this handler.
            if (!prompt.question) {
                qWarning("an unexpected message: %s", qPrintable(prompt.text));
                return Desktop::Reply::Acknowledge;
            }
            // Both captions are compared on every question, so a change of wording or a swap of
            // the two shows up in the log of any case with open items.
            if (prompt.safe != QStringLiteral("テストに戻る") ||
                prompt.second != QStringLiteral("このまま採点する"))
                qWarning("the question offers %s / %s", qPrintable(prompt.safe),
                         qPrintable(prompt.second));
            // Kept for the tests that check how often the question came and what it said.
            questions << prompt.text;
            return questionAnswer;
        };
        // The totals live outside the registry, so a new registry does not clear them. Without
        // this call a test would start with the scores of the one before.
        mjBunseki::resetTotals();
        // Each test gets a registry with no screen loaded. The definitions only describe the
        // screens; the windows come into being when something shows them.
        registry = std::make_unique<ScreenRegistry>(*desktop);
        registry->setWording(screens::productWording());
        defineRoad(*registry);
        defineStandIns(*registry);
    }

    void cleanupEach() override
    {
        // Read first, because the registry that knows it is gone after the next line.
        const bool ended = registry->ended();
        // The screens go first and pending events are handled next, while the desktop they were
        // built on is still there.
        registry.reset();
        settle();
        desktop.reset();
        // Ending asks the application to quit; with no loop running that request
        // would make every later nested loop (a message box) return at once. A
        // short run of the main loop takes it.
        if (ended) {
            // The timer fires once the loop runs, so exec() returns at once instead of waiting for
            // a window to close.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    }

  private slots:
    void initTestCase()
    {
        installFonts();
        // The offscreen platform's known warnings come at every Show: kept out of the log.
        static const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                // The handler has to be a plain function pointer, so the lambda cannot capture
                // anything. It reaches the former handler because that is a static variable, and
                // passes every other message on to it.
                if (!velmo::test::isKnownHarmlessWarning(message))
                    previous(type, context, message);
            });
    }

    void startsOnTheMenuAlone()
    {
        // What main() does, with every family the build defines.
        ScreenRegistry app(*desktop);
        defineAll(app);
        QSignalSpy created(&app, &ScreenRegistry::loadedScreen);
        app.show(QStringLiteral("frmBunseki"));
        // Defining screens must not load them: of the whole set, the menu alone is created.
        QCOMPARE(created.count(), 1);
        QCOMPARE(app.loadedScreens(), QStringList{"frmBunseki"});
        QCOMPARE(totals(), Totals{});
        Screen *menu = app.loaded("frmBunseki");
        QTRY_VERIFY(menu->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), menu->control("cmdIyoku"));
        QCOMPARE(menu->windowTitle(), QStringLiteral("ヴェルモ"));
        QVERIFY(menu->windowDesign().showInTaskbar);
        QCOMPARE(menu->size(), QSize(651, 573));
        // The menu is unloaded and its events are handled while the local registry still exists.
        app.unload(QStringLiteral("frmBunseki"));
        settle();
    }

    // The trait buttons in focus order; each shows its own explanation, once.
    void traitButtonsShowTheirExplanation_data()
    {
        // The data rows follow the Tab order of the menu, from the button that has the focus at
        // the start to the last one before the test button.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("screen");
        QTest::newRow("意欲") << "cmdIyoku"
                              << "frmIyoku";
        QTest::newRow("確信") << "cmdKakusin"
                              << "frmKakusin";
        QTest::newRow("敏感さ") << "cmdbinnkan"
                                << "frmBinkan";
        QTest::newRow("緊張の制御") << "cmdKintyou"
                                    << "frmKintyou";
        QTest::newRow("信頼") << "cmdSinrai"
                              << "frmSinrai";
        QTest::newRow("個人的責任") << "cmdSekinin"
                                    << "frmSekinin";
        QTest::newRow("自己練磨") << "cmdRenma"
                                  << "frmRenma";
    }
    void traitButtonsShowTheirExplanation()
    {
        QFETCH(QString, button);
        QFETCH(QString, screen);
        startAtMenu();
        Screen *menu = loaded("frmBunseki");
        // Reached from the first button by keyboard alone, pressed with Space.
        while (QApplication::focusWidget() != menu->control(button)) {
            // The test button comes after the last trait button in the Tab order. Reaching it
            // means the wanted button was missed, and the check stops the walk there instead of
            // letting it go round without end.
            QVERIFY(QApplication::focusWidget() != menu->control("cmdVelmo"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Created after the menu is up, so it counts the explanation alone.
        QSignalSpy created(registry.get(), &ScreenRegistry::loadedScreen);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(front(), screen);
        // A QPointer becomes null when its window is destroyed. A raw pointer could by chance
        // equal a new window at the same address and hide that the screen was made twice.
        QPointer<Screen> first = loaded(screen);
        press(screen, "cmdGoBak");
        QCOMPARE(front(), QStringLiteral("frmBunseki"));
        press("frmBunseki", button);
        QCOMPARE(front(), screen);
        QCOMPARE(loaded(screen), first.data());
        QCOMPARE(created.count(), 1);
        QCOMPARE(registry->stackingOrder(), (QStringList{"frmBunseki", screen}));

        // Without a design for that screen, the press fails loudly.
        ScreenRegistry bare(*desktop);
        bare.setWording(screens::productWording());
        bare.define(mainMenuDefinition(screens::startTestAction()));
        Screen &bareMenu = bare.screen(QStringLiteral("frmBunseki"));
        const ScreenDefinition menuDefinition = mainMenuDefinition(screens::startTestAction());
        // The handler is looked up in the definition and called directly. An exception thrown
        // during a real click would have to pass through Qt's event delivery, which does not
        // support that; this way it reaches the macro.
        const auto binding =
            std::find_if(menuDefinition.clicks.begin(), menuDefinition.clicks.end(),
                         [&](const ClickBinding &b) { return b.control == button; });
        QVERIFY(binding != menuDefinition.clicks.end());
        QVERIFY_THROWS_EXCEPTION(UnknownScreen, binding->handler(bare, bareMenu));
        // The failed press must leave nothing half loaded behind.
        QCOMPARE(bare.loadedScreens(), QStringList{"frmBunseki"});
    }

    // "終了" unloads in its fixed order whatever is loaded, creates nothing, and ends.
    void exitUnloadsInOrderAndEnds_data()
    {
        // The text selects the preparation in the test body. An empty one matches no branch, so
        // the menu is left alone on the desktop.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("unloadOrder");
        QTest::newRow("right after start") << "" << QStringList{"frmBunseki"};
        QTest::newRow("abandoned test") << "abandon" << (QStringList{"frmBunseki"} << pageNames());
        QTest::newRow("explanations open")
            << "explain" << QStringList{"frmBunseki", "frmIyoku", "frmSinrai", "frmRenma"};
        // The profile is not named; ending the application closes it all the same.
        QTest::newRow("profile left loaded")
            << "profile" << (QStringList{"frmBunseki"} << pageNames() << "frmSaiten");
    }
    void exitUnloadsInOrderAndEnds()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, unloadOrder);
        startAtMenu();
        if (before == "abandon" || before == "profile") {
            press("frmBunseki", "cmdVelmo");
            // Stops on page 2 with pages 3 to 6 untouched. Those pages were loaded when the test
            // began, so leaving now must still unload all six.
            answerWithMouse(uniform(2), 2);
            if (before == "abandon")
                press(questionPageName(2), "cmdMain");
            else {
                press(questionPageName(2), "cmdGo");
                press(questionPageName(3), "cmdGo");
                press(questionPageName(4), "cmdGo");
                press(questionPageName(5), "cmdGo");
                // Four pages of seven items are open here, so this press raises the question about
                // 28 of them. The default reply scores anyway and the profile opens.
                press(questionPageName(6), "cmdGo");
                QVERIFY(registry->isLoaded("frmSaiten"));
                registry->show(QStringLiteral("frmBunseki")); // as from the task bar
            }
        } else if (before == "explain") {
            // Opened in another order than the expected unloading (Iyoku, Sinrai, Renma), so an
            // exit that merely followed the opening order would fail. Showing the menu after each
            // one leaves the explanation loaded behind it.
            for (const char *b : {"cmdRenma", "cmdIyoku", "cmdSinrai"}) {
                press("frmBunseki", b);
                registry->show(QStringLiteral("frmBunseki"));
            }
        }
        QCOMPARE(front(), QStringLiteral("frmBunseki"));
        // In the profile case these are not zero: option 2 on pages 1 and 2 gives every scale 4 +
        // 2 = 6. An exit that reset or rescored the totals would therefore show.
        const Totals kept = totals();

        // The spies start after the preparation, so they record just what the exit button causes.
        QSignalSpy created(registry.get(), &ScreenRegistry::loadedScreen);
        QSignalSpy unloaded(registry.get(), &ScreenRegistry::unloadedScreen);
        QSignalSpy ended(registry.get(), &ScreenRegistry::applicationEnded);
        QPointer<Screen> menu = loaded("frmBunseki");
        press("frmBunseki", "Command1");
        QStringList order;
        for (const QList<QVariant> &args : unloaded)
            order << args.at(0).toString();
        QCOMPARE(order, unloadOrder);
        // An exit that reached for a screen by name and so loaded it first, merely to unload it,
        // would be caught here.
        QCOMPARE(created.count(), 0);
        QCOMPARE(ended.count(), 1);
        QVERIFY(registry->ended());
        QVERIFY(registry->loadedScreens().isEmpty());
        QCOMPARE(totals(), kept); // nothing scored on the way out
        settle();
        // Checked after settle(), because the window object may be destroyed later than the signal
        // that reports it unloaded.
        QVERIFY(!menu);
    }

    // Answers on pages 1 to 4, "中止" on page 4, then "テスト実行" again.
    void abandonThenRestart()
    {
        // Seven different values, set by hand, so that a total that is changed, cleared or moved
        // to another scale is noticed. Neither abandoning a test nor starting one may touch them.
        const Totals previous{12, 30, 0, 25, 10, 18, 6};
        for (Scale s : allScales())
            mjBunseki::setTotal(s, std::int16_t(previous[std::size_t(scaleNumber(s) - 1)]));
        startAtMenu();
        QSignalSpy created(registry.get(), &ScreenRegistry::loadedScreen);
        press("frmBunseki", "cmdVelmo");
        // All six pages are loaded at the start of a test, not one by one as the player reaches
        // them.
        QCOMPARE(created.count(), 6);
        // The pages are stacked with page 6 lowest and page 1 on top, hence the loop that counts
        // down.
        QCOMPARE(registry->stackingOrder(), (QStringList{"frmBunseki"} << [] {
                     QStringList down;
                     for (int p = pageCount; p >= 1; --p)
                         down << questionPageName(p);
                     return down;
                 }()));
        QCOMPARE(chosenOptions(), 0);
        QCOMPARE(page(1)->label("Label1")->caption(),
                 QStringLiteral("KIVO（スポーツ情動プロフィールテスト）　１"));

        const Answers given = byScale({{{1, 2, 3, 4, 0, 0},
                                        {5, 4, 3, 2, 0, 0},
                                        {2, 2, 2, 2, 0, 0},
                                        {3, 1, 5, 1, 0, 0},
                                        {4, 4, 1, 3, 0, 0},
                                        {1, 5, 2, 4, 0, 0},
                                        {5, 5, 5, 5, 0, 0}}});
        answerWithMouse(given, 4);
        press(questionPageName(4), "cmdMain");
        QCOMPARE(front(), QStringLiteral("frmBunseki"));
        // The menu and six pages: "中止" hides the test behind the menu and unloads nothing.
        QCOMPARE(registry->loadedScreens().size(), 7);
        QCOMPARE(answersOnPages(), given); // kept behind the menu, but out of reach
        QCOMPARE(totals(), previous);

        // The clearing runs item by item, option by option, page by page.
        QList<std::array<int, 3>> cleared;
        // The connections are made after the answers are given, so the list records nothing but
        // the restart. Each entry is {item, option, page}, and arrays compare from the left, so a
        // sorted list proves the order. Item 2 was answered 5, 4, 3, 2 on pages 1 to 4 and must be
        // cleared as {2,2,4}, {2,3,3}, {2,4,2}, {2,5,1}: page 4 first.
        for (int p = 1; p <= pageCount; ++p)
            for (int k = 1; k <= itemsPerPage; ++k)
                for (int i = 1; i <= optionCount; ++i)
                    connect(option(p, k, i), &QAbstractButton::toggled, this,
                            [&cleared, p, k, i](bool on) {
                                // Only buttons going from checked to unchecked are recorded.
                                // Clearing an option that was already off emits no toggled signal.
                                if (!on)
                                    cleared.append({k, i, p});
                            });
        press("frmBunseki", "cmdVelmo");
        QCOMPARE(created.count(), 6); // the same pages, not new ones
        QCOMPARE(front(), questionPageName(1));
        QTRY_VERIFY(page(1)->isActiveWindow());
        QCOMPARE(chosenOptions(), 0);
        QCOMPARE(cleared.size(), 4 * 7); // every item of pages 1 to 4 was answered
        QVERIFY(std::is_sorted(cleared.begin(), cleared.end()));
        QCOMPARE(totals(), previous);

        // The cleared pages take answers as before, one per item.
        QTest::mouseClick(option(1, 1, 2), Qt::LeftButton);
        QVERIFY(option(1, 1, 2)->isChecked());
    }

    void backAndForthKeepsAnswers()
    {
        startAtMenu();
        press("frmBunseki", "cmdVelmo");
        const Answers given = byScale({{{1, 5, 3, 0, 0, 0},
                                        {2, 4, 0, 0, 0, 0},
                                        {3, 3, 1, 0, 0, 0},
                                        {4, 2, 2, 0, 0, 0},
                                        {5, 1, 3, 0, 0, 0},
                                        {0, 1, 4, 0, 0, 0},
                                        {1, 0, 5, 0, 0, 0}}});
        // Page 3 stays in front, and the walk below starts from there.
        answerWithMouse(given, 3);

        // One choice per item: a new choice releases the old, the same one stays.
        QTest::mouseClick(option(3, 2, 1), Qt::LeftButton);
        // Item 2 of page 3 was left open by the table, so these clicks are its first answers. The
        // third click repeats the second and must not switch the option off.
        QTest::mouseClick(option(3, 2, 3), Qt::LeftButton);
        QTest::mouseClick(option(3, 2, 3), Qt::LeftButton);
        Answers expected = given;
        // Page 3, item 2 in the zero-based indexes of Answers.
        expected[2][1] = 3;
        QVERIFY(!option(3, 2, 1)->isChecked());

        // A walk over the pages: the button pressed on the page in front, and the page then in
        // front.
        const std::pair<const char *, int> walk[] = {
            {"cmdBak", 2}, {"cmdBak", 1}, {"cmdGo", 2},  {"cmdGo", 3},
            {"cmdGo", 4},  {"cmdGo", 5},  {"cmdGo", 6},  {"cmdBak", 5},
            {"cmdBak", 4}, {"cmdBak", 3}, {"cmdBak", 2}, {"cmdBak", 1},
        };
        // Every press goes to whatever page is in front, so a wrong step is caught at once and not
        // carried along. The walk reaches page 6 but does not press ">" there, so nothing is
        // scored or asked.
        for (const auto &[button, then] : walk) {
            press(front(), button);
            QCOMPARE(front(), questionPageName(then));
        }
        QCOMPARE(registry->loadedScreens().size(), 7);
        QCOMPARE(answersOnPages(), expected);
        // The product's own reader must agree with the buttons. It takes page and item counted
        // from 1: item 6 was given option 1 on page 2 and nothing on page 1.
        QCOMPARE(ReadAnswerSheet(*registry).at(3, 2), 3);
        QCOMPARE(ReadAnswerSheet(*registry).at(2, 6), 1);
        QCOMPARE(ReadAnswerSheet(*registry).at(1, 6), 0);
    }

    // From the answers to the labels, the strokes, the pixels and the report plan.
    void scoringPatterns_data()
    {
        // The columns are the chosen options, the totals they must give, the x position of each
        // total on the chart, and the reports in the order they are opened.
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<Totals>("expected");
        QTest::addColumn<Totals>("pointX"); // twips
        QTest::addColumn<QStringList>("plan");
        // A total stands at 2160 + 240 * total twips, so 18 gives 2160 + 4320 = 6480.
        const Totals at18{6480, 6480, 6480, 6480, 6480, 6480, 6480};
        // The plan runs from the last scale to the first. Each report opens above the one before
        // it, so the first scale's report ends up in front.
        const auto lows =
            planNames({"frmRenmaLow", "frmSekininLow", "frmSinraiLow", "frmKintyouLow",
                       "frmBinkanLow", "frmKakusinLow", "frmIyokuLow"});
        // Six of the scales count 6 minus the option on odd pages and the option itself on even
        // ones. Option 1 throughout gives 3 * 5 + 3 * 1 = 18. The second scale turns the pages
        // round and reaches 18 as well. A total of 18 lies in neither band, so no report follows.
        QTest::newRow("all ほとんど")
            << uniform(1) << Totals{18, 18, 18, 18, 18, 18, 18} << at18 << QStringList();
        // Option 3 is worth 3 in either direction, so 6 * 3 = 18 on every scale.
        QTest::newRow("all 時々") << uniform(3) << Totals{18, 18, 18, 18, 18, 18, 18} << at18
                                  << QStringList();
        // Open items count as 0, a value no chosen option gives. The line then runs straight down
        // at 2160, and every scale falls in the low band.
        QTest::newRow("nothing answered")
            << uniform(0) << Totals{} << Totals{2160, 2160, 2160, 2160, 2160, 2160, 2160} << lows;
        // This row shows the direction of the first page by itself: option 1 is worth 5 on six
        // scales and 1 on the second. The positions are 2160 + 1200 = 3360 and 2160 + 240 = 2400.
        QTest::newRow("page 1 only, all ほとんど")
            << byScale({{{1, 0, 0, 0, 0, 0},
                         {1, 0, 0, 0, 0, 0},
                         {1, 0, 0, 0, 0, 0},
                         {1, 0, 0, 0, 0, 0},
                         {1, 0, 0, 0, 0, 0},
                         {1, 0, 0, 0, 0, 0},
                         {1, 0, 0, 0, 0, 0}}})
            << Totals{5, 1, 5, 5, 5, 5, 5} << Totals{3360, 2400, 3360, 3360, 3360, 3360, 3360}
            << lows;
        // The highest total, 6 * 5 = 30, needs options 1 and 5 in turn. The second scale begins
        // with 5 because its direction is reversed. The line lies at 2160 + 7200 = 9360.
        QTest::newRow("every scale 30")
            << byScale({{{1, 5, 1, 5, 1, 5},
                         {5, 1, 5, 1, 5, 1},
                         {1, 5, 1, 5, 1, 5},
                         {1, 5, 1, 5, 1, 5},
                         {1, 5, 1, 5, 1, 5},
                         {1, 5, 1, 5, 1, 5},
                         {1, 5, 1, 5, 1, 5}}})
            << Totals{30, 30, 30, 30, 30, 30, 30}
            << Totals{9360, 9360, 9360, 9360, 9360, 9360, 9360}
            << planNames({"frmRenmaHigh", "frmSekininHigh", "frmSinraiHigh", "frmKintyouHigh",
                          "frmBinkanHigh", "frmKakusinHigh", "frmIyokuHigh"});
        // The first two scales get the same answers and end at opposite extremes, 6 and 30. This
        // also gives the chart's most slanted segment. The five scales at 18 add no report, so the
        // plan holds two names.
        QTest::newRow("drive 6, assertiveness 30")
            << byScale({{{5, 1, 5, 1, 5, 1},
                         {5, 1, 5, 1, 5, 1},
                         {3, 3, 3, 3, 3, 3},
                         {3, 3, 3, 3, 3, 3},
                         {3, 3, 3, 3, 3, 3},
                         {3, 3, 3, 3, 3, 3},
                         {3, 3, 3, 3, 3, 3}}})
            << Totals{6, 30, 18, 18, 18, 18, 18} << Totals{3600, 9360, 6480, 6480, 6480, 6480, 6480}
            << planNames({"frmKakusinHigh", "frmIyokuLow"});
        // The reverse of the row before, with the last scale at 1 + 1 + 1 + 1 + 3 + 3 = 10, the
        // upper edge of the low band.
        QTest::newRow("drive 30, assertiveness 6, discipline 10")
            << byScale({{{1, 5, 1, 5, 1, 5},
                         {1, 5, 1, 5, 1, 5},
                         {3, 3, 3, 3, 3, 3},
                         {3, 3, 3, 3, 3, 3},
                         {3, 3, 3, 3, 3, 3},
                         {3, 3, 3, 3, 3, 3},
                         {5, 1, 5, 1, 3, 3}}})
            << Totals{30, 6, 18, 18, 18, 18, 10} << Totals{9360, 3600, 6480, 6480, 6480, 6480, 4560}
            << planNames({"frmRenmaLow", "frmKakusinLow", "frmIyokuHigh"});
        // Both sides of both limits: 10 gets a low report and 11 none, 24 none and 25 a high one.
        // Open items make these sums possible, such as 3 + 3 + 3 + 2 = 11 for the first scale and
        // 5 + 5 + 5 + 5 + 4 = 24 for the third.
        QTest::newRow("band edges, items left open")
            << byScale({{{3, 3, 3, 0, 0, 2},
                         {5, 1, 5, 1, 5, 0},
                         {1, 5, 1, 5, 2, 0},
                         {0, 0, 0, 0, 1, 5},
                         {1, 5, 1, 5, 1, 0},
                         {0, 0, 0, 0, 0, 4},
                         {0, 0, 0, 0, 0, 5}}})
            << Totals{11, 25, 24, 10, 25, 4, 5} << Totals{4800, 8160, 7920, 4560, 8160, 3120, 3360}
            << planNames({"frmRenmaLow", "frmSekininLow", "frmSinraiHigh", "frmKintyouLow",
                          "frmKakusinHigh"});
    }
    void scoringPatterns()
    {
        QFETCH(Answers, answers);
        QFETCH(Totals, expected);
        QFETCH(Totals, pointX);
        QFETCH(QStringList, plan);
        startAtMenu();
        press("frmBunseki", "cmdVelmo");
        answerWithMouse(answers);
        // Checked before scoring, so a failure in clicking the options is not taken for a failure
        // in the sums.
        QCOMPARE(answersOnPages(), answers);
        // When the row leaves items open, this press raises the question first, and the default
        // reply lets the scoring go on.
        press(questionPageName(6), "cmdGo");
        QCOMPARE(totals(), expected);
        QCOMPARE(front(), QStringLiteral("frmSaiten"));
        Screen *profile = loaded("frmSaiten");
        QTRY_VERIFY(profile->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), profile->control("cmdPrint"));
        QCOMPARE(registry->loadedScreens().size(), 8); // the pages wait beneath it

        // Labels: the bare number, right-aligned to the label's edge.
        for (Scale s : allScales()) {
            LabelControl *label = profile->label(qs(scaleInfo(s).scoreLabel));
            QVERIFY(label);
            QCOMPARE(label->caption(), QString::number(expected[std::size_t(scaleNumber(s) - 1)]));
            const LabelLayout &layout = label->textLayout();
            QCOMPARE(layout.lineCount, 1);
            // The start of the first glyph plus the width of the line is its right end, which must
            // lie at 435 twips, or 29 pixels. This holds for one digit and for two.
            QVERIFY(qAbs(layout.glyphs.first().origin.x() + layout.lineWidths[0] -
                         twipsToPxF(435)) < 0.01);
        }

        // 18 strokes: each segment unshifted, then +10, then -10 twips.
        QTRY_COMPARE(profile->canvasLines().size(), 18);
        // Seven rows, 960 twips apart, are joined by six segments of three strokes, which makes
        // 18. The first segment runs from y 1680 to y 2640.
        for (int seg = 0; seg < 6; ++seg) {
            const int y1 = 1680 + 960 * seg, y2 = y1 + 960;
            const int shifts[] = {0, 10, -10};
            for (int n = 0; n < 3; ++n) {
                // Strokes are recorded segment by segment, so the shifts vary fastest: index 4 is
                // the second stroke of the second segment. Both ends of a stroke get the same
                // shift, and the y values get none.
                const Screen::CanvasLine &stroke = profile->canvasLines().at(seg * 3 + n);
                const QLineF want(twipsToPxF(pointX[seg] + shifts[n]), twipsToPxF(y1),
                                  twipsToPxF(pointX[seg + 1] + shifts[n]), twipsToPxF(y2));
                // The length of a line between the wanted and the drawn point is their distance,
                // so each end is checked in x and y together.
                QVERIFY2(QLineF(stroke.line.p1(), want.p1()).length() < 1e-6 &&
                             QLineF(stroke.line.p2(), want.p2()).length() < 1e-6,
                         qPrintable(QStringLiteral("segment %1 stroke %2").arg(seg).arg(n)));
                QCOMPARE(stroke.color, QColor(profileRed));
            }
        }

        // On screen: near each row the red line stands at 2160 + 240 * total twips,
        // and nowhere else; where a grid rule meets it, the rule is on top.
        const QImage shot = profile->grab().toImage();
        for (int seg = 0; seg < 6; ++seg) {
            // There are 15 twips to a pixel, so the rows begin at pixel 112 and lie 64 pixels
            // apart.
            const qreal x1 = pointX[seg] / 15.0, x2 = pointX[seg + 1] / 15.0;
            const int y1 = (1680 + 960 * seg) / 15, y2 = y1 + 64;
            // Just below the upper row, and above the name labels of the lower one.
            for (int y : {y1 + 3, y2 - 24}) {
                // The place of the line at this height, found by proportion. From total 6 to total
                // 30 it goes from x 240 to x 624, so three pixels below the row it stands at 240 +
                // 384 * 3 / 64 = 258.
                const qreal x = x1 + (x2 - x1) * (y - y1) / 64.0;
                const qreal run = qAbs(x2 - x1) / 64.0; // a slanted line's run along one pixel row
                const QList<int> red = redColumns(shot, y);
                QVERIFY2(!red.isEmpty(), qPrintable(QStringLiteral("no line at y %1").arg(y)));
                // Every red column of the row must be near the line, so stray red anywhere fails.
                // The margin is half the run plus 1.5 pixels for the shifted strokes and rounding:
                // with a run of 6 pixels, 4.5 to either side.
                for (int column : red)
                    QVERIFY2(
                        qAbs(column - x) <= run / 2 + 1.5,
                        qPrintable(
                            QStringLiteral("red at %1,%2, line at %3").arg(column).arg(y).arg(x)));
                // The rules stand every 1200 twips from 3360 to 9360, which is every five points
                // from 5 to 30. Only an upright segment can lie wholly on one. There the middle
                // column must not be red, while the search above must still find red beside the
                // rule.
                const bool onRule = x1 == x2 && (pointX[seg] - 3360) % 1200 == 0 &&
                                    pointX[seg] >= 3360 && pointX[seg] <= 9360;
                if (onRule)
                    QVERIFY(!isRed(shot, int(x1), y));
            }
        }

        // The report sequence: the plan in order, then the test is closed.
        QSignalSpy created(registry.get(), &ScreenRegistry::loadedScreen);
        QPointer<Screen> gone = profile;
        press("frmSaiten", "cmdHoukoku");
        QStringList shown;
        for (const QList<QVariant> &args : created)
            shown << args.at(0).toString();
        QCOMPARE(shown, plan);
        // The pages and the profile must be gone, with the reports standing on the menu in the
        // order of the plan.
        QCOMPARE(registry->stackingOrder(), QStringList{"frmBunseki"} << plan);
        QCOMPARE(registry->loadedScreens().size(), 1 + plan.size());
        QCOMPARE(totals(), expected);
        // Each press unloads the report in front and uncovers the one opened before it. With an
        // empty plan the menu is already in front and the loop does not run.
        while (front() != QStringLiteral("frmBunseki"))
            press(front(), "cmdKakunin");
        settle();
        QVERIFY(!gone);

        // A new test after the report runs on fresh pages.
        created.clear();
        press("frmBunseki", "cmdVelmo");
        // Six new pages, where a restart after "中止" makes none, because the report step unloaded
        // the old ones.
        QCOMPARE(created.count(), 6);
        QCOMPARE(chosenOptions(), 0);
        // Starting a test keeps the last result; the totals change at the next scoring.
        QCOMPARE(totals(), expected);
    }

    // Menu, six pages and the profile by keyboard alone: Tab, Space and Enter.
    void aWholeTestByKeyboard()
    {
        startAtMenu();
        Screen *menu = loaded("frmBunseki");
        auto focused = [] { return QApplication::focusWidget(); };
        // The focus is looked up again for every key, so after a Tab or a change of window the
        // next key goes where a player's would.
        auto key = [&](int k) { QTest::keyClick(focused(), Qt::Key(k)); };
        QCOMPARE(focused(), menu->control("cmdIyoku"));
        for (const char *next : {"cmdKakusin", "cmdbinnkan", "cmdKintyou", "cmdSinrai",
                                 "cmdSekinin", "cmdRenma", "cmdVelmo"}) {
            key(Qt::Key_Tab);
            QCOMPARE(focused()->objectName(), QString::fromUtf8(next));
        }
        key(Qt::Key_Space);

        // A mixed pattern with some items left open.
        Answers given{};
        // An item is left open when page times item is a multiple of 4; otherwise the option is
        // (page + item) % 5 + 1. Page 1, item 4 stays open, and page 2, item 3 gets option 1. The
        // fourth item is open on every page, so its scale must come to 0.
        for (int p = 1; p <= pageCount; ++p)
            for (int k = 1; k <= itemsPerPage; ++k)
                given[p - 1][k - 1] = (p * k) % 4 ? (p + k) % 5 + 1 : 0;

        for (int p = 1; p <= pageCount; ++p) {
            Screen *s = page(p);
            QTRY_VERIFY(s->isActiveWindow());
            // Each page must come up with the focus on ">", where the walk over its controls
            // begins and ends.
            QCOMPARE(focused(), s->control("cmdGo"));
            // The keyboard order: ">", "<", the options item by item, "中止", around again.
            QStringList order{"cmdGo"};
            // Page 1 has no "<" in its Tab order, as there is no page before it.
            if (p > 1)
                order << "cmdBak";
            for (int k = 1; k <= itemsPerPage; ++k)
                for (int i = 1; i <= optionCount; ++i)
                    order << optionName(k, i);
            order << "cmdMain"
                  << "cmdGo";
            // Starts at 1 because the focus is already on the first name. The last Tab comes back
            // to ">", ready for the key that leaves the page.
            for (int n = 1; n < order.size(); ++n) {
                key(Qt::Key_Tab);
                QCOMPARE(focused()->objectName(), order[n]);
                if (order[n].startsWith("optToi")) {
                    // In "optToi05(3)" the item stands at positions 6 and 7 and the option at
                    // position 9.
                    const int k = order[n].mid(6, 2).toInt(), i = order[n].mid(9, 1).toInt();
                    // Tab visits every option, chosen or not, so Space is pressed only on the one
                    // wanted.
                    if (given[p - 1][k - 1] == i)
                        key(Qt::Key_Space);
                }
            }
            // Odd pages are left with Return and even ones with Space, so both keys are tried. On
            // page 6 the open items raise the question, which the scripted desktop answers.
            key(p % 2 ? Qt::Key_Return : Qt::Key_Space);
        }
        QCOMPARE(answersOnPages(), given);
        // For the first scale the options are 3, 4, 5, open, 2, 3. With odd pages turned round
        // they count 3 + 4 + 1 + 0 + 4 + 3 = 15.
        QCOMPARE(totals(), (Totals{15, 8, 13, 0, 16, 8, 19}));

        Screen *profile = loaded("frmSaiten");
        QTRY_VERIFY(profile->isActiveWindow());
        QCOMPARE(focused(), profile->control("cmdPrint"));
        key(Qt::Key_Tab);
        QCOMPARE(focused(), profile->control("cmdHoukoku"));
        key(Qt::Key_Enter);
        // The scales at 8, 0 and 8 are in the low band and the other four lie between the bands,
        // so three reports open.
        QCOMPARE(registry->stackingOrder(),
                 (QStringList{"frmBunseki", "frmSekininLow", "frmKintyouLow", "frmKakusinLow"}));
        // The plan backwards, since the last report opened is in front.
        for (const char *report : {"frmKakusinLow", "frmKintyouLow", "frmSekininLow"}) {
            QCOMPARE(front(), QString::fromUtf8(report));
            QTest::keyClick(loaded(report)->control("cmdKakunin"), Qt::Key_Space);
        }
        QCOMPARE(registry->loadedScreens(), QStringList{"frmBunseki"});
    }

    // 回答終了 with items open names them; the safe answer (the default, by
    // mouse, Return or Escape: tst_qtdesktop) goes back to the first open
    // item, and scoring anyway scores them as 0 as before. With nothing open
    // nothing is asked.
    void openItemsAreNamedBeforeScoring_data()
    {
        QTest::addColumn<bool>("scored");
        QTest::newRow("テストに戻る") << false;
        QTest::newRow("このまま採点する") << true;
    }

    void openItemsAreNamedBeforeScoring()
    {
        QFETCH(bool, scored);
        // Onward stands for scoring anyway, and Acknowledge for the safe answer that returns to
        // the test.
        questionAnswer = scored ? Desktop::Reply::Onward : Desktop::Reply::Acknowledge;
        Answers given = uniform(5);
        given[1][4] = 0; // page 2, item 5
        given[5][6] = 0; // page 6, item 7
        startAtMenu();
        press("frmBunseki", "cmdVelmo");
        answerWithMouse(given);
        press(questionPageName(6), "cmdGo");
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].startsWith(QStringLiteral("まだ答えていない質問が２問あります。")),
                 qPrintable(questions[0]));
        // The open items are named in page order, with page and item counted from 1.
        QVERIFY2(questions[0].contains(QStringLiteral("２ページの問５、６ページの問７")),
                 qPrintable(questions[0]));
        settle();
        if (scored) {
            QCOMPARE(front(), QStringLiteral("frmSaiten"));
            QVERIFY(totals() != Totals{});
            QCOMPARE(answersOnPages(), given);
            return;
        }
        // Going back must happen before any scoring, so the totals are still the zeros set before
        // the test.
        QCOMPARE(totals(), Totals{});
        QVERIFY(!loaded("frmSaiten"));
        QCOMPARE(front(), questionPageName(2));
        // The player is put on the first option of the first open item, not merely on its page.
        QCOMPARE(page(2)->focusWidget(), option(2, 5, 1));
        QCOMPARE(answersOnPages(), given);

        // Answered now: 回答終了 scores without a question.
        QTest::mouseClick(option(2, 5, 3), Qt::LeftButton);
        QTest::mouseClick(option(6, 7, 3), Qt::LeftButton);
        // Page 2 is in front, but press reaches page 6 by name, so the walk back there is not
        // needed.
        press(questionPageName(6), "cmdGo");
        // The count is still the one from the first press, so no second question came.
        QCOMPARE(questions.size(), 1);
        QCOMPARE(front(), QStringLiteral("frmSaiten"));
    }

    // Many open items: the first few by name and the rest counted.
    void manyOpenItemsAreCounted()
    {
        startAtMenu();
        press("frmBunseki", "cmdVelmo");
        press(questionPageName(1), "cmdGo");
        press(questionPageName(2), "cmdGo");
        press(questionPageName(3), "cmdGo");
        press(questionPageName(4), "cmdGo");
        press(questionPageName(5), "cmdGo");
        press(questionPageName(6), "cmdGo");
        QCOMPARE(questions.size(), 1);
        // Six pages of seven items make 42 open. The first six are named, three to a line, and 42
        // - 6 = 36 are counted. The message is compared whole, line breaks included.
        QCOMPARE(questions[0],
                 QStringLiteral("まだ答えていない質問が４２問あります。\n"
                                "１ページの問１、１ページの問２、１ページの問３、\n"
                                "１ページの問４、１ページの問５、１ページの問６\n"
                                "ほか３６問\n\n"
                                "答えないまま採点すると、その質問は０点として数えられ、\n"
                                "得点が実際より低く出ます。"));
    }

    // A profile left loaded (the menu brought up from the task bar) never shows
    // one test's scores under another test's line.
    void aSecondFinishOpensAFreshProfile()
    {
        startAtMenu();
        press("frmBunseki", "cmdVelmo");
        answerWithMouse(uniform(1));
        press(questionPageName(6), "cmdGo");
        QPointer<Screen> first = loaded("frmSaiten");
        // Waits for the first line to be drawn, so there is a finished picture at total 18 that
        // could wrongly be kept.
        QTRY_COMPARE(first->canvasLines().size(), 18);
        registry->show(QStringLiteral("frmBunseki"));

        // Starts a second test while the first profile is still loaded. The pages are cleared by
        // this, so walking through them leaves every item open.
        press("frmBunseki", "cmdVelmo");
        press(questionPageName(1), "cmdGo"); // nothing answered on the way
        press(questionPageName(2), "cmdGo");
        press(questionPageName(3), "cmdGo");
        press(questionPageName(4), "cmdGo");
        press(questionPageName(5), "cmdGo");
        press(questionPageName(6), "cmdGo");
        QCOMPARE(totals(), Totals{});
        Screen *second = loaded("frmSaiten");
        // A new window is required, not the old one with new numbers.
        QVERIFY(second && second != first);
        QCOMPARE(front(), QStringLiteral("frmSaiten"));
        QCOMPARE(second->label("lblIyoku")->caption(), QStringLiteral("0"));
        QTRY_COMPARE(second->canvasLines().size(), 18);
        // The first stroke starts at 2160 twips, the place of total 0. A line kept from the first
        // test would start at 6480.
        QCOMPARE(second->canvasLines().first().line.x1(), twipsToPxF(2160));
        settle();
        QVERIFY(!first);
    }

    // Each activation draws the line again, over itself: the picture stays the same.
    void activationRedrawsTheSameLine()
    {
        startAtMenu();
        press("frmBunseki", "cmdVelmo");
        // The totals come to 30, 30 and five times 18, so the line has upright parts and a slanted
        // one. A redraw that was shifted or thickened would change pixels in either kind.
        answerWithMouse(byScale({{{1, 5, 1, 5, 1, 5},
                                  {5, 1, 5, 1, 5, 1},
                                  {2, 2, 2, 2, 2, 2},
                                  {3, 3, 3, 3, 3, 3},
                                  {4, 4, 4, 4, 4, 4},
                                  {5, 5, 5, 5, 5, 5},
                                  {1, 1, 1, 1, 1, 1}}}));
        press(questionPageName(6), "cmdGo");
        Screen *profile = loaded("frmSaiten");
        QTRY_COMPARE(profile->canvasLines().size(), 18);
        const QImage before = profile->grab().toImage();

        registry->show(QStringLiteral("frmBunseki"));
        // The menu must really have become active first; otherwise showing the profile would be no
        // change and no activation would follow.
        QTRY_VERIFY(loaded("frmBunseki")->isActiveWindow());
        QSignalSpy activated(registry.get(), &ScreenRegistry::activatedScreen);
        registry->show(QStringLiteral("frmSaiten"));
        QTRY_VERIFY(activated.contains(QVariantList{QStringLiteral("frmSaiten")}));
        // Strokes added to the old list instead of replacing it would make 36.
        QCOMPARE(profile->canvasLines().size(), 18); // drawn again, over itself
        QCOMPARE(profile->grab().toImage(), before);
        QCOMPARE(profile->label("lblSinrai")->caption(), QStringLiteral("18"));
    }

    // Without a printer the failure is told; the buttons are back before and after it.
    void printingLeavesTheProfileAsItWas()
    {
        // Printing is sure to fail only when the print server address leads nowhere. The check
        // stops the test before it could reach a real printer.
        QVERIFY(qEnvironmentVariable("CUPS_SERVER").startsWith("/nonexistent"));
        startAtMenu();
        press("frmBunseki", "cmdVelmo");
        answerWithMouse(uniform(2));
        press(questionPageName(6), "cmdGo");
        Screen *profile = loaded("frmSaiten");
        QTRY_COMPARE(profile->canvasLines().size(), 18);
        // The comparison before and after printing is limited to this part of the window.
        const QRect chart = twipsRect(3000, 400, 6700, 8100);
        const QImage before = profile->grab(chart).toImage();

        // The second round shows that a failed attempt leaves nothing behind that hinders the
        // next.
        for (int round = 0; round < 2; ++round) {
            QStringList seen;
            // The general handler is taken out and one reply is queued for the failure message,
            // which the handler would have logged as unexpected.
            desktop->answerer = nullptr;
            desktop->answer(Desktop::Reply::Acknowledge);
            desktop->whilePrompting = [&](const Desktop::Prompt &prompt) {
                seen << prompt.text;
                // Two truth values added together: 2 means both buttons are visible while the
                // message is up.
                seen << QString::number(profile->control("cmdPrint")->isVisible() +
                                        profile->control("cmdHoukoku")->isVisible());
            };
            press("frmSaiten", "cmdPrint");
            // The callback refers to the list of this round, so it is removed before that list
            // goes out of scope.
            desktop->whilePrompting = nullptr;
            // One message leaves two entries, its text and the button count, so this also proves
            // there was exactly one message.
            QCOMPARE(seen.size(), 2);
            QVERIFY2(seen[0].startsWith(QStringLiteral("印刷できませんでした")),
                     qPrintable(seen[0]));
            QCOMPARE(seen[1], QStringLiteral("2"));
            QVERIFY(profile->control("cmdPrint")->isVisible());
            QVERIFY(profile->control("cmdHoukoku")->isVisible());
            QCOMPARE(registry->loaded("frmSaiten"), profile);
            QCOMPARE(front(), QStringLiteral("frmSaiten"));
        }
        settle();
        QCOMPARE(profile->grab(chart).toImage(), before);
        // The line may have been drawn again in the meantime, but only as whole sets of 18
        // strokes.
        QCOMPARE(profile->canvasLines().size() % 18, 0);

        // And the report button works as before.
        press("frmSaiten", "cmdHoukoku");
        QVERIFY(!registry->isLoaded("frmSaiten"));
    }
};

// Supplies main() with a QApplication, which the windows need. The generated moc file is included
// after it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestRoad)
#include "tst_road.moc"
