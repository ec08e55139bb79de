/*
 * Reads EXPORTDETAIL rows into ExpLigne values and indexes a definition's lines. indexer fills the
 * lists of output, criterion and sort lines and a table-and-field map that parChamp consults.
 * Every list and the map hold indexes into lignes, so indexer must run again whenever lignes is
 * filled or changed.
 */
#include "export/ExpE_Definition.h"

#include "platform/db/dataset.h"

#include <algorithm>

namespace varen {

namespace {
QString texte(db::DataSet& d, const char* nom)
{
    return d.fieldByName(QString::fromLatin1(nom)).asString().trimmed();
}
int entier(db::DataSet& d, const char* nom, bool* nul = nullptr)
{
    db::Field& f = d.fieldByName(QString::fromLatin1(nom));
    // The null flag lets a caller tell an empty column from a stored 0, since both return 0.
    if (nul)
        *nul = f.isNull();
    return f.isNull() ? 0 : int(f.asInteger());
}
QString cle(const QString& table, const QString& champ)
{
    // The NUL separator keeps "AB"+"C" and "A"+"BC" apart as keys.
    return table + QChar(0) + champ;
}
// The text without its leading and trailing blanks, as the server's TRIM takes them off
// (tabs and line breaks stay).
QString sansBlancs(const QString& t)
{
    qsizetype debut = 0, fin = t.size();
    while (debut < fin && t[debut] == u' ')
        ++debut;
    while (fin > debut && t[fin - 1] == u' ')
        --fin;
    return t.mid(debut, fin - debut);
}
}  // namespace

ExpLigne ExpLigne::lire(db::DataSet& d)
{
    ExpLigne l;
    l.position = entier(d, "EXPD_POSITION");
    l.table = texte(d, "EXPD_TABLE");
    l.champ = texte(d, "EXPD_CHAMP");
    l.libelle = texte(d, "EXPD_LIBELLE");
    l.exporte = texte(d, "EXPD_EXPORT");
    l.format = texte(d, "EXPD_FORMAT");
    l.masque = texte(d, "EXPD_MASQUE");
    l.critere = d.fieldByName(QStringLiteral("EXPD_CRITERE")).asString();
    l.expression = texte(d, "EXPD_EXPRESSION");
    l.tri = entier(d, "EXPD_TRI");
    l.debut = entier(d, "EXPD_DEBUT", &l.debutNul);
    l.longueur = entier(d, "EXPD_LONGUEUR", &l.longueurNul);
    return l;
}

void ExpDefinition::indexer()
{
    parChamp_.clear();
    exportees.clear();
    criteres.clear();
    tris.clear();
    for (int i = 0; i < int(lignes.size()); ++i) {
        const ExpLigne& l = lignes[size_t(i)];
        // The flag must be exactly "O" once trimmed; case counts.
        if (l.position >= 1 && l.exporte == QLatin1String("O"))
            exportees.push_back(i);
        // A criterion made only of spaces counts as none, but one holding a tab or a line break
        // still counts.
        if (!sansBlancs(l.critere).isEmpty())
            criteres.push_back(i);
        if (l.tri >= 1)
            tris.push_back(i);
    }
    // The sort is stable, so lines with the same rank keep their position order.
    std::stable_sort(tris.begin(), tris.end(),
                     [this](int a, int b) { return lignes[size_t(a)].tri < lignes[size_t(b)].tri; });
    // Walking back, the first line by position is the one that stays.
    for (int i = int(lignes.size()) - 1; i >= 0; --i)
        parChamp_[cle(lignes[size_t(i)].table, lignes[size_t(i)].champ)] = i;
}

const ExpLigne* ExpDefinition::parChamp(const QString& table, const QString& champ) const
{
    auto it = parChamp_.constFind(cle(table, champ));
    // The pointer goes into lignes and stays valid only while lignes is not resized.
    return it == parChamp_.constEnd() ? nullptr : &lignes[size_t(*it)];
}

}  // namespace varen
