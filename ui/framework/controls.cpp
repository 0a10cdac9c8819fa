#include "controls.h"

#include "screen.h"
#include "units.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace velmo::ui
{
namespace
{

// Qt sees an option as a push button; a screen reader must hear a radio button
// that is checked or not, and be able to choose it.
class OptionAccessible : public QAccessibleWidget
{
  public:
    explicit OptionAccessible(OptionButton *option)
        : QAccessibleWidget(option, QAccessible::RadioButton)
    {
    }
    OptionButton *option() const { return static_cast<OptionButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !option()->spokenName().isEmpty())
            return option()->spokenName();
        if (t == QAccessible::Description && !option()->question().isEmpty())
            return option()->question();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = option()->isChecked();
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (option()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction() || action == toggleAction()) {
            if (option()->isEnabled())
                option()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// A label that Tab reaches offers its words as text, which is what a screen
// reader's say-all reads; the window's title offers every text of the window.
class LabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
  public:
    explicit LabelAccessible(LabelControl *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        const bool stop = static_cast<LabelControl *>(widget())->readingStop() != ReadingStop::None;
        return type == QAccessible::TextInterface && stop
                   ? static_cast<QAccessibleTextInterface *>(this)
                   : QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<LabelControl *>(widget())->spoken()
                                      : QAccessibleWidget::text(t);
    }

    QString words() const
    {
        auto *label = static_cast<LabelControl *>(widget());
        auto *screen = qobject_cast<Screen *>(label->window());
        return label->readingStop() == ReadingStop::WholeScreen && screen ? screen->readingText()
                                                                          : label->spoken();
    }

    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString all = words();
        start = std::clamp(start, 0, int(all.size()));
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(words().size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint &) const override { return 0; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }
};

// Rules, drawn lines, pictures and an empty drawing area only decorate: a screen
// reader walking the window would stop on each and say nothing of use.
bool decorative(const QWidget *w)
{
    if (qobject_cast<const LineControl *>(w) || qobject_cast<const ImageControl *>(w))
        return true;
    const auto *box = qobject_cast<const PictureBox *>(w);
    return box && box->isEmpty();
}

// A screen is a window of its own, not a pane inside one, and shows a screen
// reader only what carries meaning, in the order it is read.
class ScreenAccessible : public QAccessibleWidget
{
  public:
    explicit ScreenAccessible(Screen *screen) : QAccessibleWidget(screen, QAccessible::Window) {}

    int childCount() const override { return int(spoken().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = spoken();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(spoken().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

  private:
    QList<QWidget *> spoken() const
    {
        QList<QWidget *> children;
        for (QWidget *w : static_cast<const Screen *>(widget())->readingOrder())
            if (!decorative(w))
                children << w;
        return children;
    }
};

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("velmo::ui::Screen"))
        return new ScreenAccessible(static_cast<Screen *>(widget));
    if (className == QLatin1String("velmo::ui::OptionButton"))
        return new OptionAccessible(static_cast<OptionButton *>(widget));
    if (className == QLatin1String("velmo::ui::LabelControl"))
        return new LabelAccessible(static_cast<LabelControl *>(widget));
    if (className == QLatin1String("velmo::ui::PictureBox"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (className == QLatin1String("velmo::ui::ImageControl"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("velmo::ui::LineControl"))
        return new QAccessibleWidget(widget, QAccessible::Separator);
    return nullptr;
}

void installAccessibleFactory()
{
    QAccessible::installFactory(accessibleFor);
}

// Fusion caches a button's look under a name holding the palette's cache key,
// which is new for every widget, and Qt 6.4 never drops such names: buttons are
// drawn with one lasting palette per set of colours, so the names repeat.
QPalette lastingPalette(const QPalette &palette)
{
    static QList<QPalette> kept;
    for (const QPalette &p : std::as_const(kept))
        if (p == palette)
            return p;
    kept.append(palette);
    return palette;
}

void paintFocusRing(QPainter &painter, const QWidget &widget)
{
    // Drawn whatever the style does with focus, which on some styles is hard to
    // see, and on a small option not at all.
    QPen pen(widget.palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(widget.rect()).adjusted(1, 1, -1, -1));
}

void paintButtonFace(QWidget &button, QStyleOptionButton option)
{
    option.palette = lastingPalette(option.palette);
    QStylePainter painter(&button);
    painter.drawControl(QStyle::CE_PushButton, option);
    if (button.hasFocus())
        paintFocusRing(painter, button);
}

// A chosen option's face: about 6:1 against the unchosen face, and clear of
// the blue focus ring.
const QColor chosenFace(80, 80, 80);
const QColor chosenEdge(32, 32, 32);

} // namespace

Q_CONSTRUCTOR_FUNCTION(installAccessibleFactory)

void paintLayout(QPainter &painter, const LabelLayout &layout, const QFont &font, QPointF origin,
                 int visibleLines)
{
    const QFontMetricsF metrics(font);
    // Qt gives the IPA faces 1.1 em of ascent + descent; the designs count one em
    // per line, so the baseline keeps the face's ascent share within that em.
    const qreal full = metrics.ascent() + metrics.descent();
    const qreal baseline = full > 0 ? layout.lineHeight * metrics.ascent() / full : 0;
    painter.setFont(font);
    // On screen the characters go out as one glyph run at the layout's positions:
    // drawText would shape each one again and have FreeType hint it once more for
    // an advance the layout already has. Everything else takes drawText: other
    // engines (a picture, for the printed page, records runs as outlines rather
    // than text), decorations (a run draws one line across all lines), and a
    // character the face lacks (drawText finds it in a fallback face).
    const bool decorated = font.underline() || font.strikeOut() || font.overline();
    const bool raster =
        painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    const bool asRun = !decorated && raster;
    // On pixels each character starts on a whole device pixel, as a classic
    // desktop draws text: otherwise the raster engine renders a glyph again for
    // every quarter-pixel offset it appears at (a seventh of the start-up).
    const qreal pixel = raster ? painter.device()->devicePixelRatioF() : 0;
    const QRawFont raw = asRun ? QRawFont::fromFont(font) : QRawFont();
    QList<quint32> indexes;
    QList<QPointF> positions;
    for (const PlacedText &g : layout.glyphs) {
        if (g.line >= visibleLines)
            break;
        if (g.text == QChar(0x3000) || g.text == QLatin1String(" "))
            continue;
        QPointF at = origin + g.origin + QPointF(0, baseline);
        if (pixel > 0)
            at.rx() = std::round(at.x() * pixel) / pixel;
        quint32 index = 0;
        int count = 1;
        if (raw.isValid() && g.text.size() == 1 &&
            raw.glyphIndexesForChars(g.text.constData(), 1, &index, &count) && index != 0) {
            indexes.append(index);
            positions.append(at);
            continue;
        }
        painter.drawText(at, g.text);
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
}

// --- Label ------------------------------------------------------------------

LabelControl::LabelControl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LabelControl::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    relayout();
    // A screen reader hears of a change it can see; a window being built is
    // read whole when it shows.
    if (isVisible() && accessibleName().isEmpty()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void LabelControl::setAutoSize(bool on)
{
    m_autoSize = on;
    relayout();
}

void LabelControl::setAlignment(int alignment)
{
    m_alignment = alignment;
    relayout();
}

void LabelControl::setBackColor(const QColor &color)
{
    m_back = color;
    update();
}

void LabelControl::setForeColor(const QColor &color)
{
    m_fore = color;
    update();
}

void LabelControl::setLayoutSize(qreal width, qreal height)
{
    m_layoutWidth = width;
    m_layoutHeight = height;
    relayout();
}

void LabelControl::setWordCentres(const QVector<qreal> &centres)
{
    m_wordCentres = centres;
    relayout();
}

int LabelControl::visibleLineCount() const
{
    const qreal height = m_layoutHeight > 0 && !m_autoSize ? m_layoutHeight : this->height();
    return m_layout.visibleLines(height + 1e-6);
}

void LabelControl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        relayout();
    QWidget::changeEvent(event);
}

void LabelControl::relayout()
{
    if (m_autoSize) {
        // Grows to its caption: one line per hard break, nothing wraps.
        m_layout = LabelLayout::compute(m_caption, font(), 0);
        const int w = int(std::ceil(m_layout.naturalWidth()));
        const int h = int(std::ceil(std::max(1, m_layout.lineCount) * m_layout.lineHeight));
        m_layoutWidth = w;
        m_layoutHeight = h;
        resize(w, h);
    } else if (!m_wordCentres.isEmpty()) {
        // Column words: measured in this face, whatever its widths, never wrapped.
        m_layout = LabelLayout::compute(m_caption, font(), 0);
        const qreal width = m_layoutWidth > 0 ? m_layoutWidth : this->width();
        m_layout.centreWords(m_wordCentres, 2, width);
    } else {
        const qreal width = m_layoutWidth > 0 ? m_layoutWidth : this->width();
        m_layout = LabelLayout::compute(m_caption, font(), width);
        if (m_alignment == 1)
            m_layout.alignRight(width);
    }
    update();
}

void LabelControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_back.isValid())
        painter.fillRect(rect(), m_back);
    painter.setPen(m_fore.isValid() ? m_fore : palette().color(QPalette::WindowText));
    painter.setClipRect(rect());
    paintLayout(painter, m_layout, font(), QPointF(0, 0), visibleLineCount());
    // The ring shows where a keyboard reader is; a printed page has no focus.
    if (hasFocus() && painter.paintEngine()->type() != QPaintEngine::Picture) {
        painter.setClipping(false);
        paintFocusRing(painter, *this);
    }
}

void LabelControl::setReadingStop(ReadingStop stop)
{
    m_readingStop = stop;
    setFocusPolicy(stop == ReadingStop::None ? Qt::NoFocus : Qt::TabFocus);
}

void LabelControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void LabelControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// --- Buttons ----------------------------------------------------------------

CommandButton::CommandButton(QWidget *parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

// Qt's push buttons take Enter only inside dialogs; ours take it everywhere.
static bool pressedByEnter(QAbstractButton &button, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    event->accept();
    button.click();
    return true;
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    if (!pressedByEnter(*this, event))
        QPushButton::keyPressEvent(event);
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButtonFace(*this, option);
}

void OptionButton::setSpoken(const QString &name, const QString &question)
{
    m_spokenName = name;
    m_question = question;
}

OptionButton::OptionButton(QWidget *parent) : QPushButton(parent)
{
    setCheckable(true);
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    // The options of one frame form one group. The group is kept here rather
    // than in a QButtonGroup, which would make the whole group one tab stop.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (!on || !parentWidget())
            return;
        for (auto *other : parentWidget()->findChildren<OptionButton *>(Qt::FindDirectChildrenOnly))
            if (other != this)
                other->setChecked(false);
    });
}

void OptionButton::nextCheckState()
{
    // Choosing the chosen option keeps it chosen.
    if (!isChecked())
        setChecked(true);
}

QList<OptionButton *> OptionButton::group() const
{
    QList<OptionButton *> options;
    if (!parentWidget())
        return options;
    for (auto *o : parentWidget()->findChildren<OptionButton *>(Qt::FindDirectChildrenOnly))
        if (o->isEnabled() && !o->isHidden())
            options << o;
    std::stable_sort(options.begin(), options.end(), [](OptionButton *a, OptionButton *b) {
        return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
    });
    return options;
}

void OptionButton::keyPressEvent(QKeyEvent *event)
{
    if (pressedByEnter(*this, event))
        return;
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        break;
    }
    if (step == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // As in any radio group: the next option round the group takes the focus and is chosen.
    event->accept();
    const QList<OptionButton *> options = group();
    const qsizetype at = options.indexOf(this);
    if (at < 0 || options.size() < 2)
        return;
    OptionButton *next = options[(at + step + options.size()) % options.size()];
    next->setFocus(Qt::OtherFocusReason);
    next->click();
}

void OptionButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    if (!isChecked()) {
        paintButtonFace(*this, option);
        return;
    }
    // Chosen: pressed in, with a dark face that stands out from the light
    // unchosen ones at a glance and in print (the style's own pressed face is
    // barely a shade darker).
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(chosenEdge, 1));
    painter.setBrush(chosenFace);
    painter.drawRect(box);
    // The sunken bevel: shadow along the top and left edges inside the border.
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.drawLine(box.topLeft() + QPointF(1, 1), box.topRight() + QPointF(-1, 1));
    painter.drawLine(box.topLeft() + QPointF(1, 1), box.bottomLeft() + QPointF(1, -1));
    if (hasFocus())
        paintFocusRing(painter, *this);
}

void OptionButton::clear()
{
    setChecked(false);
}

// --- Frame ------------------------------------------------------------------

FrameControl::FrameControl(QWidget *parent) : QGroupBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void FrameControl::setBackColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Button, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void FrameControl::paintEvent(QPaintEvent *)
{
    // An etched border with the caption set into its top line, over the back
    // colour. The style's group box would lay a grey picture over that colour,
    // put the caption above the line, and cost several times as much to paint.
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString caption = title();
    const int lineY = caption.isEmpty() ? 0 : metrics.height() / 2;
    const QRect box = rect().adjusted(0, lineY, -2, -2);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    int gapFrom = box.left(), gapTo = box.left(); // the caption's gap in the top line
    if (!caption.isEmpty()) {
        const int textLeft = metrics.averageCharWidth() + 2;
        gapFrom = textLeft - 2;
        gapTo = textLeft + metrics.horizontalAdvance(caption) + 2;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPoint(textLeft, metrics.ascent()), caption);
    }
    // One-pixel bands: filled rectangles are the cheapest thing a raster
    // engine draws, and they land on the same pixels as lines would.
    for (const auto &[colour, offset] : {std::pair{shadow, 0}, std::pair{light, 1}}) {
        const QRect r = box.translated(offset, offset);
        painter.fillRect(QRect(QPoint(r.left(), r.top()), QPoint(gapFrom, r.top())), colour);
        painter.fillRect(QRect(QPoint(gapTo, r.top()), r.topRight()), colour);
        painter.fillRect(QRect(r.topRight(), r.bottomRight()), colour);
        painter.fillRect(QRect(r.bottomLeft(), r.bottomRight()), colour);
        painter.fillRect(QRect(r.topLeft(), r.bottomLeft()), colour);
    }
}

// --- Image ------------------------------------------------------------------

ImageControl::ImageControl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("図"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageControl::setImage(const QImage &image)
{
    m_image = image;
    // A picture counts its pixels at 96 dpi, whatever its file says.
    m_image.setDevicePixelRatio(logicalDpi() / 96.0 > 0 ? 96.0 / logicalDpi() : 1.0);
    update();
}

void ImageControl::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.drawImage(QPointF(0, 0), m_image);
}

// --- Picture box ------------------------------------------------------------

PictureBox::PictureBox(QWidget *parent) : QWidget(parent), m_font(font())
{
    setFocusPolicy(Qt::NoFocus);
    updateAccessibleName();
}

void PictureBox::updateAccessibleName()
{
    // Drawn prose breaks its lines where the box ends; heard, a paragraph runs
    // on to the blank line that ends it, as Japanese text does.
    QStringList paragraphs;
    const Run *previous = nullptr;
    for (const QVector<Run> *runs : {&m_persistent, &m_transient})
        for (const Run &run : *runs) {
            const bool blankLineAbove =
                previous && run.origin.y() - previous->origin.y() > 1.5 * emPixels(previous->font);
            if (!previous || blankLineAbove)
                paragraphs << QString();
            paragraphs.last() += run.text;
            previous = &run;
        }
    setAccessibleName(paragraphs.isEmpty() ? QStringLiteral("描画欄")
                                           : paragraphs.join(QLatin1Char('\n')));
}

void PictureBox::setBackColor(const QColor &color)
{
    m_back = color;
    update();
}

void PictureBox::setFontName(const QString &designFace)
{
    const QByteArray utf8 = designFace.toUtf8();
    m_font.setFamily(familyFor(utf8.constData()));
}

void PictureBox::setFontSize(qreal points)
{
    m_font.setPointSizeF(points);
}

void PictureBox::drawText(const QString &text)
{
    QVector<Run> &target = m_autoRedraw ? m_persistent : m_transient;
    const qreal lineHeight = emPixels(m_font);
    const QFontMetricsF metrics(m_font);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1String("\r\n"), start);
        const bool lineBreak = end >= 0;
        if (!lineBreak)
            end = text.size();
        const QString piece = text.mid(start, end - start);
        if (!piece.isEmpty())
            target.append({m_font, m_position, piece});
        if (!lineBreak) {
            m_position.rx() += metrics.horizontalAdvance(piece);
            break;
        }
        m_position = QPointF(0, m_position.y() + lineHeight);
        start = end + 2;
    }
    updateAccessibleName();
    update();
}

void PictureBox::cls()
{
    m_persistent.clear();
    m_transient.clear();
    m_position = QPointF();
    updateAccessibleName();
    update();
}

void PictureBox::hideEvent(QHideEvent *event)
{
    // What was drawn without persistent drawing does not survive.
    m_transient.clear();
    updateAccessibleName();
    QWidget::hideEvent(event);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_back.isValid())
        painter.fillRect(rect(), m_back);
    painter.setClipRect(rect());
    painter.setPen(palette().color(QPalette::WindowText));
    const bool onScreen = painter.device() == this;
    auto paintRuns = [&](const QVector<Run> &runs) {
        for (const Run &run : runs) {
            // Each run is one unwrapped line, laid out like a label.
            const LabelLayout layout = LabelLayout::compute(run.text, run.font, 0);
            paintLayout(painter, layout, run.font, run.origin, layout.lineCount);
        }
    };
    paintRuns(m_persistent);
    if (onScreen)
        paintRuns(m_transient);
}

// --- Line -------------------------------------------------------------------

LineControl::LineControl(QPointF from, QPointF to, QWidget *parent)
    : QWidget(parent), m_line(from, to)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("線"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QRectF box = QRectF(from, to).normalized();
    setGeometry(QRect(int(std::floor(box.left())), int(std::floor(box.top())),
                      int(std::ceil(box.width())) + 1, int(std::ceil(box.height())) + 1));
}

void LineControl::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void LineControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText), 1));
    const QPointF offset = -QPointF(pos());
    // Pixel centres, so that a one-pixel line covers one row or column.
    painter.drawLine(m_line.translated(offset + QPointF(0.5, 0.5)));
}

} // namespace velmo::ui
