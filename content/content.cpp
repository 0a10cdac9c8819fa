// Reading the compiled-in text resources, line by line.

#include "content.h"

#include <QFile>

#include <stdexcept>

namespace velmo::content
{

QString text(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing content: " + resource.toStdString());
    QString all = QString::fromUtf8(file.readAll());
    // Only the line end goes: ideographic spaces at either end are content.
    if (all.endsWith(QLatin1Char('\n')))
        all.chop(1);
    if (all.endsWith(QLatin1Char('\r')))
        all.chop(1);
    return all;
}

QStringList lines(const QString &resource)
{
    QStringList result = text(resource).split(QLatin1Char('\n'));
    for (QString &l : result)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return result;
}

QString line(const QString &resource, int index)
{
    const QStringList all = lines(resource);
    if (index < 0 || index >= all.size())
        throw std::runtime_error("no line " + std::to_string(index) + " in " +
                                 resource.toStdString());
    return all.at(index);
}

} // namespace velmo::content
