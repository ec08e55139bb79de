#pragma once
// The inspection data module: the datasets through which the inspection library reads
// and writes a carcass's lesions, incidents, consignments and summary row, the queries
// that number new rows, the look-ups of the labels, and the renumbering that keeps order
// numbers contiguous after a delete. Everything runs in the call's main transaction;
// nothing is committed here.
#include "platform/db/dataset.h"

namespace varen::insp {

class AppelInspection;

class TDM {
public:
    explicit TDM(AppelInspection& appel);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

private:
    AppelInspection& appel_;
};

}  // namespace varen::insp
