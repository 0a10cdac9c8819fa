// ヴェルモ: a questionnaire on emotional reactions in competition.
//
// Data flow: the question pages hold the answers in their option buttons ->
// ComputeTotals writes the seven totals of mjBunseki -> the profile reads them ->
// PlanReports picks the band reports. Screens meet only through the registry,
// by name, and through those totals.

#include "registry.h"
#include "startup.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    if (argc > 1)
        if (const auto status = velmo::app::answerCommandLine(argc, argv))
            return *status;
    const velmo::app::StartEnvironment environment;
    velmo::app::catchStartupMessages();
    QApplication app(argc, argv);
    velmo::app::startupMessagesDone();
    const std::unique_ptr<velmo::ui::Desktop> desktop = velmo::app::platformDesktop();
    velmo::ui::ScreenRegistry registry(*desktop);
    if (!velmo::app::start(registry))
        return 1;
    return app.exec();
}
