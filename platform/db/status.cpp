/*
 * Reads the client library's status vector: statusMessage gathers the server's message lines,
 * checkStatus raises EIBInterBaseError from a failed vector, and the two predicates classify an
 * exception already raised by its error code.
 */
#include "platform/db/status.h"

#include "platform/errors.h"

#include <QStringList>

namespace varen::db {

QString statusMessage(const ISC_STATUS* status)
{
    QStringList lines;
    const ISC_STATUS* cursor = status;
    char buffer[1024];
    // fb_interpret moves cursor along the vector and returns 0 once no message is left, so each
    // pass adds one line.
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.join('\n');
}

void checkStatus(const ISC_STATUS* status)
{
    if (!failed(status))
        return;
    const QString message = statusMessage(status);
    throw EIBInterBaseError(message, int(isc_sqlcode(status)), long(status[1]));
}

bool cleEnDouble(const std::exception& e)
{
    const auto* erreur = dynamic_cast<const EIBInterBaseError*>(&e);
    return erreur && erreur->ibErrorCode() == isc_unique_key_violation;
}

bool conflitVerrou(const std::exception& e)
{
    const auto* erreur = dynamic_cast<const EIBInterBaseError*>(&e);
    if (!erreur)
        return false;
    const long code = erreur->ibErrorCode();
    return code == isc_deadlock || code == isc_lock_conflict || code == isc_update_conflict;
}

}  // namespace varen::db
