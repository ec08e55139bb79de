#pragma once
// Turns the client library's status vector into the system's exceptions.
#include <ibase.h>

#include <QString>
#include <exception>

namespace varen::db {

// The server's message for a failed call, lines joined as the platform joins them.
QString statusMessage(const ISC_STATUS* status);

// Raises EIBInterBaseError when the status vector reports an error.
void checkStatus(const ISC_STATUS* status);

// Whether e is the server refusing a row whose primary or unique key another row holds:
// another workstation may have committed that row since this one looked for it.
bool cleEnDouble(const std::exception& e);

// Whether e is a row lock another transaction holds (a lock conflict, or an update
// conflict reported as a deadlock): the work may be tried again once that one ends.
bool conflitVerrou(const std::exception& e);

inline bool failed(const ISC_STATUS* status)
{
    return status[0] == 1 && status[1] != 0;
}

}  // namespace varen::db
