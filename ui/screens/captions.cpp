// The one pool of caption resources composed at run time.

#include "captions.h"

#include <QByteArray>

#include <set>

namespace velmo::screens
{

const char *keptCaption(const QString &text)
{
    static std::set<QByteArray> pool;
    return pool.insert(text.toUtf8()).first->constData();
}

const char *resourceLine(const char *resource, int line)
{
    return keptCaption(QStringLiteral("%1#%2").arg(QString::fromUtf8(resource)).arg(line));
}

} // namespace velmo::screens
