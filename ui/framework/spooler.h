#pragma once

// What the Windows spooler says of a printer, in the words the user reads.

#include <QString>

#include <optional>

namespace velmo::ui
{

// The printer's Status and Attributes as PRINTER_INFO_2 gives them.
struct SpoolerState {
    quint32 status = 0;
    quint32 attributes = 0;
};

struct SpoolerProblem {
    QString cause;  // Japanese, for the user
    QString detail; // the spooler's own names of the states, for whoever helps
};

// Why a job sent to `printer` now would not be printed now; nothing when it
// would be. A printer that is merely busy, warming up or low on toner prints.
std::optional<SpoolerProblem> spoolerProblem(const QString &printer, SpoolerState state);

} // namespace velmo::ui
