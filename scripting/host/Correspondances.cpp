#include "scripting/host/Correspondances.h"

#include "infrastructure/Appel.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/db/database.h"
#include "platform/errors.h"

namespace varen {

QStringList requeteCorrespondance()
{
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM CORRESPONDANCE"),
            QStringLiteral("WHERE COR_PROCESS = :PPROCESS"), QStringLiteral("AND COR_RUBRIQUE =    :PRUBRIQUE"),
            QStringLiteral("AND COR_VALEUR_VAREN =  :PVALEUR_VAREN")};
}

LectureCorrespondances::LectureCorrespondances(db::Database* base) : IBQ_Correspondance(base)
{
    IBQ_Correspondance.setName(QStringLiteral("IBQ_Correspondance"));
    IBQ_Correspondance.sql() = requeteCorrespondance();
    // A plain read of one table: it neither changes the transaction nor forces the
    // rollback that ends each script evaluation.
    IBQ_Correspondance.setReadOnlySelect(true);
    IBQ_Correspondance.setUnidirectional(true);
}

LectureCorrespondances::~LectureCorrespondances() = default;

QString LectureCorrespondances::getCorrespondance(const QString& process, const QString& rubrique,
                                                  const QString& valeurVaren)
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
        if (IBQ_Correspondance.fieldByName(QStringLiteral("COR_PROCESS")).asString() == process
            && IBQ_Correspondance.fieldByName(QStringLiteral("COR_RUBRIQUE")).asString() == rubrique
            && IBQ_Correspondance.fieldByName(QStringLiteral("COR_VALEUR_VAREN")).asString() == valeurVaren) {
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

LectureCorrespondances& correspondancesAppel(Appel& appel)
{
    TFConnexion_mod* connexion = appel.FConnexion_mod.get();
    db::Database* base = connexion ? &connexion->IBDatabase1 : nullptr;
    if (!appel.correspondances)
        appel.correspondances = std::make_shared<LectureCorrespondances>(base);
    // Made before the call had its connection: it takes the call's now.
    else if (!appel.correspondances->IBQ_Correspondance.database() && base)
        appel.correspondances->IBQ_Correspondance.setDatabase(base);
    return *appel.correspondances;
}

QString getCorrespondance(Appel& appel, const QString& process, const QString& rubrique, const QString& valeurVaren)
{
    return correspondancesAppel(appel).getCorrespondance(process, rubrique, valeurVaren);
}

}  // namespace varen
