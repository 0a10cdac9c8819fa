// The texts of the reports, the drawn blocks and the explanations, measured in
// the screens that show them, with the labels' own layout.

#include "results_fixture.h"
#include "support.h"

#include "content.h"
#include "questionpages.h"
#include "scales.h"
#include "scoring.h"
#include "units.h"

#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>

using namespace velmo;
using namespace velmo::ui;
using results::settle;

using LineTexts = QMap<int, QString>; // line number -> text

namespace
{

using velmo::test::qs;

const QChar ideo(0x3000);

// Bodies whose paragraphs run on, marked only by their indent.
const QStringList runOnBodies = {"frmSinraiLow.Label5", "frmSinraiLow.Label8"};

const QString paragraphEnds = QStringLiteral("。」！？』）");

bool isBlank(const QString &cluster)
{
    return cluster == QString(ideo) || cluster == QLatin1String(" ");
}

// Characters that read as the tail of the line before: the layout breaks
// anywhere, so the wording has to keep them off the start of a line. The
// half-width stops are those of the drawn blocks.
const QString badLineStarts =
    QStringLiteral("ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ。、」）｡､");

// The first line that starts, after its indent, with one of those.
QString lineStartFault(const QStringList &lines)
{
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QString &line = lines[l];
        qsizetype c = 0;
        while (c < line.size() && isBlank(line.mid(c, 1)))
            ++c;
        if (c < line.size() && badLineStarts.contains(line[c]))
            return QStringLiteral("line %1 starts with %2").arg(l + 1).arg(line[c]);
    }
    return {};
}

QStringList displayLines(const LabelLayout &layout)
{
    QStringList lines(layout.lineCount);
    for (const PlacedText &g : layout.glyphs)
        lines[g.line] += g.text;
    return lines;
}

// A question item, as its label lays it out: two lines at most, no bad line
// start, and no second line that holds a mere kana or two before its full stop.
QString itemFault(const LabelControl &label)
{
    const QStringList lines = displayLines(label.textLayout());
    if (lines.size() > 2 || label.visibleLineCount() != lines.size())
        return QStringLiteral("%1 lines").arg(lines.size());
    const QString start = lineStartFault(lines);
    if (!start.isEmpty())
        return start;
    if (lines.size() == 2) {
        QString tail = lines[1];
        if (tail.endsWith(QChar(0x3002)))
            tail.chop(1);
        if (tail.size() <= 2)
            return QStringLiteral("line 2 holds only ") + lines[1];
    }
    return {};
}

// One spelling for each word that has two. The list is the writers' own, in
// content/README.md, so that what they read and what is checked cannot drift
// apart: a row there is a rule here.
struct Spelling {
    QString house;
    QStringList variants;
};

QList<Spelling> spellingList()
{
    QFile readme(QFINDTESTDATA("../../content/README.md"));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    QList<Spelling> list;
    bool inSection = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("## ")))
            inSection = line == QLatin1String("## House spellings");
        if (!inSection || !line.startsWith(QLatin1Char('|')))
            continue;
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 4)
            continue;
        const QString house = cells[1].trimmed();
        if (house == QLatin1String("Write") || house.startsWith(QLatin1Char('-')))
            continue; // the header and its rule
        Spelling row{house, {}};
        for (const QString &v : cells[2].split(QChar(0x3001), Qt::SkipEmptyParts))
            row.variants << v.trimmed();
        list << row;
    }
    return list;
}

QString spellingFault(const QString &text, const QList<Spelling> &list)
{
    for (const Spelling &s : list)
        for (const QString &v : s.variants)
            if (text.contains(v))
                return QStringLiteral("%1 for %2").arg(v, s.house);
    return {};
}

QString fullWidth(int number)
{
    QString digits = QString::number(number);
    for (QChar &c : digits)
        c = QChar(c.unicode() - u'0' + 0xFF10);
    return digits;
}

// The middle range as the reports are chosen: the totals that open neither.
// A scale has one item a page, each worth at most optionCount.
QString middleRange()
{
    int low = -1, high = -1;
    for (int total = 0; total <= pageCount * optionCount; ++total)
        if (bandOf(total) == Band::Middle) {
            if (low < 0)
                low = total;
            high = total;
        }
    return fullWidth(low) + QChar(0xFF5E) + fullWidth(high) + QChar(u'点');
}

// An explanation names the middle range as the bands draw it, or no range.
QString middleRangeFault(const QString &text, bool names)
{
    static const QRegularExpression range(
        QStringLiteral("[0-9０-９]+\\s*[～〜~\\-－―ー]\\s*[0-9０-９]+\\s*点"));
    const QString wanted = middleRange();
    int found = 0;
    for (auto it = range.globalMatch(text); it.hasNext(); ++found) {
        const QString named = it.next().captured();
        if (named != wanted)
            return QStringLiteral("names ") + named;
    }
    if (names && found == 0)
        return QStringLiteral("names no middle range");
    if (!names && found > 0)
        return QStringLiteral("names a middle range");
    return {};
}

struct BodyRules {
    bool comments; // each remark starts a line
    bool runOn;    // paragraphs run on, marked by their indent only
};

// The first rule of fit, fill and indent that a laid-out body breaks, or an
// empty string. `pictures` are in the coordinates of the label's parent.
QString layoutFault(const LabelControl &label, const QList<QRectF> &pictures, BodyRules rules)
{
    const QString text = label.caption();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return QStringLiteral("a line break in the text");
    const LabelLayout &layout = label.textLayout();
    const qreal em = layout.lineHeight;
    const QFontMetricsF metrics(label.font());
    QString narrow;
    for (const PlacedText &g : layout.glyphs)
        if (std::abs(metrics.horizontalAdvance(g.text) - em) > 0.01)
            narrow += g.text;
    if (!narrow.isEmpty())
        return QStringLiteral("not full-width: ") + narrow;

    // It fits, and its last line falls within the label's last three lines.
    const int perLine = int((label.width() + 0.01) / em);
    const int capacity = int((label.height() + 0.01) / em);
    if (layout.lineCount > capacity || layout.lineCount < capacity - 2 ||
        label.visibleLineCount() != layout.lineCount)
        return QStringLiteral("%1 lines in %2").arg(layout.lineCount).arg(capacity);
    QList<QStringList> lines(layout.lineCount);
    for (const PlacedText &g : layout.glyphs)
        lines[g.line] << g.text;
    for (int l = 0; l < lines.size(); ++l)
        if (lines[l].size() > perLine)
            return QStringLiteral("line %1 holds %2").arg(l + 1).arg(lines[l].size());

    // A picture lies over the label: no ink may stand under it.
    for (const QRectF &picture : pictures)
        for (const PlacedText &g : layout.glyphs)
            if (!isBlank(g.text) &&
                QRectF(label.pos() + g.origin, QSizeF(em, em)).intersects(picture))
                return QStringLiteral("line %1 under a picture").arg(g.line + 1);

    if (text.endsWith(ideo))
        return QStringLiteral("the last paragraph is filled");
    if (rules.runOn) {
        // Only indents, each after a full stop. Each paragraph is composed to end
        // a line: an indent in mid-line reads as a stray blank, not a new paragraph.
        if (!text.startsWith(ideo))
            return QStringLiteral("no first indent");
        for (qsizetype i = 1; i < text.size(); ++i)
            if (text[i] == ideo && (text[i + 1] == ideo || text[i - 1] != QChar(0x3002)))
                return QStringLiteral("blank at %1").arg(i);
        for (const PlacedText &g : layout.glyphs)
            if (g.text == QString(ideo) && g.origin.x() > 0.5)
                return QStringLiteral("line %1: paragraph starts mid-line").arg(g.line + 1);
        return {};
    }

    // A run of ideographic spaces is an indent at the start of a line, or a fill
    // after a paragraph's end up to the end of its line (then an indent).
    int depth = 0; // inside a remark's 「」
    for (int l = 0; l < lines.size(); ++l) {
        const QStringList &line = lines[l];
        const QString where = QStringLiteral("line %1: ").arg(l + 1);
        int c = 0;
        if (line[0] == ideo) {
            if (line.size() < 2 || line[1] == ideo)
                return where + QStringLiteral("indent of more than one blank");
            // In a comments body an indent continues a remark.
            if (rules.comments && depth == 0)
                return where + QStringLiteral("indent outside a remark");
            c = 1;
        } else if (l == 0 || lines[l - 1].last() == ideo) {
            // A new paragraph: an indent, or in a comments body a remark.
            if (!rules.comments || line[0] != QStringLiteral("「"))
                return where + QStringLiteral("paragraph without indent");
        }
        for (; c < line.size(); ++c) {
            if (line[c] == QStringLiteral("「")) {
                if (rules.comments && depth == 0 && c != 0)
                    return where + QStringLiteral("remark not on a new line");
                ++depth;
            } else if (line[c] == QStringLiteral("」")) {
                --depth;
                if (rules.comments && depth == 0 && c + 1 < line.size() && line[c + 1] != ideo)
                    return where + QStringLiteral("remark not on a new line");
            } else if (line[c] == ideo) {
                if (!paragraphEnds.contains(line[c - 1]))
                    return where + QStringLiteral("fill after no paragraph end");
                for (int f = c; f < line.size(); ++f)
                    if (line[f] != ideo)
                        return where + QStringLiteral("blank inside a line");
                if (line.size() != perLine)
                    return where + QStringLiteral("fill short of the end");
                break;
            }
        }
    }
    return depth == 0 ? QString() : QStringLiteral("a remark left open");
}

// The first paragraph or remark that runs on to a line of its own for only
// one to three characters: a line that starts no paragraph or remark, but
// holds so few before its fill or the end.
QString orphanFault(const QStringList &lines, bool comments)
{
    for (qsizetype l = 1; l < lines.size(); ++l) {
        QString line = lines[l];
        if (lines[l - 1].endsWith(ideo) || line.startsWith(comments ? QChar(u'「') : ideo))
            continue;
        while (line.endsWith(ideo))
            line.chop(1);
        if (line.startsWith(ideo))
            line.remove(0, 1);
        if (line.size() <= 3)
            return QStringLiteral("line %1: paragraph ends on %2").arg(l + 1).arg(line.size());
    }
    return {};
}

// Those rules, then the line starts and the orphans.
QString bodyFault(const LabelControl &label, const QList<QRectF> &pictures, BodyRules rules)
{
    QString fault = layoutFault(label, pictures, rules);
    const QStringList lines = displayLines(label.textLayout());
    if (fault.isEmpty())
        fault = lineStartFault(lines);
    return fault.isEmpty() ? orphanFault(lines, rules.comments) : fault;
}

} // namespace

class TestResultsContent : public velmo::test::TestCase
{
    Q_OBJECT
    velmo::test::ScriptedDesktop desktop;
    std::unique_ptr<ScreenRegistry> registry;

  private slots:
    void initTestCase()
    {
        installFonts();
        registry = results::makeRegistry(desktop);
        for (int page = 1; page <= velmo::pageCount; ++page)
            registry->define(screens::questionPageDefinition(page));
    }
    void cleanupTestCase()
    {
        registry.reset();
        settle();
    }

    void reportBodies_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("comments");
        // The bodies are the labels of fixed size; the remarks, those under the
        // heading 代表的コメント.
        for (const screens::ReportScreen &s : screens::reportScreens()) {
            QString above;
            for (const ControlDesign &c : s.controls) {
                if (c.kind != ControlKind::Label)
                    continue;
                if (c.autoSize) {
                    above = QString::fromUtf8(c.caption);
                    continue;
                }
                const QString control = controlObjectName(c.name, c.index);
                QTest::newRow(qPrintable(QStringLiteral("%1.%2").arg(s.name, control)))
                    << QString::fromUtf8(s.name) << control
                    << (above == QStringLiteral("代表的コメント"));
            }
        }
    }
    // Length, full-width characters, fit, and the fill that starts each paragraph
    // or remark on a new line.
    void reportBodies()
    {
        QFETCH(QString, screen);
        QFETCH(QString, control);
        QFETCH(bool, comments);
        Screen &s = registry->screen(screen);
        LabelControl *label = s.label(control);
        QVERIFY(label);
        const QString text = label->caption();
        QVERIFY2(text.size() >= 62 && text.size() <= 789, qPrintable(QString::number(text.size())));
        const qreal em = label->textLayout().lineHeight;
        QCOMPARE(int((label->width() + 0.01) / em), label->font().pointSizeF() == 12 ? 30 : 28);
        QList<QRectF> pictures;
        for (QWidget *w : s.controls())
            if (qobject_cast<ImageControl *>(w))
                pictures << QRectF(w->geometry());
        const QString fault =
            bodyFault(*label, pictures,
                      {comments, runOnBodies.contains(screen + QLatin1Char('.') + control)});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The rules above catch what they are meant to, on a label five ems wide and
    // four lines high.
    void bodyRulesCatchFaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("comments");
        QTest::addColumn<bool>("runOn");
        QTest::addColumn<QString>("fault"); // the start of the expected complaint
        const bool prose = false, remarks = true, fill = false, runOn = true;
        QTest::newRow("good prose")
            << "　あいうえおかき。　　さしすせそたち。" << prose << fill << "";
        QTest::newRow("fill missing") << "　あいうえおかき。　さしすせそたち。" << prose << fill
                                      << "line 3: paragraph without indent";
        QTest::newRow("fill short") << "　あいうえおか。　さしすせそたちつ。" << prose << fill
                                    << "line 2: blank inside a line";
        QTest::newRow("blank mid-sentence")
            << "　あいうえお　かき。" << prose << fill << "line 2: fill after no paragraph end";
        QTest::newRow("no first indent")
            << "あいうえおかき。" << prose << fill << "line 1: paragraph without indent";
        QTest::newRow("filled at the end")
            << "　あいうえおかき。　" << prose << fill << "the last paragraph is filled";
        QTest::newRow("too long") << QString(26, QChar(0x3042)).prepend(ideo) << prose << fill
                                  << "6 lines in 4";
        QTest::newRow("too short") << "　あいう。" << prose << fill << "1 lines in 4";
        QTest::newRow("half-width")
            << "　あいうえおかき12。" << prose << fill << "not full-width: 12";
        QTest::newRow("good remarks") << "「あい。」「かきくけ　こさ。」" << remarks << fill << "";
        QTest::newRow("remark runs on")
            << "「あいう。」「かき。」" << remarks << fill << "line 2: remark not on a new line";
        QTest::newRow("remark indented")
            << "「あいう」　「かき」" << remarks << fill << "line 2: indent outside a remark";
        QTest::newRow("full stop starts a line")
            << "　あいうえおかきくけこさしすせ。" << prose << fill << "line 4 starts with 。";
        QTest::newRow("small kana starts a line")
            << "　あいうえおかきくけこさしすせっと。" << prose << fill << "line 4 starts with っ";
        QTest::newRow("long vowel starts a line")
            << "　あいうえおかきくけこさしすせーと。" << prose << fill << "line 4 starts with ー";
        QTest::newRow("remark goes on with a small kana")
            << "「あいうえ　っと。」" << remarks << fill << "line 2 starts with っ";
        QTest::newRow("orphan before the fill") << "　あいうえおか。　　　さしすせそたち。" << prose
                                                << fill << "line 2: paragraph ends on 3";
        QTest::newRow("orphan at the end") << "　あいうえおかき。　　さしすせそ。" << prose << fill
                                           << "line 4: paragraph ends on 2";
        QTest::newRow("a one-line paragraph is no orphan")
            << "　あいうえおかき。　　あい。" << prose << fill << "";
        QTest::newRow("orphan of a remark")
            << "「あいうえ　おか」　「かきく」" << remarks << fill << "line 2: paragraph ends on 3";
        QTest::newRow("good run-on") << "　あいうえおかきく。　さしす。" << prose << runOn << "";
        QTest::newRow("run-on paragraph mid-line") << "　あいうえおかき。　さしすせ。" << prose
                                                   << runOn << "line 2: paragraph starts mid-line";
        QTest::newRow("run-on filled")
            << "　あいうえおかき。　　さしす。" << prose << runOn << "blank at 9";
    }
    void bodyRulesCatchFaults()
    {
        QFETCH(QString, text);
        QFETCH(bool, comments);
        QFETCH(bool, runOn);
        QFETCH(QString, fault);
        QWidget parent;
        LabelControl label(&parent);
        label.setFont(designFont({"ＭＳ 明朝", 12}));
        label.setGeometry(0, 0, 80, 64);
        label.setCaption(text);
        const QString found = bodyFault(label, {}, {comments, runOn});
        QVERIFY2(fault.isEmpty() ? found.isEmpty() : found.startsWith(fault), qPrintable(found));
    }

    void textUnderAPictureIsCaught()
    {
        QWidget parent;
        LabelControl label(&parent);
        label.setFont(designFont({"ＭＳ 明朝", 12}));
        label.setGeometry(0, 0, 80, 64);
        label.setCaption(QStringLiteral("　あいうえおかき。　　さしすせそたち。"));
        // Over the indent only: nothing is hidden.
        QCOMPARE(bodyFault(label, {QRectF(0, 0, 16, 16)}, {false, false}), QString());
        QCOMPARE(bodyFault(label, {QRectF(60, 52, 40, 40)}, {false, false}),
                 QStringLiteral("line 4 under a picture"));
    }

    void questionItems_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("item");
        for (int page = 1; page <= velmo::pageCount; ++page)
            for (int item = 1; item <= 7; ++item)
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(page).arg(item)))
                    << page << item;
    }
    // Each item as its page lays it out.
    void questionItems()
    {
        QFETCH(int, page);
        QFETCH(int, item);
        Screen &s = registry->screen(screens::questionPageName(page));
        LabelControl *label = s.label(item == 1 ? QStringLiteral("lblIyoku1")
                                                : QStringLiteral("Label3(%1)").arg(item - 2));
        QVERIFY(label);
        const QString fault = itemFault(*label);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + ": " + label->caption()));
    }

    // The item rules catch what they are meant to, in an item label of the pages.
    void itemRulesCatchFaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("good") << "接戦の終盤になっても、ふだんどおりのリズムで動ける。"
                              << "";
        QTest::newRow("one line") << "勝っても、まぐれだと思う。"
                                  << "";
        QTest::newRow("long vowel starts line 2")
            << "「もっと上を目指すより、今のレベルで楽しくプレーできればそれで十分だ」"
            << "line 2 starts with ー";
        QTest::newRow("full stop starts line 2") << "接戦の終盤になっても、いつものリズムで動ける。"
                                                 << "line 2 starts with 。";
        QTest::newRow("small kana starts line 2")
            << "試合の前の晩はたいてい、緊張して眠れなくなってしまう。"
            << "line 2 starts with っ";
        QTest::newRow("lone kana on line 2") << "接戦の終盤でも、落ち着いてプレーを続けられる。"
                                             << "line 2 holds only る。";
        QTest::newRow("three lines")
            << "大事な試合の前の晩は、緊張して寝つくまでに長い時間がかかり、朝もなかなか起きられ"
               "なくて困ってしまう。"
            << "3 lines";
    }
    void itemRulesCatchFaults()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        QWidget parent;
        LabelControl label(&parent);
        label.setFont(designFont({"ＭＳ Ｐゴシック", 12}));
        label.setGeometry(twipsRect(240, 300, 4755, 555));
        label.setCaption(text);
        QCOMPARE(itemFault(label), fault);
    }

    // Every text that ships keeps the house spellings.
    void houseSpellings_data()
    {
        QTest::addColumn<QString>("resource");
        QDirIterator it(QStringLiteral(":/text"), QDir::Files, QDirIterator::Subdirectories);
        QStringList resources;
        while (it.hasNext())
            resources << it.next();
        resources.sort();
        QVERIFY(resources.size() > 60);
        for (const QString &r : resources)
            QTest::newRow(qPrintable(r.mid(7))) << r;
    }
    void houseSpellings()
    {
        QFETCH(QString, resource);
        const QList<Spelling> list = spellingList();
        QVERIFY2(list.size() >= 8, "no spelling list in content/README.md");
        const QString fault = spellingFault(content::text(resource), list);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A list that contradicts itself would make some word impossible to write.
    void spellingListIsConsistent()
    {
        const QList<Spelling> list = spellingList();
        QVERIFY2(list.size() >= 8, "no spelling list in content/README.md");
        for (const Spelling &s : list) {
            QVERIFY2(!s.variants.isEmpty(), qPrintable(s.house));
            const QString fault = spellingFault(s.house, list);
            QVERIFY2(fault.isEmpty(), qPrintable(s.house + ": " + fault));
        }
    }

    void spellingRuleCatchesFaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("house forms") << "同じミスを繰り返す。ひと言でよい。"
                                     << "";
        QTest::newRow("kana for kanji") << "同じミスをくり返す。"
                                        << "くり返 for 繰り返す";
        QTest::newRow("kanji for kana") << "一言で良い。"
                                        << "一言 for ひと言";
    }
    void spellingRuleCatchesFaults()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        QCOMPARE(spellingFault(text, spellingList()), fault);
    }

    void middleRangeRuleCatchesFaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("names");
        QTest::addColumn<QString>("fault");
        QTest::newRow("the bands' range") << "　１１～２４点の選手は" << true << "";
        QTest::newRow("no range where none is due") << "　計画を守る力" << false << "";
        QTest::newRow("the band edges") << "　10〜25点の選手は" << true << "names 10〜25点";
        QTest::newRow("full-width band edges")
            << "　１０～２５点の選手は" << true << "names １０～２５点";
        QTest::newRow("wave dash") << "　１１〜２４点の選手は" << true << "names １１〜２４点";
        QTest::newRow("half-width digits") << "　11～24点の選手は" << true << "names 11～24点";
        QTest::newRow("range missing") << "　中くらいの選手は" << true << "names no middle range";
        QTest::newRow("range where none is due")
            << "　１１～２４点の選手は" << false << "names a middle range";
    }
    void middleRangeRuleCatchesFaults()
    {
        QFETCH(QString, text);
        QFETCH(bool, names);
        QFETCH(QString, fault);
        QCOMPARE(middleRangeFault(text, names), fault);
    }

    // The drawn blocks keep their fixed structure, and every line stays inside its box.
    void drawnBlocks_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QList<int>>("lengths");  // 0: an empty line
        QTest::addColumn<LineTexts>("halfWidth"); // line -> its half-width characters
        QTest::addColumn<LineTexts>("indents");   // line -> the blanks it begins with
        const QString A = ":/text/reports/frmIyokuLow/block_A.txt";
        const QString B = ":/text/reports/frmIyokuHigh/block_B.txt";
        const QString C = ":/text/reports/frmIyokuHigh/block_C.txt";
        QTest::newRow("A") << "frmIyokuLow"
                           << "Picture1" << A
                           << QList<int>{26, 0, 30, 30, 30, 18, 0, 30, 30, 30, 13, 0, 30, 30, 6}
                           << LineTexts{} << LineTexts{};
        // Lines 15 and 16 are kept to 30 full widths, so that the box cuts nothing.
        QTest::newRow("B") << "frmIyokuHigh"
                           << "Picture1" << B << QList<int>{30, 8, 0, 30, 18, 0,  30, 30, 30,
                                                            30, 9, 0, 29, 30, 30, 30, 22}
                           << LineTexts{{16, "､"}, {17, "｡"}} << LineTexts{};
        QTest::newRow("C") << "frmIyokuHigh"
                           << "Picture2" << C << QList<int>{30, 4, 20, 31, 30, 19, 24, 30}
                           << LineTexts{{4, "   "}, {8, "｡"}}
                           << LineTexts{{4, " 　　  "}, {8, "　　　　"}};
    }
    void drawnBlocks()
    {
        QFETCH(QString, screen);
        QFETCH(QString, box);
        QFETCH(QString, block);
        QFETCH(QList<int>, lengths);
        QFETCH(LineTexts, halfWidth);
        QFETCH(LineTexts, indents);
        PictureBox *picture = registry->screen(screen).pictureBox(box);
        const QFont font = picture->drawingFont();
        const qreal em = emPixels(font);
        const QFontMetricsF metrics(font);

        const QStringList lines = content::lines(block);
        QCOMPARE(lines.size(), lengths.size());
        const QString start = lineStartFault(lines);
        QVERIFY2(start.isEmpty(), qPrintable(start));
        QVERIFY(lines.size() * em <= picture->height());
        for (int i = 0; i < lines.size(); ++i) {
            const int number = i + 1;
            const QString &line = lines[i];
            const QString where = QStringLiteral("line %1").arg(number);
            QVERIFY2(line.size() == lengths[i],
                     qPrintable(where + ": " + QString::number(line.size())));
            if (line.isEmpty())
                continue;
            QString narrow;
            for (QChar ch : line) {
                const qreal advance = metrics.horizontalAdvance(ch);
                if (std::abs(advance - em / 2) < 0.01)
                    narrow += ch;
                else
                    QVERIFY2(std::abs(advance - em) < 0.01, qPrintable(where));
            }
            QCOMPARE(narrow, halfWidth.value(number));
            const QString indent = indents.value(number);
            QVERIFY2(line.startsWith(indent) && !isBlank(line.mid(indent.size(), 1)),
                     qPrintable(where + ": indent"));
            const qreal width = LabelLayout::compute(line, font, 0).naturalWidth();
            QVERIFY2(
                width <= picture->width(),
                qPrintable(
                    QStringLiteral("%1: %2 px in %3").arg(where).arg(width).arg(picture->width())));
        }
    }

    void explanationLines_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("middleRange");
        const int counts[] = {8, 14, 7, 5, 8, 12, 9};
        for (Scale scale : allScales())
            QTest::newRow(scaleInfo(scale).explanationScreen.c_str())
                << qs(scaleInfo(scale).explanationScreen) << counts[scaleNumber(scale) - 1]
                << (scale != Scale::Renma);
    }
    // Each display line fits its one-line label; paragraphs start with an indent.
    void explanationLines()
    {
        QFETCH(QString, screen);
        QFETCH(int, count);
        QFETCH(bool, middleRange);
        Screen &s = registry->screen(screen);
        QCOMPARE(content::lines(QStringLiteral(":/text/explanations/%1.txt").arg(screen)).size(),
                 count);
        QStringList lines;
        for (int n = 0; n < count; ++n) {
            LabelControl *label = s.label(QStringLiteral("lblKossi(%1)").arg(n));
            QVERIFY(label);
            lines << label->caption();
            QVERIFY2(label->textLayout().lineCount == 1,
                     qPrintable(QStringLiteral("line %1 is wider than its label").arg(n + 1)));
        }
        QVERIFY(lines.first().startsWith(ideo));
        QVERIFY(lines.last().endsWith(QChar(0x3002)));
        const QString start = lineStartFault(lines);
        QVERIFY2(start.isEmpty(), qPrintable(start));
        for (int n = 0; n < count; ++n) {
            const QString &line = lines[n];
            const QString where = QStringLiteral("line %1").arg(n + 1);
            QVERIFY2(!line.contains(QLatin1Char(' ')) && line.lastIndexOf(ideo) <= 0,
                     qPrintable(where + ": blank inside"));
            if (line.startsWith(ideo)) {
                if (n > 0)
                    QVERIFY2(lines[n - 1].endsWith(QChar(0x3002)),
                             qPrintable(where + ": indent inside a paragraph"));
            }
        }
        const QString range = middleRangeFault(lines.join(QString()), middleRange);
        QVERIFY2(range.isEmpty(), qPrintable(range));
    }
};

QTEST_MAIN(TestResultsContent)
#include "tst_results_content.moc"
