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
const QLatin1String kJointureExterne("LEFT OUTER JOIN ");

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

ClesUniques lireClesUniques(db::Database* base, db::Transaction* transaction)
{
    ClesUniques cles;
    db::Query q(base, transaction);
    q.setReadOnlySelect(true);
    q.setUnidirectional(true);
    // Primary keys and unique constraints have their unique index; an inactive index or
    // one on an expression guarantees nothing about the columns.
    q.setSql(
        QStringLiteral("SELECT TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME)"
                       " FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                       " WHERE I.RDB$UNIQUE_FLAG = 1 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0"
                       " AND I.RDB$EXPRESSION_BLR IS NULL AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"
                       " ORDER BY 1, 2"));
    q.open();
    QString relation, index;
    for (; !q.eof(); q.next()) {
        const QString r = q.field(0).asString().toUpper(), i = q.field(1).asString();
        if (r != relation || i != index) {
            cles[r].append(QSet<QString>());
            relation = r;
            index = i;
        }
        cles[r].last().insert(q.field(2).asString().toUpper());
    }
    q.close();
    return cles;
}

QSet<QString> lireRoutines(db::Database* base, db::Transaction* transaction)
{
    QSet<QString> routines;
    db::Query q(base, transaction);
    q.setReadOnlySelect(true);
    q.setUnidirectional(true);
    q.setSql(QStringLiteral(
        "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    for (; !q.eof(); q.next())
        routines.insert(q.field(0).asString().toUpper());
    q.close();
    return routines;
}

namespace {

// Whether a LEFT join's condition matches at most one row of its relation: "A = B" terms
// joined by AND, the terms of the form "NOM.COLONNE = expression" (either way round, the
// expression not naming the join) covering one unique key. Anything else (OR, brackets)
// keeps the join.
bool uniqueParCle(const QString& relation, const QString& nom, const QString& condition, const ClesUniques& cles)
{
    const auto it = cles.constFind(relation);
    if (it == cles.constEnd())
        return false;
    const QString c = condition.toUpper();
    if (c.contains(u'(') || c.contains(QLatin1String(" OR ")))
        return false;
    const QString prefixe = nom + u'.';
    QSet<QString> fixees;
    for (const QString& terme : c.split(QLatin1String(" AND "))) {
        const QStringList cotes = terme.split(u'=');
        if (cotes.size() != 2)
            continue;
        for (int i = 0; i < 2; ++i) {
            const QString ici = cotes[i].trimmed(), la = cotes[1 - i].trimmed();
            if (!ici.startsWith(prefixe))
                continue;
            const QString colonne = ici.mid(prefixe.size());
            QSet<QString> nomsLa;
            noms(la, nomsLa);
            bool simple = !colonne.isEmpty();
            for (QChar ch : colonne)
                simple = simple && (ch.isLetterOrNumber() || ch == u'_' || ch == u'$');
            if (simple && !nomsLa.contains(nom))
                fixees.insert(colonne);
        }
    }
    for (const QSet<QString>& cle : *it)
        if (!cle.isEmpty() && fixees.contains(cle))
            return true;
    return false;
}

}  // namespace

QStringList sansJointuresInutiles(const QStringList& lignes, const ClesUniques* cles)
{
    QSet<QString> nommees;
    for (const QString& l : lignes)
        if (!l.startsWith(kJointureExterne))
            noms(l, nommees);
    // A join's condition names only tables joined before it: walking back, every table a
    // kept join needs is known before its own join is met.
    std::vector<bool> garde(size_t(lignes.size()), true);
    for (qsizetype i = lignes.size() - 1; i >= 0; --i) {
        const QString& l = lignes[i];
        if (!l.startsWith(kJointureExterne))
            continue;
        // "LEFT OUTER JOIN RELATION [ALIAS] ON ...": the rest of the statement names the join
        // by its alias when it has one.
        const QStringList mots = l.mid(kJointureExterne.size()).split(u' ', Qt::SkipEmptyParts);
        if (mots.size() < 2)
            continue;
        const bool alias = mots[1].compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0;
        const QString nom = (alias ? mots[1] : mots[0]).toUpper();
        const QString condition = l.mid(l.indexOf(QLatin1String(" ON "), 0, Qt::CaseInsensitive) + 4);
        if (nommees.contains(nom) || (cles && !uniqueParCle(mots[0].toUpper(), nom, condition, *cles)))
            noms(condition, nommees);
        else
            garde[size_t(i)] = false;
    }
    QStringList resultat;
    for (qsizetype i = 0; i < lignes.size(); ++i)
        if (garde[size_t(i)])
            resultat << lignes[i];
    return resultat;
}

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

TRequeteExport::TRequeteExport(TDM& dm) : dm_(dm) {}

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
    QStringList tete{QStringLiteral("SELECT PESEE.NO_BON,PESEE.NO_TUERIE,PESEE.NO_PESEE,")};
    for (int i : def.exportees) {
        const ExpLigne& l = def.lignes[size_t(i)];
        if (estListe(l.table)) {
            tete << QStringLiteral("'' ") + l.table + u',';
        } else if (l.champ == QLatin1String("CHAMP_FIXE")) {
            QString erreur;
            QString valeur = dm_.traitementDws(QString(), 0, 0, QString(), l.expression, erreur);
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
    QStringList corps = clauseFrom(true);
    corps << filtres;
    corps << criteres(def);
    const QString clauseTri = tri(def);
    const ClesUniques* cles = nullptr;
    if (sansJointuresUniques && !seulesJointuresUtiles) {
        if (!cles_)
            cles_ = lireClesUniques(dm_.base, dm_.transaction);
        cles = &*cles_;
    }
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
        if (seulesJointuresUtiles)
            s = sansJointuresInutiles(s);
        else if (reduit && cles)
            s = sansJointuresInutiles(s, cles);
        return s;
    };
    definition_ = tete;
    definition_.last().chop(1);
    definition_ << QString() << corps << QString() << clauseTri;
    const QStringList sigle{QStringLiteral("SELECT COUNT(*)")};
    compte_ = seulesJointuresUtiles || cles ? sansJointuresInutiles(sigle + corps, cles) : sigle + corps;
    req.sql() = assemble(true);
    colonnesCachees_ = cache ? 1 : 0;
    const QStringList entier = assemble(false);
    if (req.sql() != entier) {
        // When the engine sorts the rows itself, the order of rows that tie on the sort keys
        // follows what each row carries through the sort: the statement the definition
        // means keeps that order as it was (a lot's line shows the same weighing).
        bool trie = false;
        try {
            trie = req.plan().contains(QLatin1String("SORT"));
        } catch (const EDatabaseError&) {
            // The statement is wrong either way; opening it shows why.
        }
        if (trie) {
            req.unprepare();
            req.sql() = entier;
            colonnesCachees_ = 0;
        }
    }
    if (colonneClassement) {
        if (!routines_)
            routines_ = lireRoutines(dm_.base, dm_.transaction);
        QSet<QString> nommes;
        for (const QString& l : req.sql())
            noms(l, nommes);
        lectureSeule_ = !nommes.contains(QStringLiteral("LOCK")) && !nommes.contains(QStringLiteral("UPDATE"))
                        && !nommes.intersects(*routines_);
    }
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
