#include "export/ExpE_Jointures.h"

#include "platform/db/dataset.h"

#include <QRegularExpression>
#include <optional>
#include <vector>

namespace varen {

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

bool TypeColonne::comparableA(const TypeColonne& autre) const
{
    if (famille == Famille::Autre || famille != autre.famille)
        return false;
    return famille != Famille::Texte || (jeu == autre.jeu && collation == autre.collation);
}

TypeColonne::Famille TypeColonne::familleDe(int typeCatalogue)
{
    switch (typeCatalogue) {
        case 14:  // CHAR
        case 37:  // VARCHAR
        case 40:  // CSTRING
            return Famille::Texte;
        case 7:  // SMALLINT
        case 8:  // INTEGER
        case 9:  // QUAD
        case 10:  // FLOAT
        case 11:  // D_FLOAT
        case 16:  // BIGINT
        case 26:  // INT128
        case 27:  // DOUBLE PRECISION
            return Famille::Nombre;
        case 12:  // DATE
        case 35:  // TIMESTAMP (a dialect 1 DATE)
            return Famille::Date;
        case 13:  // TIME
            return Famille::Heure;
        case 23:  // BOOLEAN
            return Famille::Booleen;
        default:
            return Famille::Autre;
    }
}

namespace {

// A name the catalogue may hold: longer ones (63 characters at most) are no column.
bool identifiantSimple(const QString& nom)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
    return nom.size() <= 63 && re.match(nom).hasMatch();
}

}  // namespace

ColonnesRelations lireColonnes(db::Database* base, db::Transaction* transaction, const QStringList& relations,
                               const QSet<QString>& noms)
{
    ColonnesRelations colonnes;
    QStringList liste;
    for (const QString& m : noms)
        if (identifiantSimple(m))
            liste << u'\'' + m + u'\'';
    if (relations.isEmpty() || liste.isEmpty())
        return colonnes;
    liste.sort();
    const QSet<QString> voulues(relations.begin(), relations.end());
    db::Query q(base, transaction);
    q.setReadOnlySelect(true);
    q.setUnidirectional(true);
    // The names only: each element of an IN list costs the engine an index search, and the
    // relations' list would multiply them. A column's own collation overrides its domain's.
    q.setSql(QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE,"
                            " COALESCE(F.RDB$CHARACTER_SET_ID, 0), COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0)"
                            " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                            " WHERE RF.RDB$FIELD_NAME IN (%1)")
                 .arg(liste.join(u',')));
    q.open();
    for (; !q.eof(); q.next()) {
        const QString relation = q.field(0).asString().toUpper();
        if (!voulues.contains(relation))
            continue;
        TypeColonne t;
        t.famille = TypeColonne::familleDe(int(q.field(2).asInteger()));
        t.jeu = int(q.field(3).asInteger());
        t.collation = int(q.field(4).asInteger());
        colonnes[relation].insert(q.field(1).asString().toUpper(), t);
    }
    q.close();
    return colonnes;
}

namespace {

const QLatin1String kFrom("FROM ");
const QLatin1String kJointureInterne("INNER JOIN ");
const QLatin1String kJointureExterne("LEFT OUTER JOIN ");

struct Jointure {
    qsizetype ligne = -1;
    bool externe = false;
    QString relation, nom, condition;  // upper-cased
};

// The FROM clause: its first line and the join lines right after it.
struct ClauseFrom {
    qsizetype debut = -1, fin = -1;  // [debut, fin) of the lines
    std::vector<Jointure> jointures;
    QHash<QString, QString> relationDe;  // join name → relation
};

ClauseFrom lireClauseFrom(const QStringList& lignes)
{
    ClauseFrom c;
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        if (lignes[i].startsWith(kFrom)) {
            c.debut = i;
            break;
        }
    }
    if (c.debut < 0)
        return c;
    c.fin = c.debut;
    for (qsizetype i = c.debut; i < lignes.size(); ++i) {
        const QString& l = lignes[i];
        Jointure j;
        j.ligne = i;
        qsizetype debutNoms = 0;
        if (i == c.debut) {
            debutNoms = kFrom.size();
        } else if (l.startsWith(kJointureInterne)) {
            debutNoms = kJointureInterne.size();
        } else if (l.startsWith(kJointureExterne)) {
            debutNoms = kJointureExterne.size();
            j.externe = true;
        } else {
            break;
        }
        c.fin = i + 1;
        // "RELATION [ALIAS] [ON condition]"
        const QString u = l.mid(debutNoms).toUpper();
        const qsizetype on = u.indexOf(QLatin1String(" ON "));
        const QStringList mots = (on < 0 ? u : u.left(on)).split(u' ', Qt::SkipEmptyParts);
        if (mots.isEmpty())
            continue;
        j.relation = mots[0];
        j.nom = mots.size() > 1 ? mots[1] : mots[0];
        j.condition = on < 0 ? QString() : u.mid(on + 4);
        c.relationDe.insert(j.nom, j.relation);
        c.jointures.push_back(j);
    }
    return c;
}

QSet<QString> ensemble(const char* mots)
{
    QSet<QString> s;
    for (const QString& m : QString::fromLatin1(mots).split(u' ', Qt::SkipEmptyParts))
        s.insert(m);
    return s;
}

// Words the engine reserves: never a column.
const QSet<QString>& reserves()
{
    static const QSet<QString> s = ensemble(
        "AND OR NOT IS NULL LIKE IN BETWEEN ESCAPE FROM WHERE ORDER BY AS ON FOR CAST TRIM UPPER LOWER EXTRACT "
        "SIMILAR TO DISTINCT COLLATE TRUE FALSE UNKNOWN COUNT SUM AVG MIN MAX CURRENT_DATE CURRENT_TIME "
        "CURRENT_TIMESTAMP CURRENT_USER CURRENT_ROLE USER DATE TIME TIMESTAMP INTEGER INT SMALLINT BIGINT CHAR "
        "CHARACTER VARCHAR VARYING NUMERIC DECIMAL DOUBLE PRECISION FLOAT YEAR MONTH DAY HOUR MINUTE SECOND BOTH "
        "LEADING TRAILING POSITION CHAR_LENGTH OCTET_LENGTH BIT_LENGTH WITH");
    return s;
}

// Keywords and built-in functions a criterion may use: no column when no joined relation
// has a column of that name.
const QSet<QString>& motsCles()
{
    static const QSet<QString> s = reserves()
                                   + ensemble(
                                       "ASC DESC ASCENDING DESCENDING NULLS FIRST LAST SKIP SUBSTRING COALESCE NULLIF "
                                       "IIF DECODE ABS CEIL CEILING FLOOR ROUND TRUNC MOD SIGN SQRT POWER EXP LN LOG "
                                       "LOG10 PI SIN COS TAN COT ASIN ACOS ATAN ATAN2 SINH COSH TANH LPAD RPAD REPLACE "
                                       "REVERSE LEFT RIGHT OVERLAY PLACING ASCII_CHAR ASCII_VAL BIN_AND BIN_OR BIN_XOR "
                                       "BIN_NOT BIN_SHL BIN_SHR DATEADD DATEDIFF WEEK WEEKDAY YEARDAY MILLISECOND HASH "
                                       "UUID_TO_CHAR CHAR_TO_UUID STARTING CONTAINING BLOB SUB_TYPE BOOLEAN REAL "
                                       "CHARACTER_LENGTH DEC NCHAR NATIONAL");
    return s;
}

// What the reduction does not follow: sub-selects and what else reads or writes beyond the
// statement's own relations, CASE, and values that change from one evaluation to the next.
const QSet<QString>& douteux()
{
    static const QSet<QString> s = ensemble(
        "SELECT CASE EXISTS SINGULAR UNION ANY SOME ALL PLAN JOIN INNER OUTER GEN_ID NEXT RAND GEN_UUID EXECUTE "
        "PROCEDURE UPDATE DELETE INSERT INTO LOCK RETURNING RDB$GET_CONTEXT RDB$SET_CONTEXT");
    return s;
}

bool debutIdentifiant(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool suiteIdentifiant(QChar c)
{
    return debutIdentifiant(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

// What the SQL lines outside the FROM clause name.
struct Lecture {
    QSet<QString> qualificatifs;  // "NOM" of "NOM.COLONNE": a join's name
    QSet<QString> nus;  // identifiers without a qualifier: columns, keywords, functions
    QSet<QString> motsLitteraux;  // the words inside literals
    bool doute = false;  // something the reduction does not follow
    bool premier = true;  // the next token opens the statement (its own SELECT)
};

// One line read token by token into a Lecture.
class LecteurLigne {
public:
    LecteurLigne(const QString& t, Lecture& l) : t_(t), n_(t.size()), l_(l) {}
    void lire();

private:
    qsizetype espaces(qsizetype k) const
    {
        while (k < n_ && t_[k].isSpace())
            ++k;
        return k;
    }
    QString identifiant(qsizetype& k) const
    {
        const qsizetype d = k;
        while (k < n_ && suiteIdentifiant(t_[k]))
            ++k;
        return t_.mid(d, k - d).toUpper();
    }
    bool litteral(QChar guillemet);
    void nombre();
    void parametre();
    bool mot(bool premier);

    const QString& t_;
    const qsizetype n_;
    Lecture& l_;
    qsizetype i_ = 0;
    bool apresLitteral_ = false;  // the previous token was a literal: a name now is its alias
};

// One line as the engine reads it. A literal or comment that is not closed on the line
// could swallow other lines of the statement: doubt.
void LecteurLigne::lire()
{
    while (i_ < n_) {
        const QChar c = t_[i_];
        if (c.isSpace()) {
            ++i_;
            continue;
        }
        const bool premier = l_.premier;
        l_.premier = false;
        if (c == u'\'' || c == u'"') {
            if (!litteral(c)) {
                l_.doute = true;
                return;
            }
            apresLitteral_ = true;
            continue;
        }
        if ((c == u'-' && i_ + 1 < n_ && t_[i_ + 1] == u'-') || (c == u'/' && i_ + 1 < n_ && t_[i_ + 1] == u'*')) {
            l_.doute = true;
            return;
        }
        if (c.isDigit() || (c == u'.' && i_ + 1 < n_ && t_[i_ + 1].isDigit())) {
            nombre();
        } else if (c == u':') {
            parametre();
        } else if (debutIdentifiant(c)) {
            if (!mot(premier)) {
                l_.doute = true;
                return;
            }
        } else {
            ++i_;
        }
        apresLitteral_ = false;
    }
}

// A literal from its opening quote; false when the line does not close it. Dialect 1:
// double quotes delimit literals too; a doubled quote is one.
bool LecteurLigne::litteral(QChar guillemet)
{
    qsizetype j = i_ + 1;
    QString contenu;
    bool ferme = false;
    while (j < n_) {
        if (t_[j] == guillemet) {
            if (j + 1 < n_ && t_[j + 1] == guillemet) {
                contenu += guillemet;
                j += 2;
                continue;
            }
            ferme = true;
            break;
        }
        contenu += t_[j++];
    }
    if (!ferme)
        return false;
    for (qsizetype k = 0; k < contenu.size();) {
        if (debutIdentifiant(contenu[k])) {
            const qsizetype d = k;
            while (k < contenu.size() && suiteIdentifiant(contenu[k]))
                ++k;
            l_.motsLitteraux.insert(contenu.mid(d, k - d).toUpper());
        } else {
            ++k;
        }
    }
    i_ = j + 1;
    return true;
}

// A number, its exponent included ("1.5E3" names nothing).
void LecteurLigne::nombre()
{
    while (i_ < n_ && (t_[i_].isDigit() || t_[i_] == u'.'))
        ++i_;
    if (i_ < n_ && (t_[i_] == u'E' || t_[i_] == u'e')) {
        qsizetype k = i_ + 1;
        if (k < n_ && (t_[k] == u'+' || t_[k] == u'-'))
            ++k;
        if (k < n_ && t_[k].isDigit()) {
            i_ = k;
            while (i_ < n_ && t_[i_].isDigit())
                ++i_;
        }
    }
}

// A parameter: its name is no column.
void LecteurLigne::parametre()
{
    i_ = espaces(i_ + 1);
    if (i_ < n_ && debutIdentifiant(t_[i_]))
        identifiant(i_);
}

// A name; false when a literal follows it right away (X'41', _UTF8'a', Q'{...}'), which
// is not followed here.
bool LecteurLigne::mot(bool premier)
{
    const QString mot = identifiant(i_);
    if (i_ < n_ && (t_[i_] == u'\'' || t_[i_] == u'"'))
        return false;
    const qsizetype k = espaces(i_);
    if (k < n_ && t_[k] == u'.') {
        // "NOM.COLONNE" or "NOM.*"
        l_.qualificatifs.insert(mot);
        i_ = espaces(k + 1);
        if (i_ < n_ && debutIdentifiant(t_[i_]))
            identifiant(i_);
        else if (i_ < n_ && t_[i_] == u'*')
            ++i_;
        else
            l_.doute = true;
    } else if (premier && mot == QLatin1String("SELECT")) {
        // the statement's own
    } else if (apresLitteral_ && !motsCles().contains(mot) && !douteux().contains(mot)) {
        // "'' CHAMP_VIDE": the literal's alias
    } else {
        l_.nus.insert(mot);
    }
    return true;
}

void lire(const QString& t, Lecture& l)
{
    LecteurLigne(t, l).lire();
}

// Whether a join that nothing names can go: its condition compares columns of its relation
// with columns from outside, each pair as it is (no conversion to fail or to match several
// texts); with parCle it also sets a whole unique key of its relation, so that it cannot
// repeat a row either.
bool sansEffet(const Jointure& j, const ClauseFrom& from, const CatalogueJointures& cat, bool parCle)
{
    const auto cles = cat.cles.constFind(j.relation);
    const auto colonnes = cat.colonnes.constFind(j.relation);
    if ((parCle && cles == cat.cles.constEnd()) || colonnes == cat.colonnes.constEnd())
        return false;
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Z_][A-Z0-9_$]*)\\s*\\.\\s*([A-Z_][A-Z0-9_$]*)\\s*$"));
    QSet<QString> fixees;
    for (const QString& terme : j.condition.split(QLatin1String(" AND "))) {
        const QStringList cotes = terme.split(u'=');
        if (cotes.size() != 2)
            return false;
        const QRegularExpressionMatch a = re.match(cotes[0]), b = re.match(cotes[1]);
        if (!a.hasMatch() || !b.hasMatch())
            return false;
        const bool aIci = a.captured(1) == j.nom, bIci = b.captured(1) == j.nom;
        if (aIci == bIci)
            return false;
        const QRegularExpressionMatch& ici = aIci ? a : b;
        const QRegularExpressionMatch& la = aIci ? b : a;
        const auto type = colonnes->constFind(ici.captured(2));
        const auto autre = cat.colonnes.constFind(from.relationDe.value(la.captured(1)));
        if (type == colonnes->constEnd() || autre == cat.colonnes.constEnd())
            return false;
        const auto typeLa = autre->constFind(la.captured(2));
        if (typeLa == autre->constEnd() || !type->comparableA(*typeLa))
            return false;
        fixees.insert(ici.captured(2));
    }
    if (!parCle)
        return true;
    for (const QSet<QString>& cle : *cles)
        if (!cle.isEmpty() && fixees.contains(cle))
            return true;
    return false;
}

// What the statement names outside its FROM clause, and in the conditions of its inner
// joins (which always stay, and so do the joins their conditions name).
Lecture lectureHorsJointures(const QStringList& lignes, const ClauseFrom& from)
{
    Lecture lu;
    for (qsizetype i = 0; i < lignes.size() && !lu.doute; ++i)
        if (i < from.debut || i >= from.fin)
            lire(lignes[i], lu);
    for (const Jointure& j : from.jointures) {
        if (j.externe)
            continue;
        Lecture condition;
        condition.premier = false;
        lire(j.condition, condition);
        lu.qualificatifs.unite(condition.qualificatifs);
        lu.nus.unite(condition.nus);
        lu.doute = lu.doute || condition.doute;
    }
    return lu;
}

// The joins named by their qualifiers into nommees; false when something is named that no
// catalogue can place.
bool qualificatifsPlaces(const Lecture& lu, const ClauseFrom& from, QSet<QString>& nommees)
{
    bool tout = lu.doute;
    for (const QString& q : lu.qualificatifs) {
        if (from.relationDe.contains(q))
            nommees.insert(q);
        else
            tout = true;
    }
    for (const QString& mot : lu.nus)
        tout = tout || douteux().contains(mot);
    return !tout;
}

// The names the catalogue must tell: the columns the join conditions compare, the words
// without a table and those of the literals. A word the engine reserves is no column, and
// no routine either (routines: whether a word may be one).
QSet<QString> nomsACataloguer(const Lecture& lu, const ClauseFrom& from, const QSet<QString>& nommees, bool& routines)
{
    QSet<QString> noms = lu.motsLitteraux;
    routines = false;
    for (const QString& mot : lu.nus) {
        if (!reserves().contains(mot)) {
            noms.insert(mot);
            routines = true;
        }
    }
    static const QRegularExpression colonneQualifiee(QStringLiteral("\\.\\s*([A-Z_][A-Z0-9_$]*)"));
    for (const Jointure& j : from.jointures) {
        if (!j.externe || nommees.contains(j.nom))
            continue;  // stays anyway
        for (auto it = colonneQualifiee.globalMatch(j.condition); it.hasNext();)
            noms.insert(it.next().captured(1));
    }
    return noms;
}

const ColonnesRelations::mapped_type& colonnesDe(const CatalogueJointures& cat, const Jointure& j)
{
    static const ColonnesRelations::mapped_type aucune;
    const auto it = cat.colonnes.constFind(j.relation);
    return it == cat.colonnes.constEnd() ? aucune : *it;
}

// The joins the words without a table name into nommees; false when a word is not
// followed: a routine, a name no join or several have, a name in a literal.
bool motsPlaces(const Lecture& lu, const ClauseFrom& from, const CatalogueJointures& cat, QSet<QString>& nommees)
{
    bool tout = false;
    for (const QString& mot : lu.nus) {
        if (cat.routines.contains(mot)) {
            tout = true;
            continue;
        }
        // Dialect 1 takes a name several joins have for one of them (with a warning), and
        // which one depends on every join of the statement, those that lack the column
        // included: such a name keeps them all.
        int joints = 0;
        for (const Jointure& j : from.jointures) {
            if (colonnesDe(cat, j).contains(mot)) {
                nommees.insert(j.nom);
                ++joints;
            }
        }
        if (joints > 1 || (joints == 0 && !motsCles().contains(mot)))
            tout = true;
    }
    // A literal holding a name is not followed either (whatever reads it later).
    for (const QString& mot : lu.motsLitteraux) {
        if (from.relationDe.contains(mot))
            tout = true;
        for (const Jointure& j : from.jointures)
            tout = tout || j.relation == mot || colonnesDe(cat, j).contains(mot);
    }
    return !tout;
}

// Which lines stay: every join named or with an effect, and those their conditions name;
// nothing when a kept condition is not followed. A join's condition names only joins made
// before it: walking back, every join a kept one needs is known before its own line is met.
std::optional<std::vector<bool>> lignesGardees(qsizetype lignes, const ClauseFrom& from, const CatalogueJointures& cat,
                                               bool parCle, QSet<QString> nommees)
{
    std::vector<bool> garde(size_t(lignes), true);
    for (auto j = from.jointures.rbegin(); j != from.jointures.rend(); ++j) {
        if (!j->externe)
            continue;
        if (nommees.contains(j->nom) || !sansEffet(*j, from, cat, parCle)) {
            Lecture condition;
            condition.premier = false;
            lire(j->condition, condition);
            // A condition is read as the clause writes it, its columns qualified.
            for (const QString& mot : condition.nus)
                condition.doute = condition.doute || !reserves().contains(mot);
            if (condition.doute)
                return std::nullopt;
            nommees.unite(condition.qualificatifs);
        } else {
            garde[size_t(j->ligne)] = false;
        }
    }
    return garde;
}

}  // namespace

QStringList relationsJointes(const QStringList& lignes)
{
    QStringList relations;
    for (const Jointure& j : lireClauseFrom(lignes).jointures)
        if (!relations.contains(j.relation))
            relations << j.relation;
    return relations;
}

QStringList sansJointuresInutiles(const QStringList& lignes, const LectureCatalogue& catalogue, bool parCle)
{
    const ClauseFrom from = lireClauseFrom(lignes);
    if (from.debut < 0)
        return lignes;
    const Lecture lu = lectureHorsJointures(lignes, from);
    QSet<QString> nommees;
    if (!qualificatifsPlaces(lu, from, nommees))
        return lignes;
    bool routines = false;
    const QSet<QString> noms = nomsACataloguer(lu, from, nommees, routines);
    const CatalogueJointures* cat = catalogue ? catalogue(noms, routines) : nullptr;
    if (!cat || !motsPlaces(lu, from, *cat, nommees))
        return lignes;
    const std::optional<std::vector<bool>> garde = lignesGardees(lignes.size(), from, *cat, parCle, nommees);
    if (!garde)
        return lignes;
    QStringList resultat;
    for (qsizetype i = 0; i < lignes.size(); ++i)
        if ((*garde)[size_t(i)])
            resultat << lignes[i];
    return resultat;
}

}  // namespace varen
