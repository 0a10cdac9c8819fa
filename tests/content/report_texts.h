#pragma once

// The band reports as the content tests read them, so that every check sees the
// same fourteen reports.

#include "content.h"

#include <QDirIterator>
#include <QMap>
#include <QStringList>

namespace velmo::test
{

// Report -> its texts: label captions and drawn blocks, one folder each.
using ReportTexts = QMap<QString, QStringList>;

inline ReportTexts shippedReports()
{
    ReportTexts reports;
    QDirIterator it(QStringLiteral(":/text/reports"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString resource = it.next();
        const QString report = resource.section(QLatin1Char('/'), -2, -2);
        reports[report] << velmo::content::text(resource);
    }
    return reports;
}

} // namespace velmo::test
