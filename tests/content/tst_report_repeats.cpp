// A player often gets several band reports at once, so no two reports may
// share a sentence or a remark. Any run of fourteen characters inside one
// clause that two reports both hold is listed; and no sport may serve as the
// example in more than four reports.

#include "report_texts.h"

#include <QMap>
#include <QSet>
#include <QTest>

namespace
{

using Reports = velmo::test::ReportTexts;
using velmo::test::shippedReports;

constexpr int runLength = 14;

// Clauses end at these; the half-width stops are those of the drawn blocks.
const QString clauseEnds = QStringLiteral("。、「」『』｡､\n");

// Sentences that every report holds by design, left out of the comparison.
// None yet: the opening that all reports share (「…」は、<scale>の得点が高い
// 選手です。) holds no run of fourteen.
const QStringList shippedFraming = {};

// A text as running prose. A drawn block is broken into display lines, with
// an empty line between paragraphs: its lines join, its paragraphs part. The
// ideographic spaces of fill and indent, and the blanks that indent a
// continuation line, are not text.
QString prose(const QString &text, const QStringList &framing)
{
    QString joined;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        joined += line.isEmpty() ? QStringLiteral("\n") : line;
    joined.remove(QChar(0x3000));
    joined.remove(QLatin1Char(' '));
    for (const QString &f : framing)
        joined.replace(f, QStringLiteral("\n"));
    return joined;
}

QStringList clauses(const QString &text, const QStringList &framing)
{
    QStringList result;
    QString clause;
    for (QChar c : prose(text, framing)) {
        if (clauseEnds.contains(c)) {
            if (clause.size() >= runLength)
                result << clause;
            clause.clear();
        } else {
            clause += c;
        }
    }
    if (clause.size() >= runLength)
        result << clause;
    return result;
}

// Every shared run, as "report / report: run", each pair of reports in name
// order, each run as long as it stays shared.
QStringList repeats(const Reports &reports, const QStringList &framing)
{
    QMap<QString, QList<QStringList>> clausesOf; // report -> its texts' clauses
    QHash<QString, QSet<QString>> owners;        // run -> reports that hold it
    for (auto r = reports.cbegin(); r != reports.cend(); ++r)
        for (const QString &text : r.value()) {
            const QStringList cs = clauses(text, framing);
            clausesOf[r.key()] << cs;
            for (const QString &c : cs)
                for (qsizetype i = 0; i + runLength <= c.size(); ++i)
                    owners[c.mid(i, runLength)].insert(r.key());
        }

    QStringList found;
    for (auto r = clausesOf.cbegin(); r != clausesOf.cend(); ++r)
        for (const QStringList &cs : r.value())
            for (const QString &c : cs) {
                // For each other report, the windows of this clause it shares,
                // merged where they touch or overlap.
                QMap<QString, QList<qsizetype>> shared;
                for (qsizetype i = 0; i + runLength <= c.size(); ++i)
                    for (const QString &other : owners.value(c.mid(i, runLength)))
                        if (other > r.key())
                            shared[other] << i;
                for (auto s = shared.cbegin(); s != shared.cend(); ++s) {
                    const QList<qsizetype> &at = s.value();
                    qsizetype start = at.first();
                    for (qsizetype k = 1; k <= at.size(); ++k)
                        if (k == at.size() || at[k] != at[k - 1] + 1) {
                            const qsizetype end = at[k - 1] + runLength;
                            found << QStringLiteral("%1 / %2: %3")
                                         .arg(r.key(), s.key(), c.mid(start, end - start));
                            if (k < at.size())
                                start = at[k];
                        }
                }
            }
    found.removeDuplicates();
    found.sort();
    return found;
}

// Sports the reports name, each by its name and by words that belong to it
// alone. A report counts once for a sport, however often it names it.
struct Sport {
    QString name;
    QStringList words;
};
const QList<Sport> sports = {
    {"サッカー", {"サッカー", "ＰＫ"}},
    {"野球", {"野球", "ソフトボール", "打席"}},
    {"バスケットボール", {"バスケットボール", "フリースロー"}},
    {"バレーボール", {"バレーボール"}},
    {"ハンドボール", {"ハンドボール"}},
    {"ラグビー", {"ラグビー"}},
    {"テニス", {"テニス", "ダブルフォールト"}},
    {"卓球", {"卓球"}},
    {"バドミントン", {"バドミントン"}},
    {"ゴルフ", {"ゴルフ", "ティーショット", "グリーン", "パット"}},
    {"陸上", {"陸上", "走り高跳び", "走り幅跳び", "マラソン"}},
    {"水泳", {"水泳", "泳ぎ", "ゴーグル"}},
    {"体操", {"体操"}},
    {"飛び込み", {"高飛び込み", "飛板飛び込み", "飛び込み競技"}}, // not 「タックルに飛び込む」
    {"柔道", {"柔道"}},
    {"剣道", {"剣道"}},
    {"弓道", {"弓道"}},
    {"アーチェリー", {"アーチェリー"}},
    {"射撃", {"射撃"}},
    {"スキー", {"スキー"}},
    {"スケート", {"スケート"}},
};
constexpr int maxReportsPerSport = 4;

// "sport: report, report, …" for each sport in more than four reports.
QStringList overusedSports(const Reports &reports)
{
    QStringList found;
    for (const Sport &sport : sports) {
        QStringList in;
        for (auto r = reports.cbegin(); r != reports.cend(); ++r) {
            const QString all = r.value().join(QLatin1Char('\n'));
            for (const QString &word : sport.words)
                if (all.contains(word)) {
                    in << r.key();
                    break;
                }
        }
        if (in.size() > maxReportsPerSport)
            found << sport.name + QStringLiteral(": ") + in.join(QStringLiteral(", "));
    }
    return found;
}

} // namespace

class TestReportRepeats : public QObject
{
    Q_OBJECT

  private slots:
    void noReportRepeatsAnother()
    {
        const Reports reports = shippedReports();
        QCOMPARE(reports.size(), 14);
        const QStringList found = repeats(reports, shippedFraming);
        // The message of a failed check is cut short: the list goes to the log.
        for (const QString &f : found)
            qInfo().noquote() << f;
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("%1 shared runs, listed above").arg(found.size())));
    }

    void noSportInMoreThanFourReports()
    {
        QCOMPARE(overusedSports(shippedReports()), QStringList{});
    }

    void sportRuleCatchesFaults_data()
    {
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<QStringList>("found");
        Reports four, five, byWord;
        for (const QString r : {"frmA", "frmB", "frmC", "frmD"}) {
            four[r] = {"　テニスでは、", "「テニスの試合」"};
            byWord[r] = {"　卓球では、"};
        }
        five = four;
        five["frmE"] = {"　テニスでは、"};
        byWord["frmE"] = {"「ＰＫを外した」"};
        byWord["frmF"] = {"　サッカーでは、"};
        QTest::newRow("four reports") << four << QStringList{};
        QTest::newRow("five reports")
            << five << QStringList{"テニス: frmA, frmB, frmC, frmD, frmE"};
        QTest::newRow("by its words") << byWord << QStringList{};
        byWord["frmG"] = {"　サッカーなら", "ＰＫ"};
        byWord["frmH"] = {"ＰＫ"};
        byWord["frmI"] = {"ＰＫ"};
        QTest::newRow("by its words, five")
            << byWord << QStringList{"サッカー: frmE, frmF, frmG, frmH, frmI"};
    }
    void sportRuleCatchesFaults()
    {
        QFETCH(Reports, reports);
        QFETCH(QStringList, found);
        QCOMPARE(overusedSports(reports), found);
    }

    // The rule on small reports: a label caption is one line, a drawn block
    // has one line per display line.
    void repeatRuleCatchesFaults_data()
    {
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<QStringList>("framing");
        QTest::addColumn<QStringList>("found");
        const QString a = "frmA", b = "frmB", c = "frmC";
        QTest::newRow("nothing shared")
            << Reports{{a, {"　ミスをしても顔色を変えずに次の構えに入ります。"}},
                       {b, {"　ミスの後は仲間の顔を見て声をかけます。"}}}
            << QStringList{} << QStringList{};
        QTest::newRow("a sentence shared")
            << Reports{{a, {"　試合の前の晩はなかなか寝つけません。"}},
                       {b, {"　このタイプは、試合の前の晩はなかなか寝つけません。"}}}
            << QStringList{} << QStringList{"frmA / frmB: 試合の前の晩はなかなか寝つけません"};
        QTest::newRow("thirteen shared") << Reports{{a, {"　大事な場面ほど強気で打ちにいきます。"}},
                                                    {b, {"　大事な場面ほど強気で打ちに出ます。"}}}
                                         << QStringList{} << QStringList{};
        QTest::newRow("fourteen shared")
            << Reports{{a, {"　大事な場面ほど強気で打ちにいきます。"}},
                       {b, {"　大事な場面ほど強気で打ちにいく。"}}}
            << QStringList{} << QStringList{"frmA / frmB: 大事な場面ほど強気で打ちにい"};
        QTest::newRow("a comma parts the clauses")
            << Reports{{a, {"　褒められても、素直に受け取れません。"}},
                       {b, {"　褒められても素直に受け取れません。"}}}
            << QStringList{} << QStringList{};
        QTest::newRow("a half-width comma parts the clauses")
            << Reports{{a, {"褒められても､素直に受け取れません｡"}},
                       {b, {"　褒められても素直に受け取れません。"}}}
            << QStringList{} << QStringList{};
        QTest::newRow("a remark shared, continued after an indent")
            << Reports{{a, {"「今日はなんとなく、サーブの練習はいいかなと思っ　て」"}},
                       {b, {"「サーブの練習はいいかなと思って」「次は入る」"}}}
            << QStringList{} << QStringList{"frmA / frmB: サーブの練習はいいかなと思って"};
        QTest::newRow("a full stop before the fill parts them")
            << Reports{{a, {"　練習ではよく動けます。　　　　試合では足が止まります。"}},
                       {b, {"　練習ではよく動けます試合では足が止まります。"}}}
            << QStringList{} << QStringList{};
        QTest::newRow("a drawn block joins its lines")
            << Reports{{a, {"このタイプの選手は、一つのミスを\nいつまでも引きずります｡"}},
                       {b, {"　一つのミスをいつまでも引きずります。"}}}
            << QStringList{} << QStringList{"frmA / frmB: 一つのミスをいつまでも引きずります"};
        QTest::newRow("an empty line parts a drawn block")
            << Reports{{a, {"練習ではよく動けます\n\n試合では足が止まります｡"}},
                       {b, {"　練習ではよく動けます試合では足が止まります。"}}}
            << QStringList{} << QStringList{};
        QTest::newRow("within one report") << Reports{{a,
                                                       {"　試合の前の晩はなかなか寝つけません。",
                                                        "「試合の前の晩はなかなか寝つけません」"}}}
                                           << QStringList{} << QStringList{};
        QTest::newRow("three reports, two runs")
            << Reports{{a, {"　試合の前の晩はなかなか寝つけません。"}},
                       {b, {"「試合の前の晩はなかなか寝つけません」"}},
                       {c,
                        {"　ミスの後は仲間の顔ばかりを見てしまいます。試合の前の晩はなかなか寝"
                         "つけません。"}},
                       {"frmD", {"　ミスの後は仲間の顔ばかりを見てしまいます。"}}}
            << QStringList{}
            << QStringList{"frmA / frmB: 試合の前の晩はなかなか寝つけません",
                           "frmA / frmC: 試合の前の晩はなかなか寝つけません",
                           "frmB / frmC: 試合の前の晩はなかなか寝つけません",
                           "frmC / frmD: ミスの後は仲間の顔ばかりを見てしまいます"};
        QTest::newRow("a framing sentence")
            << Reports{{a,
                        {"　このタイプの選手に見られる特徴です。試合の前の晩はなかなか寝つけません"
                         "。"}},
                       {b,
                        {"　このタイプの選手に見られる特徴です。ミスの後は仲間の顔ばかりを見ます"
                         "。"}}}
            << QStringList{"このタイプの選手に見られる特徴です。"} << QStringList{};
    }
    void repeatRuleCatchesFaults()
    {
        QFETCH(Reports, reports);
        QFETCH(QStringList, framing);
        QFETCH(QStringList, found);
        QCOMPARE(repeats(reports, framing), found);
    }
};

QTEST_GUILESS_MAIN(TestReportRepeats)
#include "tst_report_repeats.moc"
