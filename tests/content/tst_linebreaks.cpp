// Ragged text breaks between phrases. Where a text is not justified to a grid
// (the explanations, the introduction, the item sentences as their labels wrap
// them, the remarks of the comment bodies, drawn block C, the question about
// open items), a line ends where the reader expects a pause. MeCab with the
// IPADIC dictionary reads each paragraph whole, and no break the screens make
// may fall inside a word, before a particle, an auxiliary, a suffix or a
// dependent verb or adjective (〜て｜いる), after a prefix or an opening
// bracket, inside a number or inside a scale's name. Formal nouns (こと, もの,
// ため) start a phrase of their own and may start a line; の and ん as
// nominalisers and よう, みたい may not. A paragraph of two lines or more never
// ends on three characters or fewer. The justified report bodies break
// anywhere by design and are not read.
//
// MeCab is a test tool only: the program never links it.

#include "dialogs.h"
#include "scripteddesktop.h"
#include "support.h"

#include "content.h"
#include "questionpages.h"
#include "registry.h"
#include "reports.h"
#include "scales.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <numeric>

#if VELMO_MECAB
#include <mecab.h>
#endif

using namespace velmo;
using namespace velmo::ui;

namespace
{

const QChar ideo(0x3000);

// One word as MeCab reads it: its place in the text (UTF-16 units) and its
// IPADIC features (part of speech, three subdivisions, conjugation type and
// form, base form, readings).
struct Morpheme {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString surface;
    QStringList feature;
    QString pos(int level) const { return feature.value(level); }
};

class Segmenter
{
  public:
    ~Segmenter()
    {
#if VELMO_MECAB
        if (m_tagger)
            mecab_destroy(m_tagger);
#endif
    }
    // An empty string, or why there is no segmenter.
    QString open()
    {
#if VELMO_MECAB
        const QByteArray arg = QByteArrayLiteral("-d " VELMO_MECAB_DICDIR);
        m_tagger = mecab_new2(arg.constData());
        if (!m_tagger)
            return QStringLiteral("MeCab cannot open the IPADIC dictionary in %1: %2")
                .arg(QStringLiteral(VELMO_MECAB_DICDIR),
                     QString::fromUtf8(mecab_strerror(nullptr)));
        return {};
#else
        return QStringLiteral(
            "MeCab with the IPADIC dictionary is missing, so no line break can be checked: "
            "install mecab, mecab-ipadic-utf8 and libmecab-dev (bash tools/deps.sh test) and "
            "configure the build again");
#endif
    }

    QList<Morpheme> parse(const QString &text) const
    {
        QList<Morpheme> words;
#if VELMO_MECAB
        // MeCab counts bytes of UTF-8; the checks count UTF-16 units.
        const QByteArray utf8 = text.toUtf8();
        QList<qsizetype> unitAt(utf8.size() + 1, -1);
        qsizetype byte = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            unitAt[byte] = i;
            const char32_t c = text[i].isHighSurrogate()
                                   ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                   : text[i].unicode();
            byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            if (c >= 0x10000)
                ++i;
        }
        unitAt[byte] = text.size();
        for (const mecab_node_t *node =
                 mecab_sparse_tonode2(m_tagger, utf8.constData(), utf8.size());
             node; node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
                continue;
            const qsizetype from = node->surface - utf8.constData();
            Morpheme m;
            m.begin = unitAt.value(from, -1);
            m.end = unitAt.value(from + node->length, -1);
            m.surface = text.mid(m.begin, m.end - m.begin);
            m.feature = QString::fromUtf8(node->feature).split(QLatin1Char(','));
            words << m;
        }
#else
        Q_UNUSED(text);
#endif
        return words;
    }

  private:
#if VELMO_MECAB
    mecab_t *m_tagger = nullptr;
#endif
};

// Why a line may not end at `at`, between words[..] ending there and the word
// starting there; an empty string if it may.
QString breakFault(const QList<Morpheme> &words, qsizetype at)
{
    const Morpheme *before = nullptr, *after = nullptr;
    for (const Morpheme &w : words) {
        if (w.begin < at && at < w.end)
            return QStringLiteral("inside ") + w.surface;
        if (w.end == at)
            before = &w;
        if (w.begin == at)
            after = &w;
    }
    if (!before || !after)
        return {};
    const QString p0 = after->pos(0), p1 = after->pos(1), p2 = after->pos(2);
    if (p0 == u"助詞")
        return QStringLiteral("before the particle ") + after->surface;
    if (p0 == u"助動詞")
        return QStringLiteral("before the auxiliary ") + after->surface;
    if (p1 == u"接尾")
        return QStringLiteral("before the suffix ") + after->surface;
    if (p1 == u"非自立" && (p0 == u"動詞" || p0 == u"形容詞"))
        return QStringLiteral("before the dependent ") + after->surface;
    if (p0 == u"名詞" && p1 == u"非自立" &&
        (p2 == u"助動詞語幹" || p2 == u"形容動詞語幹" || after->surface == u"の" ||
         after->surface == u"ん"))
        return QStringLiteral("before the dependent ") + after->surface;
    if (p0 == u"記号" && (p1 == u"句点" || p1 == u"読点" || p1 == u"括弧閉"))
        return QStringLiteral("before ") + after->surface;
    if (before->pos(0) == u"記号" && before->pos(1) == u"括弧開")
        return QStringLiteral("after ") + before->surface;
    if (before->pos(0) == u"接頭詞")
        return QStringLiteral("after the prefix ") + before->surface;
    // MeCab reads １１ as two numbers and ～ as a noun.
    if (before->surface == u"～" || after->surface == u"～" ||
        (p1 == u"数" && before->pos(0) == u"名詞"))
        return QStringLiteral("inside a number");
    return {};
}

// The lines of one paragraph (or remark) without the blanks that indent or
// fill them: the words run on across the breaks.
using Paragraph = QStringList;

QString withoutBlanks(const QString &line)
{
    qsizetype from = 0, to = line.size();
    while (from < to && (line[from] == ideo || line[from] == QLatin1Char(' ')))
        ++from;
    while (to > from && (line[to - 1] == ideo || line[to - 1] == QLatin1Char(' ')))
        --to;
    return line.mid(from, to - from);
}

// Splits display lines into paragraphs: in prose a paragraph starts with an
// indent, among remarks with 「 (a remark runs on after an indent).
enum class Kind { Prose, Remarks };

QList<Paragraph> paragraphs(const QStringList &lines, Kind kind)
{
    QList<Paragraph> out;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const bool starts =
            kind == Kind::Prose ? line.startsWith(ideo) : line.startsWith(QStringLiteral("「"));
        if (starts || out.isEmpty())
            out << Paragraph{};
        out.last() << withoutBlanks(line);
    }
    return out;
}

// Every fault of these paragraphs, as 「…前｜後…」: why. `keep` matches runs
// that no break may split.
QStringList raggedFaults(const Segmenter &segmenter, const QList<Paragraph> &paras,
                         const QRegularExpression &keep = {})
{
    QStringList faults;
    for (const Paragraph &para : paras) {
        QString text;
        QList<qsizetype> breaks;
        for (const QString &line : para) {
            if (!text.isEmpty())
                breaks << text.size();
            text += line;
        }
        const QList<Morpheme> words = segmenter.parse(text);
        for (qsizetype at : breaks) {
            QString why = breakFault(words, at);
            if (why.isEmpty() && keep.isValid() && !keep.pattern().isEmpty())
                for (auto it = keep.globalMatch(text); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    if (m.capturedStart() < at && at < m.capturedEnd())
                        why = QStringLiteral("splits ") + m.captured();
                }
            if (!why.isEmpty())
                faults << QStringLiteral("「%1｜%2」: %3")
                              .arg(text.mid(std::max<qsizetype>(0, at - 6),
                                            std::min<qsizetype>(at, 6)),
                                   text.mid(at, 6), why);
        }
        if (para.size() > 1 && para.last().size() <= 3)
            faults << QStringLiteral("「%1」: the paragraph ends on %2 characters")
                          .arg(para.last())
                          .arg(para.last().size());
    }
    return faults;
}

QStringList displayLines(const LabelControl &label)
{
    const LabelLayout &layout = label.textLayout();
    QStringList lines(layout.lineCount);
    for (const PlacedText &g : layout.glyphs)
        lines[g.line] += g.text;
    return lines;
}

// Names no line may split, though MeCab reads them as several words: the
// scales (緊張の｜制御) and an item reference as the question about open items
// writes it (１ページの｜問６).
QRegularExpression wholeNames()
{
    QStringList names{QStringLiteral("[０-９]+ページの問[０-９]+")};
    for (Scale scale : allScales())
        names << QRegularExpression::escape(screens::fromCatalogue(scaleInfo(scale).name));
    return QRegularExpression(names.join(QLatin1Char('|')));
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestLineBreaks : public velmo::test::TestCase
{
    Q_OBJECT
    Segmenter segmenter;
    velmo::test::ScriptedDesktop desktop;
    std::unique_ptr<ScreenRegistry> registry;

    void addRow(const QString &name, const QStringList &lines, Kind kind)
    {
        QTest::newRow(qPrintable(name)) << lines << kind;
    }

  private:
    void initEach() override
    {
        registry = std::make_unique<ScreenRegistry>(desktop);
        screens::defineAll(*registry);
    }

    void cleanupEach() override
    {
        registry.reset();
        velmo::test::settle();
    }

  private slots:
    void initTestCase()
    {
        const QString missing = segmenter.open();
        if (!missing.isEmpty())
            QFAIL(qPrintable(missing));
        installFonts();
        // The offscreen platform's known warnings come at every Show.
        static const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                if (!velmo::test::isKnownHarmlessWarning(message))
                    previous(type, context, message);
            });
    }
    void cleanupTestCase()
    {
        registry.reset();
        velmo::test::settle();
    }

    // Every ragged text the screens show, laid out as they show it.
    void shippedTexts_data()
    {
        // Rows are gathered before init(): screens made here, for this slot.
        registry = std::make_unique<ScreenRegistry>(desktop);
        screens::defineAll(*registry);
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Kind>("kind");
        auto lineLabels = [this](const QString &screen) {
            QStringList lines;
            Screen &s = registry->screen(screen);
            for (int n = 0; s.control("lblKossi", n); ++n)
                lines << s.label(QStringLiteral("lblKossi(%1)").arg(n))->caption();
            return lines;
        };
        addRow(QStringLiteral("introduction"), lineLabels(QStringLiteral("frmBunseki")),
               Kind::Prose);
        for (Scale scale : allScales()) {
            const QString screen = screens::fromCatalogue(scaleInfo(scale).explanationScreen);
            addRow(screen, lineLabels(screen), Kind::Prose);
        }
        for (int page = 1; page <= velmo::pageCount; ++page) {
            Screen &s = registry->screen(screens::questionPageName(page));
            for (int item = 1; item <= 7; ++item) {
                LabelControl *label =
                    s.label(item == 1 ? QStringLiteral("lblIyoku1")
                                      : QStringLiteral("Label3(%1)").arg(item - 2));
                addRow(QStringLiteral("item %1-%2").arg(page).arg(item), displayLines(*label),
                       Kind::Prose);
            }
        }
        // The remarks are the labels of fixed size under the heading 代表的コメント.
        for (const screens::ReportScreen &r : screens::reportScreens()) {
            QString above;
            for (const ControlDesign &c : r.controls) {
                if (c.kind != ControlKind::Label)
                    continue;
                if (c.autoSize) {
                    above = QString::fromUtf8(c.caption);
                    continue;
                }
                if (above != QStringLiteral("代表的コメント"))
                    continue;
                const QString control = controlObjectName(c.name, c.index);
                LabelControl *label = registry->screen(QString::fromUtf8(r.name)).label(control);
                addRow(QStringLiteral("%1.%2").arg(QString::fromUtf8(r.name), control),
                       displayLines(*label), Kind::Remarks);
            }
        }
        addRow(QStringLiteral("frmIyokuHigh block C"),
               content::lines(QStringLiteral(":/text/reports/frmIyokuHigh/block_C.txt")),
               Kind::Remarks);
    }
    void shippedTexts()
    {
        QFETCH(QStringList, lines);
        QFETCH(Kind, kind);
        QVERIFY(!lines.isEmpty());
        const QStringList faults = raggedFaults(segmenter, paragraphs(lines, kind), wholeNames());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n   "))));
    }

    // 回答終了 with items open asks about them. The message's lines are ours:
    // the box never wraps them, each breaks between phrases, and no item
    // reference is split.
    void openItemsQuestion_data()
    {
        QTest::addColumn<QList<int>>("open"); // (page - 1) * 7 + item - 1
        QTest::newRow("one") << QList<int>{41};
        QTest::newRow("two") << QList<int>{11, 41};
        QTest::newRow("six") << QList<int>{0, 5, 13, 20, 27, 34};
        QTest::newRow("seven") << QList<int>{0, 5, 13, 20, 27, 34, 41};
        QList<int> all(42);
        std::iota(all.begin(), all.end(), 0);
        QTest::newRow("all") << all;
    }
    void openItemsQuestion()
    {
        QFETCH(QList<int>, open);
        screens::StartTest(*registry);
        for (int n = 0; n < 42; ++n)
            if (!open.contains(n))
                registry->screen(screens::questionPageName(n / 7 + 1))
                    .option(qPrintable(QStringLiteral("optToi0%1").arg(n % 7 + 1)), 3)
                    ->setChecked(true);
        desktop.prompts.clear();
        desktop.answer(velmo::test::ScriptedDesktop::Reply::Acknowledge);
        registry->screen(screens::questionPageName(6)).button(QStringLiteral("cmdGo"))->click();
        QCOMPARE(desktop.prompts.size(), 1);
        const QString text = desktop.prompts[0].text;
        QVERIFY(!text.isEmpty());
        // Asked by the real desktop, the box keeps the lines as they are.
        bool wraps = true;
        const velmo::test::DialogAnswerer answerer([&](QDialog &dialog) {
            auto *label = dialog.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            wraps = !label || label->wordWrap();
            dialog.reject();
        });
        QtDesktop().ask(nullptr, text, QStringLiteral("テストに戻る"),
                        QStringLiteral("このまま採点する"), {});
        QVERIFY2(!wraps, qPrintable(QStringLiteral("the box wraps the lines itself:\n") + text));
        QList<Paragraph> paras{Paragraph{}};
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.isEmpty())
                paras << Paragraph{};
            else
                paras.last() << line;
        }
        const QStringList faults = raggedFaults(segmenter, paras, wholeNames());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n   "))));
    }

    // The check finds what it is meant to. ｜ marks a line break; a text that
    // starts with 「 is read as remarks, any other as prose; an empty fault is a
    // text that must pass, any other the one complaint it must draw.
    void faultsAreCaught_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("between phrases") << "言うべきことをはっきり｜言えます。"
                                         << "";
        QTest::newRow("inside an adverb") << "言うべきことをはっき｜り言えます。"
                                          << "「ことをはっき｜り言えます。」: inside はっきり";
        QTest::newRow("inside a loanword") << "自分のプ｜レーを続ける。"
                                           << "「自分のプ｜レーを続ける」: inside プレー";
        QTest::newRow("inside です") << "長く引きずりがちで｜す。得点が低い"
                                     << "「きずりがちで｜す。得点が低」: inside です";
        QTest::newRow("inside a compound noun") << "緊張の制｜御、信頼。"
                                                << "「緊張の制｜御、信頼。」: inside 制御";
        QTest::newRow("before を") << "強いボール｜を打ち返す。"
                                   << "「強いボール｜を打ち返す。」: before the particle を";
        QTest::newRow("before an auxiliary")
            << "負けられ｜ない一戦。"
            << "「負けられ｜ない一戦。」: before the auxiliary ない";
        QTest::newRow("before a suffix") << "個人｜的な責任。"
                                         << "「個人｜的な責任。」: before the suffix 的";
        QTest::newRow("before a dependent verb")
            << "感情を内にしまい｜込むため、"
            << "「を内にしまい｜込むため、」: before the dependent 込む";
        QTest::newRow("before the nominaliser")
            << "選手が多い｜のは、このためです。"
            << "「選手が多い｜のは、このた」: before the dependent の";
        QTest::newRow("a formal noun starts a phrase") << "プレーにつなげる｜ことができます。"
                                                       << "";
        QTest::newRow("inside a range") << "１１～２｜４点の選手。"
                                        << "「１１～２｜４点の選手。」: inside a number";
        QTest::newRow("after a bracket") << "こう言った。「｜勝てる」"
                                         << "「う言った。「｜勝てる」」: after 「";
        QTest::newRow("orphan") << "　負けても、次の試合が｜ある。"
                                << "「ある。」: the paragraph ends on 3 characters";
        QTest::newRow("remark runs on well") << "「次は勝てる。｜　今日は帰らない」"
                                             << "";
        QTest::newRow("remark split") << "「止められなかっ｜　たのはぼくだ」"
                                      << "「められなかっ｜たのはぼくだ」: before the auxiliary た";
        QTest::newRow("inside a scale's name") << "意欲、確信、敏感さ、緊張の｜制御、信頼"
                                               << "「感さ、緊張の｜制御、信頼」: splits 緊張の制御";
        QTest::newRow("between item references")
            << "１ページの問６、２ページの問５、｜３ページの問１"
            << "";
        QTest::newRow("item reference before の")
            << "１ページ｜の問６、２ページの問５"
            << "「１ページ｜の問６、２ペ」: before the particle の";
        QTest::newRow("item reference after の")
            << "１ページの｜問６、２ページの問５"
            << "「１ページの｜問６、２ペー」: splits １ページの問６";
        QTest::newRow("item reference before its number")
            << "１ページの問｜６、２ページの問５"
            << "「１ページの問｜６、２ページ」: inside a number";
    }
    void faultsAreCaught()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        const Kind kind = text.startsWith(QStringLiteral("「")) ? Kind::Remarks : Kind::Prose;
        const QStringList faults = raggedFaults(
            segmenter, paragraphs(text.split(QStringLiteral("｜")), kind), wholeNames());
        QCOMPARE(faults.size(), fault.isEmpty() ? 0 : 1);
        if (!fault.isEmpty())
            QVERIFY2(faults.first().startsWith(fault), qPrintable(faults.first()));
    }
};

QTEST_MAIN(TestLineBreaks)
#include "tst_linebreaks.moc"
