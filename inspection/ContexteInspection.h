#pragma once
// One call of the inspection library: the carcass and animal the host named
// (ContexteInspection), and the modules the call creates on its connection. The entry
// point hands the call to the forms and routines that work for it.
#include "infrastructure/Appel.h"
#include "platform/regional/date_time.h"

#include <QString>
#include <memory>

namespace varen::insp {

class TDM;

// The keys the host passed, as the call received them. A carcass is (EspeceCode,
// EntreeTuerie, EntreeDate); the animal on it (AnimPays, AnimNoIdent).
struct ContexteInspection {
    QString ModeInsp;
    int EntreeBon = 0;
    int EntreeTuerie = 0;
    platform::DateTime EntreeDate = 0;
    QString AnimPays;
    QString AnimNoIdent;
    QString EspeceCode;
    QString OperCode;
    QString PosteNumero;
};

class AppelInspection : public Appel {
public:
    explicit AppelInspection(ContexteInspection contexte = {});
    // The data module goes before the connection.
    ~AppelInspection() override;

    ContexteInspection contexte;
    // The call's inspection data module, once made.
    std::unique_ptr<TDM> DM;
    // An error was shown to the inspector during the call (in a form or at its end): the
    // host learns that the call did not do all it was asked.
    bool erreurMontree = false;
};

}  // namespace varen::insp
