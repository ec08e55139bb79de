#pragma once
// Value correspondences (table CORRESPONDANCE): for one export definition (process)
// and one kind of value (rubrique), the value the destination expects in place of the
// value the system stores. The look-up that scripts call through CORRESPONDANCE; one per
// library call, kept by the call (Appel::correspondances). The editing window is the
// configuration interface's.
#include "platform/db/dataset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace varen {

namespace db {
class Database;
}
class Appel;

// The look-up of one correspondence: the statement the editor's check and the scripts' look-up share.
QStringList requeteCorrespondance();

class LectureCorrespondances {
public:
    // On the given database, in its default transaction (the connection module's
    // shared transaction).
    explicit LectureCorrespondances(db::Database* base);
    ~LectureCorrespondances();
    LectureCorrespondances(const LectureCorrespondances&) = delete;
    LectureCorrespondances& operator=(const LectureCorrespondances&) = delete;

    // COR_VALEUR_DEST of the row (process, rubrique, valeurVaren) as text; empty when
    // there is no such row or the column is null. Exact matching: no trimming, no case
    // folding. Database errors reach the caller.
    //
    // An export asks the same few questions for every row: answers are kept while the
    // connection has run nothing that could change them (db::Database::changeCount: any
    // statement other than a read-only select, any commit or rollback reaching the
    // server). Edits that another workstation commits meanwhile are therefore not seen
    // until then; within a library call that runs no statement of its own, that is the
    // whole call.
    QString getCorrespondance(const QString& process, const QString& rubrique, const QString& valeurVaren);

    // Look-ups that went to the database (the others were answered from memory).
    int lecturesBase() const { return lecturesBase_; }

    db::Query IBQ_Correspondance;

private:
    struct Cle {
        QString process, rubrique, valeur;
        bool operator==(const Cle&) const = default;
    };
    friend size_t qHash(const Cle& c, size_t seed) { return qHashMulti(seed, c.process, c.rubrique, c.valeur); }
    QHash<Cle, QString> reponses_;
    const db::Database* baseReponses_ = nullptr;
    std::uint64_t etatReponses_ = 0;
    int lecturesBase_ = 0;
};

// The look-up of the call, made on its connection at the first question and kept until
// the call ends.
LectureCorrespondances& correspondancesAppel(Appel& appel);
QString getCorrespondance(Appel& appel, const QString& process, const QString& rubrique, const QString& valeurVaren);

}  // namespace varen
