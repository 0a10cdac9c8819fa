// The accessible interfaces of screens and controls, and their factory.

#include "accessibility.h"

#include "controls.h"
#include "screen.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>

#include <algorithm>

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

} // namespace

void installAccessibleFactory()
{
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(installed);
}

} // namespace velmo::ui
