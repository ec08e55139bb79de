#include "config_ui/ExpE_Corres.h"

#include "infrastructure/Connexion_mod.h"
#include "platform/db/database.h"
#include "platform/errors.h"

namespace varen {

TFExpE_Corres* FExpE_Corres = nullptr;

TFExpE_Corres::TFExpE_Corres(db::Database* base)
    : IBQ_Correspondance(base ? base : (FConnexion_mod ? &FConnexion_mod->IBDatabase1 : nullptr))
{
    IBQ_Correspondance.setName(QStringLiteral("IBQ_Correspondance"));
    IBQ_Correspondance.sql() << "SELECT *"
                             << "FROM CORRESPONDANCE"
                             << "WHERE COR_PROCESS = :PPROCESS"
                             << "AND COR_RUBRIQUE =    :PRUBRIQUE"
                             << "AND COR_VALEUR_VAREN =  :PVALEUR_VAREN";
    // A plain read of one table: it neither changes the transaction nor forces the
    // rollback that ends each script evaluation.
    IBQ_Correspondance.setReadOnlySelect(true);
    IBQ_Correspondance.setUnidirectional(true);
}

TFExpE_Corres::~TFExpE_Corres()
{
    if (FExpE_Corres == this)
        FExpE_Corres = nullptr;
}

QString TFExpE_Corres::getCorrespondance(const QString& process, const QString& rubrique, const QString& valeurVaren)
{
    db::Database* base = IBQ_Correspondance.database();
    if (!base)
        throw EDatabaseError(QStringLiteral("IBQ_Correspondance: Database not assigned"));
    if (base != baseReponses_ || base->changeCount() != etatReponses_) {
        reponses_.clear();
        baseReponses_ = base;
        etatReponses_ = base->changeCount();
    }
    Cle cle{process, rubrique, valeurVaren};
    if (const auto it = reponses_.constFind(cle); it != reponses_.cend())
        return *it;
    ++lecturesBase_;
    IBQ_Correspondance.close();
    IBQ_Correspondance.paramByName(QStringLiteral("PPROCESS")).setAsString(process);
    IBQ_Correspondance.paramByName(QStringLiteral("PRUBRIQUE")).setAsString(rubrique);
    IBQ_Correspondance.paramByName(QStringLiteral("PVALEUR_VAREN")).setAsString(valeurVaren);
    IBQ_Correspondance.open();
    // The database compares texts without their trailing blanks; a correspondence
    // matches only its exact key, so the rows are checked once more here.
    QString result;
    for (; !IBQ_Correspondance.eof(); IBQ_Correspondance.next()) {
        if (IBQ_Correspondance.fieldByName(QStringLiteral("COR_PROCESS")).asString() == process &&
            IBQ_Correspondance.fieldByName(QStringLiteral("COR_RUBRIQUE")).asString() == rubrique &&
            IBQ_Correspondance.fieldByName(QStringLiteral("COR_VALEUR_VAREN")).asString() == valeurVaren) {
            result = IBQ_Correspondance.fieldByName(QStringLiteral("COR_VALEUR_DEST")).asString();
            break;
        }
    }
    IBQ_Correspondance.close();
    // The query may have started the transaction (a change of state): the answer then
    // holds from that state on.
    if (base->changeCount() != etatReponses_) {
        reponses_.clear();
        etatReponses_ = base->changeCount();
    }
    // Distinct values are few in practice; a script that looks up unique numbers must
    // not make the table grow without end.
    if (reponses_.size() >= 100000)
        reponses_.clear();
    reponses_.insert(std::move(cle), result);
    return result;
}

QString getCorrespondance(const QString& process, const QString& rubrique, const QString& valeurVaren)
{
    if (!FExpE_Corres)
        FExpE_Corres = new TFExpE_Corres();
    // A window that outlived its connection module takes the current one.
    else if (!FExpE_Corres->IBQ_Correspondance.database() && FConnexion_mod)
        FExpE_Corres->IBQ_Correspondance.setDatabase(&FConnexion_mod->IBDatabase1);
    return FExpE_Corres->getCorrespondance(process, rubrique, valeurVaren);
}

void LibereExpE_Corres()
{
    delete FExpE_Corres;
    FExpE_Corres = nullptr;
}

}  // namespace varen
