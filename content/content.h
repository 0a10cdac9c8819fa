#pragma once

// Reading the texts that ship as resources. A missing text is a build fault,
// so these throw rather than show an empty screen.

#include <QString>
#include <QStringList>

namespace velmo::content
{

// The whole text of a resource, without the file's final line end.
QString text(const QString &resource);
// The display lines of a resource, one per line of the file.
QStringList lines(const QString &resource);
// Line `index` (from 0) of a resource.
QString line(const QString &resource, int index);

} // namespace velmo::content
