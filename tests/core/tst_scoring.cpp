/*
 * Checks the questionnaire's scoring from the key table to the planned reports. Answers on 6 pages
 * of 7 items go through the item keys to seven scale totals; a total falls into a low, middle or
 * high band, and low and high ones name a report. The totals are shared state in mjBunseki that
 * ComputeTotals writes and PlanReports reads, so a test sets them before it asks for a plan.
 */
#include "scoring.h"
#include "support.h"

#include <QtTest>

#include <string>
#include <type_traits>

using namespace velmo;

namespace
{

// The catalogue's names are handed on as C strings, so only a literal may make
// one: a pointer, a string or a view may end in no NUL, or die before its user.
static_assert(!std::is_constructible_v<Literal, const char *>);
static_assert(!std::is_constructible_v<Literal, std::string>);
static_assert(!std::is_constructible_v<Literal, std::string_view>);

// Every item answered with one option.
AnswerSheet uniform(int option)
{
    AnswerSheet sheet;
    for (int p = 1; p <= pageCount; ++p)
        for (int k = 1; k <= itemsPerPage; ++k)
            sheet.set(p, k, option);
    return sheet;
}

using Totals = std::array<int, scaleCount>;

// Scales count from 1 and slots from 0, so the second number in a Totals row belongs to scale 2.
Totals currentTotals()
{
    Totals t{};
    for (Scale s : allScales())
        t[static_cast<std::size_t>(scaleNumber(s) - 1)] = mjBunseki::total(s);
    return t;
}

// Stores totals without an answer sheet, so a plan can be tested on any combination. A braced list
// shorter than seven is filled up with zeros, which count as low.
void setTotals(const Totals &t)
{
    for (Scale s : allScales())
        mjBunseki::setTotal(
            s, static_cast<std::int16_t>(t[static_cast<std::size_t>(scaleNumber(s) - 1)]));
}

// PlanReports takes no argument and works on the stored totals, so set them first. The list keeps
// the plan's order, which the comparisons therefore check too.
QStringList planAsStrings()
{
    QStringList out;
    for (auto name : PlanReports())
        out << velmo::test::qs(name);
    return out;
}

} // namespace

// Data columns and QFETCH need both types registered. The alias matters: written out, the comma in
// the array's template arguments would split the macro's argument in two.
Q_DECLARE_METATYPE(AnswerSheet)
Q_DECLARE_METATYPE(Totals)

class TestScoring : public velmo::test::TestCase
{
    Q_OBJECT
  private:
    void initEach() override { mjBunseki::resetTotals(); }

  private slots:
    void catalogueBindsEveryName()
    {
        // Every name follows its scale.
        QCOMPARE(allScales().size(), std::size_t(7));
        for (Scale s : allScales()) {
            const ScaleInfo &info = scaleInfo(s);
            QCOMPARE(info.scale, s);
            QCOMPARE(scaleAt(scaleNumber(s)), s);
            const std::string screen(info.explanationScreen);
            QCOMPARE(std::string(info.lowReport), screen + "Low");
            QCOMPARE(std::string(info.highReport), screen + "High");
        }
        // The loop above has no rule for buttons, titles and display names, so one scale's are
        // spelled out.
        QCOMPARE(scaleInfo(Scale::Binkan).menuButton, std::string_view("cmdbinnkan"));
        QCOMPARE(scaleInfo(Scale::Binkan).reportTitle, std::string_view("敏感"));
        QCOMPARE(scaleInfo(Scale::Binkan).name, std::string_view("敏感さ"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, scaleAt(8));
    }

    void bands_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("band");
        QTest::newRow("0") << 0 << int(Band::Low);
        // 10 and 11, like 24 and 25, sit on either side of a band limit, so a limit moved by one
        // fails a row.
        QTest::newRow("10") << 10 << int(Band::Low);
        QTest::newRow("11") << 11 << int(Band::Middle);
        QTest::newRow("24") << 24 << int(Band::Middle);
        QTest::newRow("25") << 25 << int(Band::High);
        QTest::newRow("30") << 30 << int(Band::High);
    }
    void bands()
    {
        QFETCH(int, total);
        QFETCH(int, band);
        QCOMPARE(int(bandOf(total)), band);
    }

    void keyFollowsItsTwoRules()
    {
        QCOMPARE(itemKeys().size(), std::size_t(42));
        std::array<int, scaleCount> perScale{};
        for (const ItemKey &key : itemKeys()) {
            // Comparing addresses also rules out two entries for one page and item, since the
            // lookup could return only one of them.
            QCOMPARE(&itemKey(key.page, key.item), &key);
            QCOMPARE(key.scale, scaleAt(key.item));
            ++perScale[static_cast<std::size_t>(key.item - 1)];
            const bool odd = key.page % 2 == 1;
            const bool second = key.item == 2;
            // Odd pages are reverse and even ones forward, but item 2 swaps this: page 1 item 1 is
            // reverse, page 1 item 2 forward, page 2 item 2 reverse.
            const Direction expected = (odd != second) ? Direction::Reverse : Direction::Forward;
            QCOMPARE(key.direction, expected);
        }
        for (int n : perScale)
            QCOMPARE(n, 6);
    }

    void optionScores()
    {
        for (int i = 1; i <= 5; ++i) {
            QCOMPARE(optionScore(Direction::Forward, i), i);
            QCOMPARE(optionScore(Direction::Reverse, i), 6 - i);
        }
        // 0 means unanswered and must score 0 both ways; 6 - 0 would give a skipped reverse item
        // more points than any answer.
        QCOMPARE(optionScore(Direction::Forward, 0), 0);
        QCOMPARE(optionScore(Direction::Reverse, 0), 0);
    }

    void totals_data()
    {
        QTest::addColumn<AnswerSheet>("sheet");
        QTest::addColumn<Totals>("expected");

        // Each scale has three reverse items worth 5 here and three forward ones worth 1: 15 + 3 =
        // 18.
        QTest::newRow("all almost-always") << uniform(1) << Totals{18, 18, 18, 18, 18, 18, 18};
        QTest::newRow("all sometimes") << uniform(3) << Totals{18, 18, 18, 18, 18, 18, 18};
        QTest::newRow("nothing answered") << AnswerSheet{} << Totals{0, 0, 0, 0, 0, 0, 0};

        AnswerSheet firstPage;
        for (int k = 1; k <= 7; ++k)
            firstPage.set(1, k, 1);
        QTest::newRow("only page 1, almost-always") << firstPage << Totals{5, 1, 5, 5, 5, 5, 5};

        // The pattern that takes every scale to its maximum.
        AnswerSheet top;
        for (int p = 1; p <= 6; ++p)
            for (int k = 1; k <= 7; ++k) {
                const bool odd = p % 2 == 1;
                // True for the reverse items, where option 1 scores 5; the forward ones need
                // option 5. Six items at 5 make 30.
                const bool high = (k == 2) ? !odd : odd;
                top.set(p, k, high ? 1 : 5);
            }
        QTest::newRow("every scale at 30") << top << Totals{30, 30, 30, 30, 30, 30, 30};

        AnswerSheet bottom;
        for (int p = 1; p <= 6; ++p)
            for (int k = 1; k <= 7; ++k)
                bottom.set(p, k, top.at(p, k) == 1 ? 5 : 1);
        QTest::newRow("every scale at 6") << bottom << Totals{6, 6, 6, 6, 6, 6, 6};

        AnswerSheet mixed;
        mixed.set(2, 3, 4); // forward: 4
        mixed.set(3, 3, 2); // reverse: 4
        mixed.set(6, 2, 5); // reverse: 1
        // Scale 3 adds 4 + 4 = 8 from two pages, and unanswered items add nothing.
        QTest::newRow("a few items") << mixed << Totals{0, 1, 8, 0, 0, 0, 0};
    }
    void totals()
    {
        QFETCH(AnswerSheet, sheet);
        QFETCH(Totals, expected);
        setTotals({3, 3, 3, 3, 3, 3, 3}); // stale values must not leak in
        // Computing is pure; only ComputeTotals writes the module's totals.
        QCOMPARE(totalsOf(sheet), expected);
        QCOMPARE(currentTotals(), (Totals{3, 3, 3, 3, 3, 3, 3}));
        ComputeTotals(sheet);
        QCOMPARE(currentTotals(), expected);
        // A second run must replace the totals, not add to them: 18 would otherwise become 36.
        ComputeTotals(sheet);
        QCOMPARE(currentTotals(), expected);
    }

    void sheetRejectsWhatNoPageCanHold()
    {
        AnswerSheet sheet;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, sheet.set(0, 1, 1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, sheet.set(7, 1, 1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, sheet.set(1, 8, 1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, sheet.set(1, 1, 6));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, sheet.set(1, 1, -1));
        // The rejected options 6 and -1 were aimed at this item and must leave it unanswered.
        QCOMPARE(sheet.at(1, 1), 0);
    }

    void plan_data()
    {
        QTest::addColumn<Totals>("totals");
        QTest::addColumn<QStringList>("plan");
        QTest::newRow("all middle") << Totals{11, 24, 18, 18, 18, 18, 18} << QStringList{};
        QTest::newRow("all zero") << Totals{0, 0, 0, 0, 0, 0, 0}
                                  << QStringList{"frmRenmaLow",   "frmSekininLow", "frmSinraiLow",
                                                 "frmKintyouLow", "frmBinkanLow",  "frmKakusinLow",
                                                 "frmIyokuLow"};
        QTest::newRow("all thirty")
            << Totals{30, 30, 30, 30, 30, 30, 30}
            << QStringList{"frmRenmaHigh",  "frmSekininHigh", "frmSinraiHigh", "frmKintyouHigh",
                           "frmBinkanHigh", "frmKakusinHigh", "frmIyokuHigh"};
        // Slot 1 holds 10 and gives frmIyokuLow, slot 2 holds 25 and gives frmKakusinHigh; the
        // plan lists scale 2 before scale 1.
        QTest::newRow("bounds 10 and 25")
            << Totals{10, 25, 11, 24, 18, 18, 18} << QStringList{"frmKakusinHigh", "frmIyokuLow"};
        QTest::newRow("drive 30, assert 6, discipline 10")
            << Totals{30, 6, 18, 18, 18, 18, 10}
            << QStringList{"frmRenmaLow", "frmKakusinLow", "frmIyokuHigh"};
    }
    void plan()
    {
        QFETCH(Totals, totals);
        QFETCH(QStringList, plan);
        setTotals(totals);
        QCOMPARE(planAsStrings(), plan);
        QCOMPARE(currentTotals(), totals); // planning changes nothing
    }

    void totalsSurviveAndReset()
    {
        ComputeTotals(uniform(1));
        QCOMPARE(mjBunseki::intKakusin, std::int16_t(18));
        mjBunseki::resetTotals();
        QCOMPARE(currentTotals(), (Totals{0, 0, 0, 0, 0, 0, 0}));
        mjBunseki::setTotal(Scale::Renma, 25);
        QCOMPARE(mjBunseki::intRenma, std::int16_t(25));
    }
};

// The class is defined in this source file, so its moc output has to be included after it.
QTEST_APPLESS_MAIN(TestScoring)
#include "tst_scoring.moc"
