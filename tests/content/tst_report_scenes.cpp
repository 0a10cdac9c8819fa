// Any band of one scale can come with any band of another, so two reports of
// different scales never share a scene (the bench, a tactics meeting, a mistake
// replayed in bed), a cue for one moment, an excuse or a piece of advice, even
// in words the fourteen-character check cannot match. content/scenes.md lists
// what each report uses under a short key; this test holds that list to the
// rule, and to the texts, so that neither can change without the other.

#include "report_texts.h"
#include "scales.h"
#include "support.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTest>

#include <functional>

namespace
{

using velmo::test::qs;
using velmo::test::ReportTexts;

struct Key {
    QString name;
    QStringList markers; // words that mean the key wherever they stand
};
struct Scene {
    QString report;
    QString key;
    QString phrase; // words of the report's text that hold the scene
};
struct Shared {
    QString key;
    QStringList reports;
    QString reason;
};
struct SceneTable {
    QStringList headings; // as read, so that a renamed one shows
    QList<Key> keys;
    QList<Scene> scenes;
    QList<Shared> shared;
};

using Texts = QMap<QString, QString>; // report -> its running text

// A report as one running text: the fill and indents are no text, a drawn
// block's lines join, and its empty lines, like the gaps between files, part.
Texts runningTexts(const ReportTexts &reports)
{
    Texts texts;
    for (auto r = reports.cbegin(); r != reports.cend(); ++r) {
        QStringList parts;
        for (const QString &text : r.value()) {
            QString joined;
            for (const QString &line : text.split(QLatin1Char('\n')))
                joined += line.isEmpty() ? QStringLiteral("\n") : line;
            joined.remove(QChar(0x3000));
            joined.remove(QLatin1Char(' '));
            parts << joined;
        }
        texts[r.key()] = parts.join(QLatin1Char('\n'));
    }
    return texts;
}

QString cell(const QString &text)
{
    QString c = text.trimmed();
    c.remove(QLatin1Char('`'));
    return c;
}

// The three tables of content/scenes.md, each under its own heading.
SceneTable readTable(const QString &path)
{
    SceneTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    QString heading;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("### "))) {
            heading = line.mid(4).trimmed();
            table.headings << heading;
        }
        if (!line.startsWith(QLatin1Char('|')))
            continue;
        QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 5)
            continue;
        cells = cells.mid(1, 3);
        for (QString &c : cells)
            c = cell(c);
        if (cells[0] == QLatin1String("Key") || cells[0] == QLatin1String("Report") ||
            cells[0].startsWith(QLatin1Char('-')))
            continue; // a header and its rule
        if (heading == QLatin1String("Keys")) {
            QStringList markers;
            for (const QString &m : cells[2].split(QChar(0x3001), Qt::SkipEmptyParts))
                if (m.trimmed() != QStringLiteral("—"))
                    markers << m.trimmed();
            table.keys << Key{cells[0], markers};
        } else if (heading == QLatin1String("Where they stand")) {
            table.scenes << Scene{cells[0], cells[1], cells[2]};
        } else if (heading == QLatin1String("Shared on purpose")) {
            QStringList reports;
            for (const QString &r : cells[1].split(QLatin1Char(','), Qt::SkipEmptyParts))
                reports << cell(r);
            table.shared << Shared{cells[0], reports, cells[2]};
        }
    }
    return table;
}

// The low and the high report of a scale never come together: the scale is
// what two reports must not share a key across.
QString scaleOf(const QString &report)
{
    for (velmo::Scale s : velmo::allScales()) {
        const velmo::ScaleInfo &info = velmo::scaleInfo(s);
        if (report == qs(info.lowReport) || report == qs(info.highReport))
            return qs(info.name);
    }
    return {};
}

// Every way the table and the texts part from the rule, one line each, sorted.
QStringList sceneFaults(const SceneTable &table, const Texts &texts)
{
    QStringList faults;
    QHash<QString, QStringList> markersOf;
    for (const Key &k : table.keys) {
        if (markersOf.contains(k.name))
            faults << k.name + QStringLiteral(": defined twice");
        markersOf[k.name] = k.markers;
    }

    QMap<QString, QSet<QString>> carriers;                      // key -> reports
    QHash<QString, QList<QPair<qsizetype, qsizetype>>> claimed; // report -> spans of its rows
    for (const Scene &s : table.scenes) {
        if (!texts.contains(s.report) || scaleOf(s.report).isEmpty()) {
            faults << s.report + QStringLiteral(": no such report");
            continue;
        }
        if (!markersOf.contains(s.key))
            faults << QStringLiteral("%1: %2 is no key").arg(s.report, s.key);
        carriers[s.key].insert(s.report);
        const QString &text = texts[s.report];
        qsizetype at = text.indexOf(s.phrase);
        if (s.phrase.isEmpty() || at < 0)
            faults << QStringLiteral("%1, %2: 「%3」 is not in the text")
                          .arg(s.report, s.key, s.phrase);
        for (; !s.phrase.isEmpty() && at >= 0; at = text.indexOf(s.phrase, at + 1))
            claimed[s.report] << qMakePair(at, at + s.phrase.size());
    }
    for (auto t = texts.cbegin(); t != texts.cend(); ++t) {
        bool listed = false;
        for (const Scene &s : table.scenes)
            listed = listed || s.report == t.key();
        if (!listed)
            faults << t.key() + QStringLiteral(": no scenes listed");
    }
    for (const Key &k : table.keys)
        if (carriers.value(k.name).isEmpty())
            faults << k.name + QStringLiteral(": no report carries it");

    // A key in two scales, unless shared on purpose by every report that has it.
    QHash<QString, Shared> sharedOf;
    for (const Shared &s : table.shared) {
        sharedOf[s.key] = s;
        for (const QString &r : s.reports)
            if (!carriers.value(s.key).contains(r))
                faults << QStringLiteral("%1: shared on purpose by %2, which has no %1 row")
                              .arg(s.key, r);
        if (s.reason.isEmpty())
            faults << s.key + QStringLiteral(": shared on purpose without a reason");
    }
    for (auto c = carriers.cbegin(); c != carriers.cend(); ++c) {
        QSet<QString> scales;
        for (const QString &r : c.value())
            scales.insert(scaleOf(r));
        QStringList reports(c.value().cbegin(), c.value().cend());
        reports.sort();
        bool allShared = true;
        for (const QString &r : reports)
            allShared = allShared && sharedOf.value(c.key()).reports.contains(r);
        if (scales.size() > 1 && !allShared)
            faults << QStringLiteral("%1: %2 in %3 scales")
                          .arg(c.key(), reports.join(QStringLiteral(", ")))
                          .arg(scales.size());
    }

    // A word that means a key stands in a report without that key, and outside
    // every phrase the report's own rows claim for something else.
    for (auto t = texts.cbegin(); t != texts.cend(); ++t)
        for (const Key &k : table.keys) {
            if (carriers.value(k.name).contains(t.key()))
                continue;
            for (const QString &m : k.markers)
                for (qsizetype at = t.value().indexOf(m); at >= 0;
                     at = t.value().indexOf(m, at + 1)) {
                    bool inside = false;
                    for (const auto &span : claimed.value(t.key()))
                        inside = inside || (span.first <= at && at + m.size() <= span.second);
                    if (!inside) {
                        faults
                            << QStringLiteral("%1: 「%2」 with no %3 row").arg(t.key(), m, k.name);
                        break;
                    }
                }
        }
    faults.sort();
    return faults;
}

SceneTable shippedTable()
{
    return readTable(QFINDTESTDATA("../../content/scenes.md"));
}

// A planted fault: a change to the shipped table or texts, and what it must raise.
struct Plant {
    const char *name;
    std::function<void(SceneTable &, Texts &)> plant;
    QStringList faults;
};

void dropScenes(SceneTable &t, const QString &report, const QString &phrase = {})
{
    t.scenes.removeIf([&](const Scene &s) {
        return s.report == report && (phrase.isEmpty() || s.phrase == phrase);
    });
}

// Pain shared on purpose by frmRenmaHigh and a report of another scale, with
// its reason, as frmIyokuHigh once shared it.
void sharePain(SceneTable &t, Texts &x)
{
    x["frmIyokuHigh"] += "どこかが痛むときは、その場で練習をやめてコーチに知らせます。";
    t.scenes << Scene{"frmIyokuHigh", "pain", "どこかが痛むときは"};
    t.shared << Shared{"pain", {"frmIyokuHigh", "frmRenmaHigh"}, "One rule for pain."};
}

Shared &shared(SceneTable &t, const QString &key)
{
    for (Shared &s : t.shared)
        if (s.key == key)
            return s;
    t.shared << Shared{key, {}, {}};
    return t.shared.last();
}

const QList<Plant> &plants()
{
    static const QList<Plant> list = {
        {"the bench in a second scale",
         [](SceneTable &t, Texts &) {
             t.scenes << Scene{"frmSinraiLow", "bench", "自分が出るより"};
         },
         {"bench: frmKintyouHigh, frmKintyouLow, frmSinraiLow in 2 scales"}},
        {"luck in the low and the high report of one scale",
         [](SceneTable &t, Texts &) {
             t.scenes << Scene{"frmSekininHigh", "luck-excuse", "天候の不運"};
         },
         {}},
        {"pain shared on purpose by two scales", sharePain, {}},
        {"pain in a third report, beside the two that share it",
         [](SceneTable &t, Texts &x) {
             sharePain(t, x);
             t.scenes << Scene{"frmKintyouLow", "pain", "お腹の痛み"};
         },
         {"pain: frmIyokuHigh, frmKintyouLow, frmRenmaHigh in 3 scales"}},
        {"fatigue in a second scale, beside the low and the high report of one",
         [](SceneTable &t, Texts &) {
             t.scenes << Scene{"frmSinraiHigh", "fatigue-load", "準備を省き"};
         },
         {"fatigue-load: frmRenmaHigh, frmRenmaLow, frmSinraiHigh in 2 scales"}},
        {"a phrase the text no longer holds",
         [](SceneTable &t, Texts &) {
             t.scenes << Scene{"frmSinraiLow", "rather-not-play", "ベンチにいるときは"};
         },
         {"frmSinraiLow, rather-not-play: 「ベンチにいるときは」 is not in the text"}},
        {"the bench written back into a report",
         [](SceneTable &, Texts &x) {
             x["frmSinraiLow"] += "ベンチにいるときは、出番が来ないことをどこかで願っています。";
         },
         {"frmSinraiLow: 「ベンチ」 with no bench row",
          "frmSinraiLow: 「出番」 with no bench row"}},
        {"a tactics meeting in another scale's report",
         [](SceneTable &, Texts &x) { x["frmRenmaLow"] += "「作戦会議は、聞いているだけ」"; },
         {"frmRenmaLow: 「作戦会議」 with no tactics-meeting row"}},
        // A situation with one home: the referee's call is the 確信 reports',
        // falling behind frmKintyouHigh's. A player who protests every call must
        // not read in another report that calls never upset them, nor one who
        // counts calmly what is left read that they wait to catch up.
        {"a referee's call in another scale's report",
         [](SceneTable &, Texts &x) {
             x["frmBinkanLow"] += "「判定に腹は立たない。審判も人間だから」";
         },
         {"frmBinkanLow: 「判定」 with no referee-call row",
          "frmBinkanLow: 「審判」 with no referee-call row"}},
        {"falling behind in another scale's report",
         [](SceneTable &, Texts &x) {
             x["frmSinraiHigh"] += "リードされても「そのうち追いつける」と構えたまま";
         },
         {"frmSinraiHigh: 「リードされ」 with no falling-behind row",
          "frmSinraiHigh: 「追いつ」 with no falling-behind row"}},
        {"a second report asking itself a question",
         [](SceneTable &, Texts &x) {
             x["frmKakusinHigh"] += "試合の後に「どこで待てたか」と自分に聞きます。";
         },
         {"frmKakusinHigh: 「と自分に聞」 with no self-question-after row"}},
        // The question after the match is frmSekininLow's alone: listed in a
        // second scale, it is no exception.
        {"the question to oneself in a second scale",
         [](SceneTable &t, Texts &) {
             t.scenes << Scene{"frmIyokuLow", "self-question-after", "次の大会までに"};
         },
         {"self-question-after: frmIyokuLow, frmSekininLow in 2 scales"}},
        {"a stomach ache no row claims any more",
         [](SceneTable &t, Texts &) {
             dropScenes(t, "frmKintyouLow", "お腹の痛みや息苦しさが出てきたら");
         },
         {"frmKintyouLow: 「痛み」 with no pain row"}},
        {"shared on purpose by a report without the key",
         [](SceneTable &t, Texts &x) {
             sharePain(t, x);
             shared(t, "pain").reports << "frmSinraiHigh";
         },
         {"pain: shared on purpose by frmSinraiHigh, which has no pain row"}},
        {"shared on purpose without a reason",
         [](SceneTable &t, Texts &x) {
             sharePain(t, x);
             shared(t, "pain").reason.clear();
         },
         {"pain: shared on purpose without a reason"}},
        {"a misspelt key",
         [](SceneTable &t, Texts &) {
             t.scenes << Scene{"frmSinraiLow", "bnech", "自分が出るより"};
         },
         {"frmSinraiLow: bnech is no key"}},
        {"a key defined twice",
         [](SceneTable &t, Texts &) {
             t.keys << Key{"bench", {}};
         },
         {"bench: defined twice"}},
        {"a key nobody carries",
         [](SceneTable &t, Texts &) {
             t.keys << Key{"podium", {}};
         },
         {"podium: no report carries it"}},
        {"a name that is no report",
         [](SceneTable &t, Texts &) {
             t.scenes << Scene{"frmKakusinMiddle", "draw-sheet", "組み合わせ"};
         },
         {"frmKakusinMiddle: no such report"}},
        {"a report whose rows are gone",
         [](SceneTable &t, Texts &) { dropScenes(t, "frmIyokuLow"); },
         {"first-match-feeling: no report carries it", "frmIyokuLow: no scenes listed",
          "laughs-off-loss: no report carries it", "next-meet-goal: no report carries it",
          "team-gap: no report carries it"}},
    };
    return list;
}

} // namespace

class TestReportScenes : public QObject
{
    Q_OBJECT

  private slots:
    void shippedReportsShareNoScene()
    {
        const SceneTable table = shippedTable();
        QVERIFY2(table.keys.size() > 20 && table.scenes.size() > 100 &&
                     table.headings.contains(QStringLiteral("Shared on purpose")),
                 "content/scenes.md read no tables: a heading renamed?");
        const Texts texts = runningTexts(velmo::test::shippedReports());
        QCOMPARE(texts.size(), 14);
        const QStringList found = sceneFaults(table, texts);
        // The message of a failed check is cut short: the list goes to the log.
        for (const QString &f : found)
            qInfo().noquote() << f;
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("%1 faults, listed above").arg(found.size())));
    }

    void plantedFaultsAreCaught_data()
    {
        QTest::addColumn<int>("plant");
        for (int i = 0; i < plants().size(); ++i)
            QTest::newRow(plants()[i].name) << i;
    }
    void plantedFaultsAreCaught()
    {
        QFETCH(int, plant);
        SceneTable table = shippedTable();
        Texts texts = runningTexts(velmo::test::shippedReports());
        plants()[plant].plant(table, texts);
        QStringList expected = plants()[plant].faults;
        expected.sort();
        QCOMPARE(sceneFaults(table, texts), expected);
    }
};

QTEST_GUILESS_MAIN(TestReportScenes)
#include "tst_report_scenes.moc"
