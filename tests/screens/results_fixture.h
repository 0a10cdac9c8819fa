#pragma once

// What the tests of the reports and the explanations share: a registry with
// those screens and a stand-in main menu, and a log of the buttons hiding and
// showing. The print failure message (there is no print server under the
// offscreen platform) is answered through the scripted desktop.

#include "drivepanels.h"
#include "explanations.h"
#include "registry.h"
#include "reports.h"
#include "screen.h"
#include "screens.h"
#include "scripteddesktop.h"
#include "support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

namespace results
{

using namespace velmo::ui;

using velmo::test::settle;

// The real menu is another family's; the reports and explanations only show it by name.
inline ScreenDesign standInMenu()
{
    ScreenDesign d;
    d.window = {"ヴェルモ", 9765, 8595, true, false, sysHighlightText};
    d.controls = {{.kind = ControlKind::CommandButton,
                   .name = "cmdEnd",
                   .caption = "終了",
                   .left = 8760,
                   .top = 7500,
                   .width = 435,
                   .height = 795,
                   .tabIndex = 0}};
    return d;
}

inline std::unique_ptr<ScreenRegistry> makeRegistry(Desktop &desktop)
{
    auto registry = std::make_unique<ScreenRegistry>(desktop);
    registry->setWording(velmo::screens::productWording());
    registry->define({.name = "frmBunseki", .design = standInMenu});
    velmo::screens::defineReports(*registry);
    velmo::screens::defineExplanations(*registry);
    return registry;
}

inline QString front(const ScreenRegistry &registry)
{
    const QStringList stack = registry.stackingOrder();
    return stack.isEmpty() ? QString() : stack.last();
}

// Records "hide cmdPrint", "show cmdPrint" … as the buttons of a screen switch.
class VisibilityLog : public QObject
{
  public:
    VisibilityLog(Screen &screen, const QStringList &buttons)
    {
        for (const QString &name : buttons)
            screen.control(name)->installEventFilter(this);
    }
    QStringList entries;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            entries << QStringLiteral("hide ") + watched->objectName();
        else if (event->type() == QEvent::Show)
            entries << QStringLiteral("show ") + watched->objectName();
        return false;
    }
};

} // namespace results
