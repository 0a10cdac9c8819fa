// What a screen reader and a keyboard user get from the real screens: a
// Japanese name and the right role for every control, options named by item
// and column with their checked state, arrow keys within an item's options,
// and a focus that can be seen on every control that takes it.

#include "demo.h"
#include "questionpages.h"
#include "registry.h"
#include "screen.h"
#include "screens.h"
#include "scripteddesktop.h"
#include "support.h"
#include "units.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QtTest>

using namespace velmo;
using namespace velmo::ui;

namespace
{

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(QObject *object)
{
    QAccessibleInterface *iface = accessible(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

bool hasJapanese(const QString &text)
{
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

QAccessible::Role expectedRole(QWidget *w)
{
    if (qobject_cast<OptionButton *>(w))
        return QAccessible::RadioButton;
    if (qobject_cast<CommandButton *>(w))
        return QAccessible::Button;
    if (qobject_cast<FrameControl *>(w))
        return QAccessible::Grouping;
    if (qobject_cast<LabelControl *>(w) || qobject_cast<PictureBox *>(w))
        return QAccessible::StaticText;
    if (qobject_cast<ImageControl *>(w))
        return QAccessible::Graphic;
    if (qobject_cast<LineControl *>(w))
        return QAccessible::Separator;
    return QAccessible::NoRole;
}

OptionButton *option(Screen &page, int item, int i)
{
    return page.option(
        QStringLiteral("optToi%1").arg(item, 2, 10, QLatin1Char('0')).toUtf8().constData(), i);
}

Screen &showActive(ScreenRegistry &registry, const QString &name)
{
    registry.show(name);
    Screen &screen = registry.screen(name);
    if (!QTest::qWaitForWindowActive(&screen))
        qWarning("%s did not become active", qPrintable(name));
    return screen;
}

// Pixels that differ between two grabs of the same widget.
int changedPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

} // namespace

class TestAccess : public velmo::test::TestCase
{
    Q_OBJECT

  private:
    void initEach() override
    {
        m_registry = std::make_unique<ScreenRegistry>(m_desktop);
        screens::defineAll(*m_registry);
    }

    void cleanupEach() override
    {
        m_registry.reset();
        velmo::test::settle(3);
    }

  private slots:
    void initTestCase()
    {
        installFonts();
        velmo::demo::setTotals();
    }

    void everyControlNamed()
    {
        for (const QString &name : screens::screenNames()) {
            QVERIFY2(m_registry->isDefined(name), qPrintable(name));
            Screen &screen = m_registry->screen(name);
            QAccessibleInterface *window = accessible(&screen);
            QVERIFY(window);
            QCOMPARE(window->text(QAccessible::Name), screen.windowTitle());
            QCOMPARE(window->role(), QAccessible::Window); // a frame to a screen reader
            QVERIFY2(!screen.windowTitle().isEmpty(), qPrintable(name));
            QList<QObject *> inTree;
            for (int i = 0; i < window->childCount(); ++i)
                inTree << window->child(i)->object();
            for (QWidget *w : screen.controls()) {
                const QString where = name + QLatin1Char('/') + w->objectName();
                QAccessibleInterface *iface = accessible(w);
                QVERIFY2(iface, qPrintable(where));
                QCOMPARE(iface->role(), expectedRole(w));
                // Rules, lines, pictures and empty drawing areas are left out of
                // what a screen reader walks; everything else is in it.
                auto *box = qobject_cast<PictureBox *>(w);
                const bool decoration = qobject_cast<LineControl *>(w) ||
                                        qobject_cast<ImageControl *>(w) || (box && box->isEmpty());
                if (w->parentWidget() == &screen)
                    QVERIFY2(inTree.contains(w) != decoration, qPrintable(where));
                if (decoration)
                    continue;
                const QString spoken = iface->text(QAccessible::Name);
                if (auto *label = qobject_cast<LabelControl *>(w)) {
                    if (name == QLatin1String("frmSaiten") &&
                        w->objectName().startsWith(QLatin1String("lbl")))
                        continue; // a score, read with its scale (below)
                    // A label is read as it is shown, spaces and all.
                    QCOMPARE(spoken, label->caption());
                    continue;
                }
                QVERIFY2(hasJapanese(spoken), qPrintable(where + QLatin1String(": ") + spoken));
            }
        }
    }

    void profileScoresAreSpokenWithTheirScales()
    {
        Screen &profile = showActive(*m_registry, QStringLiteral("frmSaiten"));
        const QStringList expected{QStringLiteral("意欲 27"),   QStringLiteral("確信 8"),
                                   QStringLiteral("敏感さ 15"), QStringLiteral("緊張の制御 25"),
                                   QStringLiteral("信頼 10"),   QStringLiteral("個人的責任 18"),
                                   QStringLiteral("自己練磨 6")};
        const char *labels[] = {"lblIyoku",  "lblKakusin", "lblBinkan", "lblKintyou",
                                "lblSinrai", "lblSekinin", "lblRenma"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(nameOf(profile.control(labels[i])), expected[i]);
        // All seven as the window's description, spoken when it comes to the front.
        QCOMPARE(accessible(&profile)->text(QAccessible::Description),
                 expected.join(QStringLiteral("、")));
        // On screen the score alone.
        QCOMPARE(profile.label(QStringLiteral("lblIyoku"))->caption(), QStringLiteral("27"));
    }

    void reportReadsInOrder()
    {
        // Left column, then right; prose drawn into picture boxes included.
        Screen &report = showActive(*m_registry, QStringLiteral("frmIyokuHigh"));
        QAccessibleInterface *window = accessible(&report);
        QStringList tree;
        for (int i = 0; i < window->childCount(); ++i)
            tree << window->child(i)->object()->objectName();
        // Drawn on top of the labels, the picture boxes are made after them, yet
        // are read where they stand in the text.
        QCOMPARE(tree, QStringList({"cmdPrint", "cmdKakunin", "lblHyoudai", "Label1", "Picture1",
                                    "Label3", "Picture2", "Label6", "Label5", "Label7", "Label8"}));
        QCOMPARE(nameOf(report.control("Label1")), report.label("Label1")->caption());
    }

    // After the buttons Tab reaches the reading stops, and each offers its
    // words as text for say-all: the title the whole screen, a score itself.
    void tabReachesWhatSayAllReads_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("report") << "frmIyokuHigh" << QStringList{"lblHyoudai"};
        QTest::newRow("report, split comments") << "frmSinraiHigh" << QStringList{"lblHyoudai"};
        QTest::newRow("explanation") << "frmKakusin" << QStringList{"lblHyoudai"};
        QTest::newRow("profile") << "frmSaiten"
                                 << QStringList{"lblIyoku",   "lblKakusin", "lblBinkan",
                                                "lblKintyou", "lblSinrai",  "lblSekinin",
                                                "lblRenma"};
    }

    void tabReachesWhatSayAllReads()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, stops);
        Screen &s = showActive(*m_registry, screen);
        const QList<QWidget *> buttons = s.tabOrder();
        QCOMPARE(QApplication::focusWidget(), buttons.first());
        QStringList reached;
        for (qsizetype i = 1; i < buttons.size() + stops.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (i >= buttons.size())
                reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, stops);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons.first());

        for (const QString &name : stops) {
            QAccessibleTextInterface *text = accessible(s.control(name))->textInterface();
            QVERIFY2(text, qPrintable(name));
            const QString words = text->text(0, text->characterCount());
            if (name != QLatin1String("lblHyoudai")) {
                QCOMPARE(words, nameOf(s.control(name)));
                continue;
            }
            // Every spoken control's words, in the order the window is read,
            // one line each; the lines of a paragraph run on. Nothing of the
            // buttons, rules or pictures.
            QAccessibleInterface *window = accessible(&s);
            qsizetype at = 0;
            for (int i = 0; i < window->childCount(); ++i) {
                QObject *o = window->child(i)->object();
                if (qobject_cast<QAbstractButton *>(o))
                    continue;
                const QString spoken = window->child(i)->text(QAccessible::Name);
                const qsizetype found = words.indexOf(spoken, at);
                QVERIFY2(found >= at, qPrintable(o->objectName()));
                at = found + spoken.size();
            }
            QCOMPARE(at, words.size());
            // A sentence is heard whole: no line longer than a heading breaks off
            // where the screen's line ended.
            for (const QString &line : words.split(QLatin1Char('\n')))
                QVERIFY2(line.size() <= 20 || QStringLiteral("。｡」）？！").contains(line.back()),
                         qPrintable(line));
            QVERIFY(words.startsWith(nameOf(s.control(QStringLiteral("lblHyoudai")))));
            QVERIFY(!words.contains(QStringLiteral("印刷")));
        }
        // Buttons and plain labels stay without text.
        QVERIFY(!accessible(buttons.first())->textInterface());
    }

    void buttonNames_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("forward arrow") << "frmKIVO2"
                                       << "cmdGo"
                                       << "次へ";
        QTest::newRow("back arrow") << "frmKIVO2"
                                    << "cmdBak"
                                    << "前へ";
        QTest::newRow("word caption") << "frmKIVO6"
                                      << "cmdGo"
                                      << "回答終了";
        QTest::newRow("menu") << "frmBunseki"
                              << "cmdVelmo"
                              << "テスト実行";
    }

    void buttonNames()
    {
        QFETCH(QString, screen);
        QFETCH(QString, button);
        QFETCH(QString, spoken);
        Screen &s = m_registry->screen(screen);
        QWidget *w = s.control(button);
        QVERIFY2(w, qPrintable(button));
        QCOMPARE(nameOf(w), spoken);
        QVERIFY(accessible(w)->actionInterface());
        QVERIFY(accessible(w)->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }

    // An option is read as its item and its column: "1ページ 問3 時々".
    void optionNames_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("first") << 1 << 1 << 1 << "1ページ 問1 ほとんど";
        QTest::newRow("item 3 standing lower") << 1 << 3 << 3 << "1ページ 問3 時々";
        QTest::newRow("upper row") << 4 << 4 << 2 << "4ページ 問4 しばしば";
        QTest::newRow("lower row") << 5 << 6 << 4 << "5ページ 問6 まれに";
        QTest::newRow("last") << 6 << 7 << 5 << "6ページ 問7 ほとんど無い";
    }

    void optionNames()
    {
        QFETCH(int, page);
        QFETCH(int, item);
        QFETCH(int, column);
        QFETCH(QString, spoken);
        Screen &s = m_registry->screen(screens::questionPageName(page));
        QCOMPARE(nameOf(option(s, item, column)), spoken);

        // The question is heard with every option, as one sentence; the page
        // says where it stands.
        QFile items(QStringLiteral(":/text/items.txt"));
        QVERIFY(items.open(QIODevice::ReadOnly));
        const QString sentence = QString::fromUtf8(items.readAll())
                                     .split(QLatin1Char('\n'))
                                     .value((page - 1) * 7 + item - 1)
                                     .remove(QLatin1Char('\r'));
        QVERIFY(sentence.endsWith(QStringLiteral("。")));
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(accessible(option(s, item, i))->text(QAccessible::Description), sentence);
        QCOMPARE(accessible(&s)->text(QAccessible::Description),
                 QStringLiteral("6ページ中%1ページ目").arg(page));

        // Every option of the page has a name of its own.
        QSet<QString> names;
        for (int k = 1; k <= 7; ++k)
            for (int i = 1; i <= 5; ++i)
                names.insert(nameOf(option(s, k, i)));
        QCOMPARE(names.size(), 35);
    }

    // The checked state follows the options, however they are chosen.
    void optionCheckedState()
    {
        Screen &s = m_registry->screen(screens::questionPageName(2));
        auto checked = [&](int item, int i) {
            return accessible(option(s, item, i))->state().checked;
        };
        for (int i = 1; i <= 5; ++i) {
            QVERIFY(accessible(option(s, 3, i))->state().checkable);
            QVERIFY(!checked(3, i));
        }
        option(s, 3, 2)->click();
        QVERIFY(checked(3, 2));

        // Pressed through the accessibility interface, as a screen reader does.
        QAccessibleActionInterface *action = accessible(option(s, 3, 4))->actionInterface();
        QVERIFY(action);
        action->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(checked(3, 4));
        QVERIFY(!checked(3, 2));
        QVERIFY(option(s, 3, 4)->isChecked());

        option(s, 3, 4)->clear();
        QVERIFY(!checked(3, 4));
    }

    void arrowKeys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("chosen");
        const int L = Qt::Key_Left, R = Qt::Key_Right, U = Qt::Key_Up, D = Qt::Key_Down;
        QTest::newRow("right") << 3 << QList<int>{R} << 4;
        QTest::newRow("down") << 2 << QList<int>{D} << 3;
        QTest::newRow("left") << 3 << QList<int>{L} << 2;
        QTest::newRow("up") << 4 << QList<int>{U} << 3;
        QTest::newRow("right from the last wraps") << 5 << QList<int>{R} << 1;
        QTest::newRow("left from the first wraps") << 1 << QList<int>{L} << 5;
        QTest::newRow("three steps") << 1 << QList<int>{R, R, R} << 4;
        QTest::newRow("there and back") << 2 << QList<int>{R, R, L} << 3;
    }

    void arrowKeys()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, keys);
        QFETCH(int, chosen);
        // Item 3 stands lower than the others on page 1; item 6 is in the lower rows.
        for (int item : {3, 6}) {
            Screen &s = showActive(*m_registry, screens::questionPageName(1));
            for (int k = 1; k <= 7; ++k)
                for (int i = 1; i <= 5; ++i)
                    option(s, k, i)->clear();
            option(s, 2, 5)->click(); // another item's answer stays
            option(s, item, start)->setFocus(Qt::TabFocusReason);
            QVERIFY(option(s, item, start)->hasFocus());
            for (int key : keys)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QCOMPARE(QApplication::focusWidget(), option(s, item, chosen));
            for (int i = 1; i <= 5; ++i)
                QCOMPARE(option(s, item, i)->isChecked(), i == chosen);
            QVERIFY(option(s, 2, 5)->isChecked());
            for (int k : {1, 4, 5, 7})
                for (int i = 1; i <= 5; ++i)
                    QVERIFY(!option(s, k, i)->isChecked());
        }
    }

    // Tab still steps through every option, one stop each, without choosing.
    void tabKeepsEveryOptionAStop()
    {
        Screen &s = showActive(*m_registry, screens::questionPageName(1));
        option(s, 1, 1)->setFocus(Qt::TabFocusReason);
        for (int i = 2; i <= 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), option(s, 1, i));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), option(s, 2, 1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), option(s, 1, 5));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(!option(s, 1, i)->isChecked());
        // A modified arrow is not a choice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
        QVERIFY(!option(s, 1, 4)->isChecked());
    }

    // Every control that can take the focus shows it: a ring around its edge,
    // checked or not.
    void focusVisible()
    {
        for (const QString &name : screens::screenNames()) {
            Screen &screen = showActive(*m_registry, name);
            velmo::test::settle(3);
            int seen = 0;
            for (QWidget *w : screen.tabOrder()) {
                if (!w->isVisible() || !w->isEnabled())
                    continue;
                const QString where = name + QLatin1Char('/') + w->objectName();
                auto *opt = qobject_cast<OptionButton *>(w);
                for (bool checked : {false, true}) {
                    if (checked && !opt)
                        continue;
                    if (opt)
                        checked ? opt->click() : opt->clear();
                    w->setFocus(Qt::TabFocusReason);
                    QVERIFY2(w->hasFocus(), qPrintable(where));
                    const QImage focused = w->grab().toImage();
                    screen.setFocus(Qt::OtherFocusReason);
                    w->clearFocus();
                    QVERIFY(!w->hasFocus());
                    const QImage plain = w->grab().toImage();
                    const int ring = 2 * (w->width() + w->height());
                    QVERIFY2(changedPixels(focused, plain) >= ring,
                             qPrintable(where + (checked ? QLatin1String(" checked") : QString())));
                }
                ++seen;
            }
            QVERIFY2(seen > 0 || screen.tabOrder().isEmpty(), qPrintable(name));
            m_registry->unload(name);
            velmo::test::settle(3);
        }
    }

  private:
    velmo::test::ScriptedDesktop m_desktop;
    std::unique_ptr<ScreenRegistry> m_registry;
};

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
