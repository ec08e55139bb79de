#pragma once
// The client library's handles, kept out of the public headers.
#include <ibase.h>

namespace varen::db {

struct DatabaseHandle {
    isc_db_handle db = 0;
};

struct TransactionHandle {
    isc_tr_handle tr = 0;
};

}  // namespace varen::db
