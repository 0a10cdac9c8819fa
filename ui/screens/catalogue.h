#pragma once

// The screens' names that more than one screen family uses, in one place: a
// family names another only through these and the registry.

#include <QString>

namespace velmo::screens
{

inline constexpr int questionPageCount = 6;

// "frmKIVO1" .. "frmKIVO6"
inline QString questionPageName(int page)
{
    return QStringLiteral("frmKIVO%1").arg(page);
}

} // namespace velmo::screens
