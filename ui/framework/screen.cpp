// A screen: a window built from its design, with its canvas and its focus rules.

#include "screen.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velmo::ui
{
namespace
{

// Lower layers first: Qt stacks later siblings above earlier ones.
int paintLayer(ControlKind kind)
{
    // Labels, lines and images go beneath buttons, frames and drawing boxes that share a parent.
    // The rank settles only creation order: a control added later lies on top.
    switch (kind) {
    case ControlKind::Label:
    case ControlKind::Line:
    case ControlKind::Image:
        return 0;
    case ControlKind::CommandButton:
    case ControlKind::Frame:
    case ControlKind::OptionButton:
    case ControlKind::PictureBox:
        return 1;
    }
    // Each listed kind has returned by now, so only a value outside the enumeration gets here, and
    // it takes the upper layer.
    return 1;
}

// Empty for a source without a file.
QString sourceText(const CaptionSource &source, const Wording &wording)
{
    if (!source.file)
        return {};
    // A design that names a caption file needs a reader in the wording. Throwing stops the
    // screen's construction, so no screen appears with a caption silently left blank.
    if (!wording.captionText)
        throw std::logic_error(std::string("no reader for the caption source ") + source.file);
    return wording.captionText(source);
}

// A caption source with a file wins over the literal caption, which is then never looked at.
QString loadCaption(const ControlDesign &c, const Wording &wording)
{
    return c.captionSource.file ? sourceText(c.captionSource, wording)
                                : QString::fromUtf8(c.caption);
}

// A label as designed; its caption last, once its size and face are set.
LabelControl *makeLabel(const ControlDesign &c, const Wording &wording, const QPalette &pal,
                        QWidget *parent)
{
    auto *label = new LabelControl(parent);
    // A reading stop takes Tab focus; every other label takes none.
    label->setReadingStop(c.readingStop);
    label->setFont(designFont(c.font));
    label->setGeometry(twipsRect(c.left, c.top, c.width, c.height));
    // noColor means the design sets no colour, so the setter is skipped and the label keeps the
    // one it has. The other makers follow the same rule.
    if (c.backColor != noColor)
        label->setBackColor(resolveColor(c.backColor, pal));
    if (c.foreColor != noColor)
        label->setForeColor(resolveColor(c.foreColor, pal));
    label->setAlignment(c.alignment);
    // Exact twips, so that 30 ems fit a 7215-twip line despite pixel rounding.
    label->setLayoutSize(twipsToPxF(c.width), twipsToPxF(c.height));
    label->setAutoSize(c.autoSize);
    // The centres are converted without rounding, like the layout size above, so that both are
    // measured on the same scale.
    if (!c.wordCentres.empty()) {
        QVector<qreal> centres;
        for (int x : c.wordCentres)
            centres << twipsToPxF(x);
        label->setWordCentres(centres);
    }
    label->setCaption(loadCaption(c, wording));
    return label;
}

CommandButton *makeCommandButton(const ControlDesign &c, const Wording &wording, const QPalette &,
                                 QWidget *parent)
{
    auto *button = new CommandButton(parent);
    button->setText(loadCaption(c, wording));
    // The spoken form is worked out from the text just set, so this must follow setText. When the
    // two are equal, no separate accessible name is set.
    if (wording.spokenCaption)
        if (const QString spoken = wording.spokenCaption(button->text()); spoken != button->text())
            button->setAccessibleName(spoken);
    // Without a face of its own the button keeps the font it inherits; placeControl() follows the
    // same rule at scale 1.
    if (c.font.face)
        button->setFont(designFont(c.font));
    button->setGeometry(twipsRect(c.left, c.top, c.width, c.height));
    return button;
}

OptionButton *makeOptionButton(const ControlDesign &c, const Wording &wording, const QPalette &,
                               QWidget *parent)
{
    auto *option = new OptionButton(parent);
    option->setGeometry(twipsRect(c.left, c.top, c.width, c.height));
    // The spoken name comes from the design and the question from the wording; a question source
    // without a file gives an empty question.
    if (c.spokenName)
        option->setSpoken(QString::fromUtf8(c.spokenName), sourceText(c.question, wording));
    return option;
}

FrameControl *makeFrame(const ControlDesign &c, const Wording &wording, const QPalette &pal,
                        QWidget *parent)
{
    auto *frame = new FrameControl(parent);
    // The title goes through loadCaption(), so it may come from the design or from a caption file.
    frame->setTitle(loadCaption(c, wording));
    if (c.font.face)
        frame->setFont(designFont(c.font));
    if (c.backColor != noColor)
        frame->setBackColor(resolveColor(c.backColor, pal));
    frame->setGeometry(twipsRect(c.left, c.top, c.width, c.height));
    return frame;
}

ImageControl *makeImage(const ControlDesign &c, const Wording &wording, const QPalette &,
                        QWidget *parent)
{
    auto *image = new ImageControl(parent);
    image->setAccessibleName(wording.picture);
    image->setGeometry(twipsRect(c.left, c.top, c.width, c.height));
    // A design may leave the picture out, and the control then stays without an image. A picture
    // that is named but cannot be loaded gives a null QImage, and that stops the construction of
    // the screen.
    if (c.picture) {
        QImage picture(QString::fromUtf8(c.picture));
        if (picture.isNull())
            throw std::runtime_error(std::string("missing picture: ") + c.picture);
        image->setImage(picture);
    }
    return image;
}

PictureBox *makePictureBox(const ControlDesign &c, const Wording &wording, const QPalette &pal,
                           QWidget *parent)
{
    auto *box = new PictureBox(parent);
    // The name for an empty box is handed over at creation; readingText() later passes over a box
    // for as long as it is empty.
    box->setEmptyName(wording.emptyDrawing);
    box->setGeometry(twipsRect(c.left, c.top, c.width, c.height));
    if (c.backColor != noColor)
        box->setBackColor(resolveColor(c.backColor, pal));
    box->setAutoRedraw(c.autoRedraw);
    return box;
}

LineControl *makeLine(const ControlDesign &c, const Wording &wording, const QPalette &pal,
                      QWidget *parent)
{
    // A line is placed by its two end points, not by left, top, width and height, and the points
    // stay fractional.
    auto *line = new LineControl(QPointF(twipsToPxF(c.ends.x1), twipsToPxF(c.ends.y1)),
                                 QPointF(twipsToPxF(c.ends.x2), twipsToPxF(c.ends.y2)), parent);
    line->setAccessibleName(wording.line);
    if (c.foreColor != noColor)
        line->setColor(resolveColor(c.foreColor, pal));
    return line;
}

// A switch rather than a table: the compiler names a kind left without a maker.
QWidget *makeControl(const ControlDesign &c, const Wording &wording, const QPalette &pal,
                     QWidget *parent)
{
    switch (c.kind) {
    case ControlKind::Label:
        return makeLabel(c, wording, pal, parent);
    case ControlKind::CommandButton:
        return makeCommandButton(c, wording, pal, parent);
    case ControlKind::OptionButton:
        return makeOptionButton(c, wording, pal, parent);
    case ControlKind::Frame:
        return makeFrame(c, wording, pal, parent);
    case ControlKind::Image:
        return makeImage(c, wording, pal, parent);
    case ControlKind::PictureBox:
        return makePictureBox(c, wording, pal, parent);
    case ControlKind::Line:
        return makeLine(c, wording, pal, parent);
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    throw std::logic_error("a control of no known kind");
}

// Controls on the window before those inside frames, so that frames exist when
// their contents are made; lower paint layers first in each.
std::vector<const ControlDesign *> creationOrder(const std::vector<ControlDesign> &controls)
{
    // The pointers refer into the caller's vector, so the result is good only while that vector
    // lives and is not changed.
    std::vector<const ControlDesign *> ordered;
    for (const ControlDesign &c : controls)
        ordered.push_back(&c);
    // The sort is stable, so controls of equal rank keep the design's order. A framed label, a
    // window button and a window label come out as window label, window button, framed label.
    std::stable_sort(ordered.begin(), ordered.end(), [](auto *a, auto *b) {
        const bool ia = a->container != nullptr, ib = b->container != nullptr;
        // When just one of the two has a container, the one without it goes first, whatever the
        // layers are.
        if (ia != ib)
            return ib;
        return paintLayer(a->kind) < paintLayer(b->kind);
    });
    return ordered;
}

} // namespace

// A negative index marks a control that stands alone and keeps its plain name; otherwise "Text"
// with index 2 becomes "Text(2)". Lookups must use exactly this form, and readingText() cuts it at
// the bracket to find the shared name.
QString controlObjectName(const char *name, int index)
{
    const QString base = QString::fromUtf8(name);
    return index < 0 ? base : QStringLiteral("%1(%2)").arg(base).arg(index);
}

Screen::Screen(const ScreenDefinition &definition, Wording wording)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_name(definition.name), m_wording(std::move(wording))
{
    setObjectName(m_name);
    // Closing must not delete the object: the registry holds the pointer and destroys the screen
    // itself, after the running handler.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The design is produced once and held for the whole construction. Its window part is stored
    // before build(), because the client size is worked out from it.
    const ScreenDesign design = definition.design();
    m_window = design.window;
    build(design);
}

// The lists of controls own nothing. Each control is a Qt child of the window or of a frame and is
// deleted with its parent.
Screen::~Screen() = default;

QSize Screen::clientSizeAt(qreal scale) const
{
    return twipsRect(0, 0, m_window.clientWidth, m_window.clientHeight, scale).size();
}

// The size at scale 1 in unrounded pixels, whatever scale is set now; the registry works out the
// fitting scale from it.
QSizeF Screen::designClientSize() const
{
    return QSizeF(twipsToPxF(m_window.clientWidth), twipsToPxF(m_window.clientHeight));
}

// Each control is placed afresh from its design, not from its present geometry, so repeated
// changes of scale add up no rounding errors. Setting the scale already in force does nothing.
void Screen::setScale(qreal scale, Resize resize)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    // m_controls and m_designs run in parallel: entry i of one describes entry i of the other.
    // Whatever adds to one must add to the other.
    for (qsizetype i = 0; i < m_controls.size(); ++i)
        placeControl(m_designs[size_t(i)], *m_controls[i]);
    // With any other Resize value the controls are rescaled but the window keeps its size, which
    // is then the caller's to set.
    if (resize == Resize::Window)
        setFixedSize(clientSize());
    update();
}

void Screen::placeControl(const ControlDesign &c, QWidget &w) const
{
    const qreal s = m_scale;
    const QRect rect = twipsRect(c.left, c.top, c.width, c.height, s);
    // At its own size a control without a face of its own takes the desktop's.
    auto fontAtScale = [&] { return c.font.face || s != 1 ? designFont(c.font, s) : QFont(); };
    switch (c.kind) {
    case ControlKind::Label: {
        auto &label = static_cast<LabelControl &>(w);
        // An auto-sized label decides its own size, so only its position is taken from the design.
        if (label.autoSize())
            label.move(rect.topLeft());
        else
            label.setGeometry(rect);
        label.setPaintScale(s);
        return;
    }
    case ControlKind::CommandButton:
    case ControlKind::Frame:
        // An empty QFont clears the font set earlier, so a control without a face that goes from
        // scale 0.8 back to 1 inherits its font again.
        w.setFont(fontAtScale());
        w.setGeometry(rect);
        return;
    case ControlKind::OptionButton:
        w.setGeometry(rect);
        return;
    case ControlKind::Image:
        w.setGeometry(rect);
        static_cast<ImageControl &>(w).setPaintScale(s);
        return;
    case ControlKind::PictureBox:
        w.setGeometry(rect);
        static_cast<PictureBox &>(w).setPaintScale(s);
        return;
    case ControlKind::Line:
        // The ends are computed from the design at the new scale; the rectangle above plays no
        // part for a line.
        static_cast<LineControl &>(w).setEnds(
            QPointF(twipsToPxF(c.ends.x1, s), twipsToPxF(c.ends.y1, s)),
            QPointF(twipsToPxF(c.ends.x2, s), twipsToPxF(c.ends.y2, s)));
        return;
    }
}

void Screen::build(const ScreenDesign &design)
{
    // The order counts: createControls() resolves colours against the palette set up here, and
    // orderForReadingAndKeys() looks up the controls by the names createControls() registers.
    setUpWindow(design.window);
    createControls(design.controls);
    orderForReadingAndKeys(design.controls);
}

void Screen::setUpWindow(const WindowDesign &window)
{
    setWindowTitle(QString::fromUtf8(window.caption));
    if (window.description)
        setAccessibleDescription(QString::fromUtf8(window.description));
    // Read back from the window title, so it must come after setWindowTitle().
    setAccessibleName(windowTitle());
    setFixedSize(clientSize());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, resolveColor(window.backColor, pal));
    setPalette(pal);
    setAutoFillBackground(true);
}

void Screen::createControls(const std::vector<ControlDesign> &controls)
{
    for (const ControlDesign *c : creationOrder(controls)) {
        QWidget *parent = this;
        if (c->container) {
            // The container is looked up by full object name, so an indexed one must be given with
            // its index, as in "Box(0)". It must already have been made, which creationOrder()
            // sees to for frames on the window.
            parent = control(QString::fromUtf8(c->container));
            if (!parent)
                throw std::logic_error(std::string("no frame named ") + c->container);
        }
        QWidget *w = makeControl(*c, m_wording, palette(), parent);
        const QString objectName = controlObjectName(c->name, c->index);
        // A second control of the same name would replace the first in the hash and make it
        // unreachable by name, so it is refused. The new widget already has a parent and is
        // deleted with it.
        if (m_byName.contains(objectName))
            throw std::logic_error("two controls named " + objectName.toStdString());
        w->setObjectName(objectName);
        m_byName.insert(objectName, w);
        m_controls.append(w);
        m_designs.push_back(*c);
        // Set in both cases, because readingText() and firstFocusable() ask isHidden(), which
        // reports this choice even before the window is shown.
        w->setVisible(c->visible);
    }
}

void Screen::orderForReadingAndKeys(const std::vector<ControlDesign> &controls)
{
    auto made = [this](const ControlDesign &c) {
        return m_byName.value(controlObjectName(c.name, c.index));
    };
    for (const ControlDesign &c : controls) {
        // Reading follows the order of the design, not of creation. Controls inside a container
        // are left out, so readingText() does not include them.
        if (!c.container)
            m_readingOrder.append(made(c));
        if (c.readingStop != ReadingStop::None)
            m_readingStops.append(made(c));
    }
    // Ties in the tab index keep the order the controls were made in.
    std::vector<std::pair<int, QWidget *>> tabbed;
    // Controls that take no focus are left out, and so are reading stops, which are chained
    // separately at the end.
    for (const ControlDesign *c : creationOrder(controls))
        if (QWidget *w = made(*c);
            w->focusPolicy() != Qt::NoFocus && c->readingStop == ReadingStop::None)
            tabbed.emplace_back(c->tabIndex, w);
    // Tab indexes 2, 0, 2 become 0, 2, 2, with the two equal ones in the order they were made.
    std::stable_sort(tabbed.begin(), tabbed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : tabbed)
        m_tabOrder.append(entry.second);
    // Tab reaches the reading stops after every control of the design.
    const QList<QWidget *> chain = m_tabOrder + m_readingStops;
    // Each call links one neighbour to the next, so the pairs must run from front to back. A chain
    // of one control or none needs no link.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QWidget *Screen::control(const QString &objectName) const
{
    // An unknown name gives a null pointer, and the typed lookups below pass it on. They also give
    // null for a control of another kind, so callers must check.
    return m_byName.value(objectName);
}

QWidget *Screen::control(const char *name, int index) const
{
    return control(controlObjectName(name, index));
}

LabelControl *Screen::label(const QString &objectName) const
{
    return qobject_cast<LabelControl *>(control(objectName));
}

QAbstractButton *Screen::button(const QString &objectName) const
{
    return qobject_cast<QAbstractButton *>(control(objectName));
}

OptionButton *Screen::option(const char *name, int index) const
{
    return qobject_cast<OptionButton *>(control(name, index));
}

PictureBox *Screen::pictureBox(const QString &objectName) const
{
    return qobject_cast<PictureBox *>(control(objectName));
}

void Screen::setControlVisible(const QString &objectName, bool visible)
{
    QWidget *w = control(objectName);
    // Unlike the lookups, this throws for an unknown name, so a misspelt button does not simply
    // stay on the screen.
    if (!w)
        throw std::logic_error("no control named " + objectName.toStdString());
    w->setVisible(visible);
}

QString Screen::readingText() const
{
    // The lines of one paragraph are labels of one name; they run on unbroken.
    QString text;
    QString lastName;
    for (QWidget *w : m_readingOrder) {
        QString words;
        // Only labels and picture boxes that have been drawn on give words; other kinds leave them
        // empty and are skipped.
        if (auto *label = qobject_cast<LabelControl *>(w))
            words = label->spoken();
        else if (auto *box = qobject_cast<PictureBox *>(w); box && !box->isEmpty())
            words = box->accessibleName();
        // Skipped before lastName changes, so a hidden control between two lines of one paragraph
        // does not break it.
        if (words.isEmpty() || w->isHidden())
            continue;
        // "Text(0)" and "Text(1)" both give "Text". If they say "ab" and "cd" and a label "Note"
        // says "ef", the result is "abcd", a line break, then "ef".
        const QString name = w->objectName().section(QLatin1Char('('), 0, 0);
        if (!text.isEmpty() && name != lastName)
            text += QLatin1Char('\n');
        text += words;
        lastName = name;
    }
    return text;
}

QWidget *Screen::firstFocusable() const
{
    // Reading stops are not in m_tabOrder, so the first focus goes to a control the user can
    // operate. Null means there is none, and the registry then sets no focus.
    for (QWidget *w : m_tabOrder)
        if (w->isEnabled() && !w->isHidden() && w->focusPolicy() != Qt::NoFocus)
            return w;
    return nullptr;
}

void Screen::drawCanvasLine(int x1, int y1, int x2, int y2, const QColor &color)
{
    // The line is stored in pixels at scale 1, whatever the present scale, since paintEvent()
    // scales the canvas as a whole.
    const CanvasLine line{QLineF(twipsToPxF(x1), twipsToPxF(y1), twipsToPxF(x2), twipsToPxF(y2)),
                          color};
    // Drawing a line again over a kept canvas changes nothing but its place on
    // top, so a screen that redraws on every activation does not grow the list.
    QVector<CanvasLine> &canvas = m_window.autoRedraw ? m_canvas : m_transientCanvas;
    // An equal line is removed before the new one is added: drawing A, B, A leaves B, A. The
    // colour counts too, so the same line in another colour is kept as well.
    canvas.removeIf(
        [&](const CanvasLine &l) { return l.line == line.line && l.color == line.color; });
    canvas.append(line);
    update();
}

void Screen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The canvas keeps the design's pixels; a window drawn smaller draws it
    // smaller, each stroke still one pixel wide.
    if (m_scale != 1)
        painter.scale(m_scale, m_scale);
    auto paintLines = [&](const QVector<CanvasLine> &lines) {
        for (const CanvasLine &l : lines) {
            QPen pen(l.color, 1);
            // A cosmetic pen ignores the painter's scaling, which keeps the stroke one pixel wide
            // when the canvas is drawn smaller.
            pen.setCosmetic(m_scale != 1);
            painter.setPen(pen);
            // The half-pixel shift moves a whole coordinate to the middle of its pixel: 10 becomes
            // 10.5.
            painter.drawLine(l.line.translated(0.5, 0.5));
        }
    };
    // Kept lines are painted on every device and come first, so transient lines lie over them. The
    // transient ones are painted only when the painter's device is this window.
    paintLines(m_canvas);
    if (painter.device() == this)
        paintLines(m_transientCanvas);
}

void Screen::closeEvent(QCloseEvent *event)
{
    // Title-bar buttons and Alt+F4 are not ways out: a screen closes only
    // through its own handlers, and the registry keeps track of it.
    if (m_closeAllowed)
        event->accept();
    else
        event->ignore();
}

void Screen::hideEvent(QHideEvent *event)
{
    // Lines drawn without autoRedraw last only until the window is hidden and must be drawn again
    // for the next showing; m_canvas is left as it is.
    m_transientCanvas.clear();
    QWidget::hideEvent(event);
}

} // namespace velmo::ui
