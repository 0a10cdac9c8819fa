#pragma once

// The screens' names that more than one screen family uses, in one place: a
// family names another only through these and the registry.

#include "scoring.h"

#include <QString>

#include <string_view>

namespace velmo::screens
{

// The main menu and the score profile.
inline const QString menuScreen = QStringLiteral("frmBunseki");
inline const QString profileScreen = QStringLiteral("frmSaiten");

// "frmKIVO1" .. "frmKIVO6"
inline QString questionPageName(int page)
{
    return QStringLiteral("frmKIVO%1").arg(page);
}

// A name from the scale catalogue (UTF-8) as a QString.
inline QString fromCatalogue(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace velmo::screens
