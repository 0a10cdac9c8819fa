#pragma once

// A screen: a window built from a design table, holding its controls by name,
// its reading order and tab order, and a canvas that can outlive covering.

#include "controls.h"
#include "design.h"

#include <QHash>
#include <QLineF>
#include <QWidget>

namespace velmo::ui
{

// A top-level window built from a design, with the product's words. Controls
// are found by their object names; the registry wires them to their handlers.
class Screen : public QWidget
{
    Q_OBJECT
  public:
    Screen(const ScreenDefinition &definition, Wording wording);
    ~Screen() override;

    QString name() const { return m_name; }
    const Wording &wording() const { return m_wording; }
    const WindowDesign &windowDesign() const { return m_window; }
    // The client area as the window is drawn, and as the design gives it.
    QSize clientSize() const { return clientSizeAt(m_scale); }
    QSize clientSizeAt(qreal scale) const;
    QSizeF designClientSize() const;

    // The design drawn at this scale (1: its own size), every control with it.
    // The window keeps its size when only the controls are to change.
    enum class Resize { Window, ControlsOnly };
    void setScale(qreal scale, Resize resize = Resize::Window);
    qreal scale() const { return m_scale; }

    QWidget *control(const QString &objectName) const;
    QWidget *control(const char *name, int index) const;
    LabelControl *label(const QString &objectName) const;
    QAbstractButton *button(const QString &objectName) const;
    OptionButton *option(const char *name, int index) const;
    PictureBox *pictureBox(const QString &objectName) const;
    QList<QWidget *> controls() const { return m_controls; }
    // The controls on the window itself in the order of the design, which is
    // the order they are read in.
    QList<QWidget *> readingOrder() const { return m_readingOrder; }

    // Every text of the window in reading order, one line per control; the
    // lines of a paragraph, which share a name, run on.
    QString readingText() const;

    void setControlVisible(const QString &objectName, bool visible);

    // Focusable controls in keyboard order.
    QList<QWidget *> tabOrder() const { return m_tabOrder; }
    // Labels that Tab reaches after them, for a screen reader.
    QList<QWidget *> readingStops() const { return m_readingStops; }
    QWidget *firstFocusable() const;

    // The window's own canvas; lines are in twips of the client area.
    struct CanvasLine {
        QLineF line; // pixels
        QColor color;
    };
    void drawCanvasLine(int x1, int y1, int x2, int y2, const QColor &color);
    const QVector<CanvasLine> &canvasLines() const { return m_canvas; }

    // From now on a close request closes the window: the registry is unloading it.
    void allowClose() { m_closeAllowed = true; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    // The window, then its controls, then the order they are read and tabbed in.
    void build(const ScreenDesign &design);
    void setUpWindow(const WindowDesign &window);
    void createControls(const std::vector<ControlDesign> &controls);
    void orderForReadingAndKeys(const std::vector<ControlDesign> &controls);
    void placeControl(const ControlDesign &c, QWidget &w) const;

    QString m_name;
    Wording m_wording;
    WindowDesign m_window;
    std::vector<ControlDesign> m_designs; // in the order m_controls holds them
    qreal m_scale = 1;
    QHash<QString, QWidget *> m_byName;
    QList<QWidget *> m_controls;
    QList<QWidget *> m_readingOrder;
    QList<QWidget *> m_tabOrder;
    QList<QWidget *> m_readingStops;
    QVector<CanvasLine> m_canvas;
    QVector<CanvasLine> m_transientCanvas;
    bool m_closeAllowed = false;
};

} // namespace velmo::ui
