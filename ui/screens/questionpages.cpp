// The six question pages, StartTest, and the finish with its open-items question.

#include "questionpages.h"

#include "designkit.h"
#include "registry.h"
#include "screen.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <string>

namespace velmo::screens
{

using namespace velmo::ui;

namespace
{

// Everything in which one page differs from the shared design.
struct PageDifference {
    const char *caption;
    const char *title; // Label1
    bool hasBack = true;
    int backLeft = 8520;
    const char *goCaption = ">";
    int goLeft = 9060;
    int goWidth = 495;
    int item3OptionTop = 420;   // optToi03
    int item3LabelWidth = 4755; // Label3(1)
};

constexpr PageDifference pageDifferences[pageCount] = {
    {.caption = "KIVO1",
     .title = "KIVO（スポーツ情動プロフィールテスト）　１",
     .hasBack = false,
     .item3OptionTop = 480},
    {.caption = "KIVO2", .title = "KIVO（スポーツ情動プロフィールテスト）　２"},
    {.caption = "KIVO3", .title = "KIVO（スポーツ情動プロフィールテスト）　３"},
    {.caption = "KIVO4",
     .title = "KIVO（スポーツ情動プロフィールテスト）　４",
     .item3LabelWidth = 4935},
    {.caption = "KIVO5", .title = "KIVO（スポーツ情動プロフィールテスト）　５"},
    {.caption = "KIVO6",
     .title = "KIVO（スポーツ情動プロフィールテスト）　６",
     .backLeft = 8040,
     .goCaption = "回答終了",
     .goLeft = 8640,
     .goWidth = 915},
};

// Where a page stands, for a screen reader: every page has seven items 問1-問7.
constexpr const char *pagePlaces[pageCount] = {"6ページ中1ページ目", "6ページ中2ページ目",
                                               "6ページ中3ページ目", "6ページ中4ページ目",
                                               "6ページ中5ページ目", "6ページ中6ページ目"};
// Said before each option's item, as "1ページ 問1 ほとんど".
constexpr const char *pageNames[pageCount] = {"1ページ", "2ページ", "3ページ",
                                              "4ページ", "5ページ", "6ページ"};

// Per item k = 1..7 (index k - 1).
constexpr const char *frames[itemsPerPage] = {"flmToi01", "flmToi02", "flmToi03", "flmToi04",
                                              "flmToi05", "flmToi06", "flmToi07"};
constexpr const char *frameCaptions[itemsPerPage] = {"問　1", "問　2", "問　3", "問　4",
                                                     "問　5", "問　6", "問　7"};
constexpr const char *optionArrays[itemsPerPage] = {"optToi01", "optToi02", "optToi03", "optToi04",
                                                    "optToi05", "optToi06", "optToi07"};

// Option lefts in the frame: items 1-4 are 750 apart, items 5-7 735 apart;
// the right-most column is the same on every item.
constexpr int upperOptionLefts[optionCount] = {5640, 6390, 7140, 7890, 8640};
constexpr int lowerOptionLefts[optionCount] = {5700, 6435, 7170, 7905, 8640};

constexpr int frameLeft = 120;
constexpr int frameWidth = 9495;
constexpr int optionWidth = 255;
constexpr int headerLeft = 5520;
// The middle of each of item 1's option columns, from the header's left.
constexpr int headerCentre(int i)
{
    return frameLeft + upperOptionLefts[i] + optionWidth / 2 - headerLeft;
}
constexpr int headerCentres[optionCount] = {headerCentre(0), headerCentre(1), headerCentre(2),
                                            headerCentre(3), headerCentre(4)};

// The column words with the gaps that set them over the options.
constexpr const char *answerHeader = "ほとんど\u3000 しばしば\u3000\u3000時々\u3000\u3000 まれに   "
                                     "ほとんど無い";

// The spoken name of option i of item k on a page. The designs point into these,
// so all of them are made once and kept.
const char *spokenOption(int page, int k, int i)
{
    using Names =
        std::array<std::array<std::array<std::string, optionCount>, itemsPerPage>, pageCount>;
    static const Names names = [] {
        const QStringList columns = QString::fromUtf8(answerHeader).simplified().split(u' ');
        Names made;
        for (int page = 1; page <= pageCount; ++page)
            for (int k = 1; k <= itemsPerPage; ++k) {
                const QString item =
                    QString::fromUtf8(pageNames[page - 1]) + QLatin1Char(' ') +
                    QString::fromUtf8(frameCaptions[k - 1]).simplified().remove(u' ');
                for (int i = 1; i <= optionCount; ++i)
                    made[page - 1][k - 1][i - 1] =
                        (item + QLatin1Char(' ') + columns[i - 1]).toStdString();
            }
        return made;
    }();
    return names[page - 1][k - 1][i - 1].c_str();
}

void finishTest(ScreenRegistry &registry, const AnswerSheet &sheet)
{
    ComputeTotals(sheet);
    // A profile still loaded from an earlier test would keep that test's scores
    // under the new line; a finished test always opens a fresh one.
    registry.unload(profileScreen);
    registry.show(profileScreen);
}

// Numbers inside Japanese text are written in full-width digits.
QString wide(int n)
{
    QString digits = QString::number(n);
    for (QChar &c : digits)
        c = QChar(c.unicode() - u'0' + 0xFF10);
    return digits;
}

// Items left open would count 0 and quietly lower the totals: the player is
// told which, and either goes back to the first of them or scores anyway.
void endTest(ScreenRegistry &registry, Screen &page6)
{
    const AnswerSheet sheet = ReadAnswerSheet(registry);
    QStringList open;
    int firstPage = 0, firstItem = 0;
    for (int page = 1; page <= pageCount; ++page)
        for (int k = 1; k <= itemsPerPage; ++k)
            if (sheet.at(page, k) == 0) {
                if (!firstPage)
                    firstPage = page, firstItem = k;
                open << QStringLiteral("%1ページの問%2").arg(wide(page), wide(k));
            }
    if (!open.isEmpty()) {
        // The lines are ours, short enough that the box never wraps them: it
        // would break a reference such as １ページの問６ anywhere.
        const qsizetype shown = std::min<qsizetype>(open.size(), 6);
        QStringList lines;
        for (qsizetype i = 0; i < shown; i += 3)
            lines << open.mid(i, 3).join(QStringLiteral("、"));
        QString list = lines.join(QStringLiteral("、\n"));
        if (open.size() > shown)
            list += QStringLiteral("\nほか%1問").arg(wide(int(open.size() - shown)));
        const QString text =
            QStringLiteral("まだ答えていない質問が%1問あります。\n%2\n\n"
                           "答えないまま採点すると、その質問は０点として数えられ、\n"
                           "得点が実際より低く出ます。")
                .arg(wide(int(open.size())), list);
        if (!registry.ask(&page6, text, QStringLiteral("テストに戻る"),
                          QStringLiteral("このまま採点する"))) {
            registry.show(questionPageName(firstPage));
            registry.screen(questionPageName(firstPage))
                .option(optionArrays[firstItem - 1], 1)
                ->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    finishTest(registry, sheet);
}

// Item k of a page: its frame, its question, its five options, and over item 1
// the column words. A screen reader hears an option as its page, item and
// column, then the question: "1ページ 問1 ほとんど".
void addItem(std::vector<ControlDesign> &controls, int page, int k, int &tab)
{
    const PageDifference &diff = pageDifferences[page - 1];
    const char *frame = frames[k - 1];
    controls.push_back({.kind = ControlKind::Frame,
                        .name = frame,
                        .caption = frameCaptions[k - 1],
                        .left = frameLeft,
                        .top = 840 + 1080 * (k - 1),
                        .width = frameWidth,
                        .height = 975,
                        .font = fonts::itemNumber,
                        .backColor = sysHighlightText,
                        .tabIndex = tab++});
    // Item 1 has a label of its own; items 2-7 share the array Label3(0..5).
    const ui::CaptionSource question{":/text/items.txt", (page - 1) * itemsPerPage + (k - 1)};
    controls.push_back({.kind = ControlKind::Label,
                        .name = k == 1 ? "lblIyoku1" : "Label3",
                        .index = k == 1 ? -1 : k - 2,
                        .left = 240,
                        .top = 300,
                        .width = k == 3 ? diff.item3LabelWidth : 4755,
                        .height = 555,
                        .font = fonts::item,
                        .backColor = sysHighlightText,
                        .container = frame,
                        .tabIndex = tab++,
                        .captionSource = question});
    const int *lefts = k <= 4 ? upperOptionLefts : lowerOptionLefts;
    for (int i = 1; i <= optionCount; ++i)
        controls.push_back({.kind = ControlKind::OptionButton,
                            .name = optionArrays[k - 1],
                            .index = i,
                            .left = lefts[i - 1],
                            .top = k == 3 ? diff.item3OptionTop : 420,
                            .width = optionWidth,
                            .height = optionWidth,
                            .backColor = sysHighlightText,
                            .container = frame,
                            .tabIndex = tab++,
                            .spokenName = spokenOption(page, k, i),
                            .question = question});
    // Each word stands over its column in whatever face the desktop gives;
    // the label ends inside item 1's frame.
    if (k == 1)
        controls.push_back({.kind = ControlKind::Label,
                            .name = "Label2",
                            .caption = answerHeader,
                            .left = headerLeft,
                            .top = 660,
                            .width = frameLeft + frameWidth - headerLeft - 60,
                            .height = 255,
                            .backColor = sysHighlightText,
                            .tabIndex = tab++,
                            .wordCentres = headerCentres});
}

} // namespace

ScreenDesign questionPageDesign(int page)
{
    const PageDifference &diff = pageDifferences[page - 1];
    ScreenDesign d{.window = {.caption = diff.caption, .description = pagePlaces[page - 1]}};
    int tab = 0;
    d.controls.push_back({.kind = ControlKind::CommandButton,
                          .name = "cmdGo",
                          .caption = diff.goCaption,
                          .left = diff.goLeft,
                          .top = 120,
                          .width = diff.goWidth,
                          .height = 375,
                          .tabIndex = tab++});
    if (diff.hasBack)
        d.controls.push_back({.kind = ControlKind::CommandButton,
                              .name = "cmdBak",
                              .caption = "<",
                              .left = diff.backLeft,
                              .top = 120,
                              .width = 495,
                              .height = 375,
                              .tabIndex = tab++});
    d.controls.push_back({.kind = ControlKind::Label,
                          .name = "Label1",
                          .caption = diff.title,
                          .left = 2460,
                          .top = 240,
                          .width = 4305,
                          .height = 240,
                          .font = fonts::item,
                          .backColor = sysHighlightText,
                          .tabIndex = tab++,
                          .autoSize = true});

    for (int k = 1; k <= itemsPerPage; ++k)
        addItem(d.controls, page, k, tab);
    d.controls.push_back({.kind = ControlKind::CommandButton,
                          .name = "cmdMain",
                          .caption = "中止",
                          .left = 180,
                          .top = 120,
                          .width = 615,
                          .height = 435,
                          .tabIndex = tab++});
    return d;
}

ScreenDefinition questionPageDefinition(int page)
{
    ScreenDefinition definition{.name = questionPageName(page),
                                .design = [page] { return questionPageDesign(page); }};
    // Navigation is Show and nothing else: the page left behind keeps its answers.
    auto showing = [](QString name) {
        return [name](ScreenRegistry &registry, Screen &) { registry.show(name); };
    };
    if (page < pageCount)
        definition.clicks.push_back({QStringLiteral("cmdGo"), showing(questionPageName(page + 1))});
    else
        definition.clicks.push_back({QStringLiteral("cmdGo"), endTest});
    if (page > 1)
        definition.clicks.push_back(
            {QStringLiteral("cmdBak"), showing(questionPageName(page - 1))});
    definition.clicks.push_back({QStringLiteral("cmdMain"), showing(menuScreen)});
    return definition;
}

void StartTest(ScreenRegistry &registry)
{
    // Only page 1 is to take the keyboard: the pages under it are mapped without
    // it, so that a screen reader announces one page, not six.
    for (int page = pageCount; page >= 1; --page) {
        if (page > 1)
            registry.screen(questionPageName(page)).setAttribute(Qt::WA_ShowWithoutActivating);
        registry.show(questionPageName(page));
    }
    // After the showing, so that pages left by an abandoned test come back empty.
    for (int k = 1; k <= itemsPerPage; ++k)
        for (int i = 1; i <= optionCount; ++i)
            for (int page = 1; page <= pageCount; ++page)
                registry.screen(questionPageName(page)).option(optionArrays[k - 1], i)->clear();
}

AnswerSheet ReadAnswerSheet(ScreenRegistry &registry)
{
    AnswerSheet sheet;
    for (int page = 1; page <= pageCount; ++page) {
        Screen &s = registry.screen(questionPageName(page));
        for (int k = 1; k <= itemsPerPage; ++k)
            for (int i = 1; i <= optionCount; ++i)
                if (s.option(optionArrays[k - 1], i)->isChecked())
                    sheet.set(page, k, i);
    }
    return sheet;
}

} // namespace velmo::screens
