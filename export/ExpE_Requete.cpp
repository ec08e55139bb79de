#include "export/ExpE_Requete.h"

#include "export/ExpE_Definition.h"
#include "export/ExpE_Mod.h"
#include "platform/db/dataset.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"

#include <QSet>
#include <vector>

namespace varen {

// PAYS, ELEVEURS and RACES are joined more than once: the later joins carry an alias, so
// that a definition line, criterion or filter naming the relation reads its first join
// (unaliased repeats bind to whichever join the server picks: the dam's breed for the
// lot's, the rearing country for the birth country).
QStringList clauseFrom(bool avecExpSpecif)
{
    QStringList l = {
        QStringLiteral("FROM PESEE"),
        QStringLiteral("INNER JOIN INFABAT ON INFABAT.CEE = PESEE.CODE_ABATTOIR"),
        QStringLiteral("INNER JOIN BONENTRE ON BONENTRE.NO_BON = PESEE.NO_BON"),
        QStringLiteral(
            "INNER JOIN LOTENTRE ON LOTENTRE.NO_BON = PESEE.NO_BON AND LOTENTRE.NO_TUERIE = PESEE.NO_TUERIE"),
        QStringLiteral("INNER JOIN ARTICLES ON ARTICLES.CODE = LOTENTRE.ARTICLE"),
        QStringLiteral(
            "INNER JOIN CATEGORIE ON CATEGORIE.CODE = ARTICLES.CATEGORIE AND CATEGORIE.ARTICLE = ARTICLES.CODE"),
        QStringLiteral("INNER JOIN USAGERS ON USAGERS.CODE = BONENTRE.USAGER"),
        QStringLiteral("LEFT OUTER JOIN FOURNI ON FOURNI.CODE = BONENTRE.FOURNISSEUR"),
        QStringLiteral("LEFT OUTER JOIN CATEFOURNI ON CATEFOURNI.CODE = FOURNI.CATEG"),
        QStringLiteral("LEFT OUTER JOIN DAB ON DAB.no_bon = PESEE.NO_BON AND DAB.no_tuerie = PESEE.NO_TUERIE"),
        QStringLiteral("LEFT OUTER JOIN DETENTRE ON DETENTRE.bon = PESEE.NO_BON AND DETENTRE.tuerie = PESEE.NO_TUERIE"),
        QStringLiteral("LEFT OUTER JOIN PAYS ON PAYS.CODE = LOTENTRE.PAYS_NAISSANCE"),
        QStringLiteral("LEFT OUTER JOIN ELEVEURS ON ELEVEURS.CODE = DETENTRE.CHEPTEL_NAISSEUR"),
        QStringLiteral("LEFT OUTER JOIN PAYS PAYS_ELEV ON PAYS_ELEV.CODE = LOTENTRE.PAYS_ELEVAGE"),
        QStringLiteral("LEFT OUTER JOIN ELEVEURS ELEVEURS_DET ON ELEVEURS_DET.CODE = LOTENTRE.CHEPTEL_DETENTEUR"),
        QStringLiteral("LEFT OUTER JOIN ELEVEURS ELEVEURS_EDI ON ELEVEURS_EDI.CODE = LOTENTRE.CHEPTEL_EDITION"),
        QStringLiteral("LEFT OUTER JOIN RACES ON RACES.CODE = LOTENTRE.RACE AND RACES.FAMILLE = ARTICLES.FAMILLE"),
        QStringLiteral("LEFT OUTER JOIN RACES RACES_PERE ON RACES_PERE.CODE = DAB.RACE_PERE"),
        QStringLiteral("LEFT OUTER JOIN RACES RACES_MERE ON RACES_MERE.CODE = DAB.RACE_MERE"),
        QStringLiteral("LEFT OUTER JOIN PROPRETE ON PROPRETE.CODE = LOTENTRE.proprete"),
        QStringLiteral("LEFT OUTER JOIN ARTICLES_OF ON ARTICLES_OF.code = ARTICLES.CODE"),
        QStringLiteral("LEFT OUTER JOIN BON_ABAT ON BON_ABAT.NO_BON = PESEE.NO_BON"),
        QStringLiteral("LEFT OUTER JOIN CAMIONS ON CAMIONS.codecamion = BONENTRE.VEHICULE"),
        QStringLiteral("LEFT OUTER JOIN CHAUFFEUR ON CHAUFFEUR.CODECHAUF = BONENTRE.CHAUFFEUR"),
        QStringLiteral("LEFT OUTER JOIN TRANSPORT ON TRANSPORT.CODE = BONENTRE.CAMION"),
        QStringLiteral("LEFT OUTER JOIN PESEUR ON PESEUR.CODE = PESEE.PESEUR"),
        QStringLiteral("LEFT OUTER JOIN CLASSIFI ON CLASSIFI.CODE = PESEE.CLASSIFICATEUR"),
        QStringLiteral("LEFT OUTER JOIN TECHNIC ON TECHNIC.CODE = PESEE.TECHNICIEN"),
        QStringLiteral("LEFT OUTER JOIN UTILISER ON UTILISER.CODE = PESEE.UTILISATEUR"),
        QStringLiteral(
            "LEFT OUTER JOIN COM_ABATT ON COM_ABATT.NO_BON = PESEE.NO_BON AND COM_ABATT.NO_TUERIE = PESEE.NO_TUERIE"),
        QStringLiteral(
            "LEFT OUTER JOIN CARCASSE_INSP ON CARCASSE_INSP.espece_code = ARTICLES.famille"
            " AND CARCASSE_INSP.ENTREE_BON = LOTENTRE.NO_BON AND CARCASSE_INSP.ENTREE_TUERIE = LOTENTRE.NO_TUERIE"
            " AND CARCASSE_INSP.entree_date = BONENTRE.dateentree"),
        QStringLiteral(
            "LEFT OUTER JOIN CONSIGNE ON CONSIGNE.NO_BON = PESEE.NO_BON AND CONSIGNE.NO_TUERIE = PESEE.NO_TUERIE"
            " AND CONSIGNE.NO_PESEE = PESEE.NO_PESEE"),
        QStringLiteral("LEFT OUTER JOIN MOTIFS ON MOTIFS.CODE = CONSIGNE.MOTIF"),
    };
    if (avecExpSpecif)
        l << QStringLiteral(
            "LEFT OUTER JOIN EXP_SPECIF ON EXP_SPECIF.NO_BON = PESEE.NO_BON AND EXP_SPECIF.NO_TUERIE = PESEE.NO_TUERIE"
            " AND EXP_SPECIF.NO_PESEE = PESEE.NO_PESEE");
    l << QStringLiteral("WHERE PESEE.DATEPESEE >= :PDATEDEB") << QStringLiteral("AND     PESEE.DATEPESEE <= :PDATEFIN");
    return l;
}

namespace {

// The identifiers of a text that may name a table or alias, upper-cased: all but the
// column part of "TABLE.COLUMN" (LOTENTRE.PROPRETE does not name the join PROPRETE).
// Names inside literals count as well: they only keep a join that could have gone.
void noms(const QString& texte, QSet<QString>& ensemble)
{
    qsizetype i = 0;
    const qsizetype n = texte.size();
    while (i < n) {
        const QChar c = texte[i];
        if (c.isLetter() || c == u'_') {
            qsizetype j = i + 1;
            while (j < n && (texte[j].isLetterOrNumber() || texte[j] == u'_' || texte[j] == u'$'))
                ++j;
            qsizetype avant = i - 1;
            while (avant >= 0 && texte[avant].isSpace())
                --avant;
            if (avant < 0 || texte[avant] != u'.')
                ensemble.insert(texte.mid(i, j - i).toUpper());
            i = j;
        } else {
            ++i;
        }
    }
}
}  // namespace

QStringList FiltresExport::lignes() const
{
    QStringList l;
    const std::pair<const char*, const QString*> filtres[] = {{"AND BONENTRE.USAGER ", &PUsag},
                                                              {"AND BONENTRE.FOURNISSEUR ", &PFour},
                                                              {"AND LOTENTRE.CHEPTEL_DETENTEUR ", &PElev},
                                                              {"AND LOTENTRE.ARTICLE ", &PArt},
                                                              {"AND ARTICLES.FAMILLE ", &PFam},
                                                              {"AND ARTICLES.ESPECE ", &PEsp},
                                                              {"AND LOTENTRE.NO_LOT ", &pLot},
                                                              {"AND DAB.NO_IDF ", &pIdf}};
    for (const auto& [prefixe, valeur] : filtres)
        if (!valeur->trimmed().isEmpty())
            l << QString::fromLatin1(prefixe) + *valeur;
    if (modeChaine)
        l << QStringLiteral("AND PESEE.NO_BON=:PBON") << QStringLiteral("AND PESEE.NO_TUERIE=:PTUERIE")
          << QStringLiteral("AND PESEE.NO_PESEE=:PPESEE");
    return l;
}

TRequeteExport::TRequeteExport(exportation::TDM& dm) : dm_(dm) {}

namespace {
bool estListe(const QString& t)
{
    return t == QLatin1String("LISTE_ANTEMORTEM") || t == QLatin1String("LISTE_INCIDENT")
           || t == QLatin1String("LISTE_LESION");
}
bool estColonneConstante(const QString& c);
// Whether an exported line gives PESEE.CLASSEMENT as it stands.
bool donneClassement(const ExpDefinition& def)
{
    for (int i : def.exportees) {
        const ExpLigne& l = def.lignes[size_t(i)];
        if (l.table == QLatin1String("PESEE") && l.champ == QLatin1String("CLASSEMENT")
            && l.masque != QLatin1String("partie"))
            return true;
    }
    return false;
}
bool estColonneConstante(const QString& c)
{
    static const QStringList noms = {QStringLiteral("CHAMP_VIDE"),
                                     QStringLiteral("CLASSEMENT_FORMATE"),
                                     QStringLiteral("COULEUR"),
                                     QStringLiteral("CONFORMATION"),
                                     QStringLiteral("TIERS_CONFORMATION"),
                                     QStringLiteral("ENGRAISSEMENT"),
                                     QStringLiteral("TIERS_ENGRAISSEMENT"),
                                     QStringLiteral("DSD")};
    return noms.contains(c);
}

// The SELECT list of the definition's exported lines after the weighing's key, each line
// ending with a comma. A fixed field's script runs now: the statement holds its value.
QStringList listeSelect(exportation::TDM& dm, const ExpDefinition& def)
{
    QStringList tete{QStringLiteral("SELECT PESEE.NO_BON,PESEE.NO_TUERIE,PESEE.NO_PESEE,")};
    for (int i : def.exportees) {
        const ExpLigne& l = def.lignes[size_t(i)];
        if (estListe(l.table)) {
            tete << QStringLiteral("'' ") + l.table + u',';
        } else if (l.champ == QLatin1String("CHAMP_FIXE")) {
            QString erreur;
            QString valeur = dm.traitementDws(QString(), 0, 0, QString(), l.expression, erreur);
            if (!erreur.isEmpty())
                valeur.clear();
            // A quote in the result would end the literal early and break the statement.
            valeur.replace(u'\'', QStringLiteral("''"));
            tete << QStringLiteral(" '") + valeur + QStringLiteral("' CHAMP_FIXE,");
        } else if (estColonneConstante(l.champ)) {
            tete << QStringLiteral("'' ") + l.champ + u',';
        } else if (l.masque == QLatin1String("partie")) {
            tete << QStringLiteral("SUBSTRING(%1.%2 FROM %3 FOR %4),")
                        .arg(l.table, l.champ, l.debutNul ? QString() : QString::number(l.debut),
                             l.longueurNul ? QString() : QString::number(l.longueur));
        } else {
            tete << l.table + u'.' + l.champ + u',';
        }
    }
    return tete;
}

// Whether the statement only reads tables: it names no routine of the database and takes
// no lock.
bool neFaitQueLire(const QStringList& sql, const QSet<QString>& routines)
{
    QSet<QString> nommes;
    for (const QString& l : sql)
        noms(l, nommes);
    return !nommes.contains(QStringLiteral("LOCK")) && !nommes.contains(QStringLiteral("UPDATE"))
           && !nommes.intersects(routines);
}

// Why the reduced statement in req gives way to the one the definition means.
enum class Repli { Aucun, Trie, Refuse };

// When the engine sorts the rows itself, the order of rows that tie on the sort keys
// follows what each row carries through the sort: the statement the definition means
// keeps that order as it was (a lot's line shows the same weighing). One weighing's line
// keeps its first row, whatever the order.
Repli repli(db::Query& req, bool parCle)
{
    try {
        if (parCle)
            return req.plan().contains(QLatin1String("SORT")) ? Repli::Trie : Repli::Aucun;
        req.prepare();
        return Repli::Aucun;
    } catch (const EDatabaseError&) {
        // The statement the definition means says what is wrong, in its own words.
        return Repli::Refuse;
    }
}
}  // namespace

void TRequeteExport::ConstruitRequete(const QString& NFic, const QStringList& filtres)
{
    construire(dm_.lireDefinition(NFic), filtres);
}

void TRequeteExport::construire(const ExpDefinition& def, const QStringList& filtres)
{
    db::Query& req = dm_.IBQ_ExpReq;
    req.close();
    req.sql().clear();
    colonnesCachees_ = 0;
    lectureSeule_ = false;
    compte_.clear();
    definition_.clear();
    // The columns, criteria and sort come from one reading of the definition, made before
    // any fixed field's script rolls the transaction back.
    if (def.exportees.empty())
        return;
    const QStringList tete = listeSelect(dm_, def);
    QStringList corps = clauseFrom(true);
    corps << filtres;
    corps << criteres(def);
    const QString clauseTri = tri(def);
    const bool reduire = seulesJointuresUtiles || sansJointuresUniques;
    const bool parCle = !seulesJointuresUtiles;
    auto lireCatalogue = [&](const QSet<QString>& noms, bool r) { return catalogue(corps, noms, r); };
    const bool cache = colonneClassement && !donneClassement(def);
    // reduit: with the hidden classification column and without the joins that cannot
    // change the rows.
    auto assemble = [&](bool reduit) {
        QStringList s = tete;
        if (reduit && cache)
            s << QStringLiteral("PESEE.CLASSEMENT,");
        s.last().chop(1);
        s << QString();
        s << corps;
        s << QString();
        s << clauseTri;
        if (reduit && reduire)
            s = sansJointuresInutiles(s, lireCatalogue, parCle);
        return s;
    };
    definition_ = assemble(false);
    const QStringList sigle{QStringLiteral("SELECT COUNT(*)")};
    compte_ = reduire ? sansJointuresInutiles(sigle + corps, lireCatalogue, parCle) : sigle + corps;
    req.sql() = assemble(true);
    colonnesCachees_ = cache ? 1 : 0;
    if (req.sql() != definition_) {
        const Repli r = repli(req, parCle);
        if (r != Repli::Aucun) {
            req.unprepare();
            req.sql() = definition_;
            colonnesCachees_ = 0;
            if (r == Repli::Refuse)
                compte_ = sigle + corps;
        }
    }
    if (colonneClassement)
        lectureSeule_ = neFaitQueLire(req.sql(), routines());
}

const QSet<QString>& TRequeteExport::routines()
{
    if (!routines_)
        routines_ = lireRoutines(dm_.base, dm_.transaction);
    return *routines_;
}

const CatalogueJointures* TRequeteExport::catalogue(const QStringList& corps, const QSet<QString>& noms,
                                                    bool routinesDemandees)
{
    // A catalogue that cannot be read leaves the statement whole, to fail or run as it is.
    try {
        if (!catalogue_) {
            CatalogueJointures c;
            // One weighing's line keeps its first row: it needs no key.
            if (!seulesJointuresUtiles)
                c.cles = lireClesUniques(dm_.base, dm_.transaction);
            catalogue_ = std::move(c);
        }
        // Only the names not read yet (the statement and its count ask for nearly the same).
        const QSet<QString> aLire = noms - nomsLus_;
        if (!aLire.isEmpty()) {
            const ColonnesRelations lues = lireColonnes(dm_.base, dm_.transaction, relationsJointes(corps), aLire);
            for (auto r = lues.cbegin(); r != lues.cend(); ++r)
                catalogue_->colonnes[r.key()].insert(r.value());
            nomsLus_ += aLire;
        }
        if (routinesDemandees)
            catalogue_->routines = routines();
    } catch (const EDatabaseError&) {
        return nullptr;
    }
    return &*catalogue_;
}

void TRequeteExport::CriteresExport(const QString& NFic, QStringList& liste)
{
    liste = criteres(dm_.lireDefinition(NFic));
}

QStringList TRequeteExport::criteres(const ExpDefinition& def)
{
    QStringList liste;
    for (int i : def.criteres) {
        const ExpLigne& l = def.lignes[size_t(i)];
        liste << QStringLiteral("AND ") + l.table + u'.' + l.champ + u' ' + l.critere;
    }
    return liste;
}

QString TRequeteExport::TriExport(const QString& NFic)
{
    return tri(dm_.lireDefinition(NFic));
}

QString TRequeteExport::tri(const ExpDefinition& def)
{
    QString clause;
    if (!def.tris.empty() || modeLot)
        clause = QStringLiteral("ORDER BY ");
    if (modeLot)
        clause += QStringLiteral("PESEE.NO_BON,PESEE.NO_TUERIE,");
    for (int i : def.tris) {
        const ExpLigne& l = def.lignes[size_t(i)];
        clause += l.table + u'.' + l.champ + u',';
    }
    if (!clause.isEmpty()) {
        clause.chop(1);
        if (afficheTri)
            afficheTri(clause);
    }
    return clause;
}

}  // namespace varen
