#include "export/ExpE_Valeur.h"

#include "export/ExpE_Masque.h"
#include "export/ExpE_Mod.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/regional/format_date_time.h"
#include "platform/regional/number_text.h"

namespace varen {

namespace {
// The special columns, in the order FormateurValeur::valeur tells them apart.
const QStringList& nomsSpeciaux()
{
    static const QStringList noms = {
        QStringLiteral("LISTE_ANTEMORTEM"), QStringLiteral("LISTE_INCIDENT"), QStringLiteral("LISTE_LESION"),
        QStringLiteral("DSD"), QStringLiteral("CHAMP_VIDE"), QStringLiteral("CHAMP_FIXE"),
        QStringLiteral("CLASSEMENT_FORMATE"), QStringLiteral("COULEUR"), QStringLiteral("CONFORMATION"),
        QStringLiteral("TIERS_CONFORMATION"), QStringLiteral("ENGRAISSEMENT"),
        QStringLiteral("TIERS_ENGRAISSEMENT")};
    return noms;
}
}  // namespace

bool estColonneSpeciale(const QString& nom)
{
    return nomsSpeciaux().contains(nom);
}

QString valeurSelonFormat(const QString& lettre, const db::Field& f, bool& masque)
{
    masque = true;
    if (lettre == QLatin1String("D")) {
        masque = false;
        const QString d = platform::formatDateTime(QStringLiteral("dd/mm/yyyy"), f.asDateTime());
        return d == QLatin1String("30/12/1899") ? QStringLiteral("00/00/0000") : d;
    }
    if (lettre == QLatin1String("?"))
        return platform::formatDateTime(QStringLiteral("hh:nn:ss"), f.asDateTime());
    if (lettre == QLatin1String("F"))
        return platform::floatToStr(f.asFloat());
    if (lettre == QLatin1String("N"))
        return platform::intToStr(f.asInteger());
    if (lettre == QLatin1String("M"))
        masque = false;
    return f.asString();
}

void ValeurClassement(const QString& colonne, QString& valeur, const PartiesClassement& p)
{
    if (colonne == QLatin1String("CLASSEMENT_FORMATE"))
        valeur = p.FormatClass;
    else if (colonne == QLatin1String("COULEUR"))
        valeur = p.Couleur;
    else if (colonne == QLatin1String("CONFORMATION"))
        valeur = p.Conformation;
    else if (colonne == QLatin1String("T_CONFORMATION"))
        valeur = p.T_Conformation;
    else if (colonne == QLatin1String("ENGRAISSEMENT"))
        valeur = p.Gras;
    else if (colonne == QLatin1String("T_ENGRAISSEMENT"))
        valeur = p.T_Gras;
}

namespace {
bool litVrai(const db::Field& f)
{
    const db::Value& v = f.value();
    if (v.isNull())
        return false;
    if (v.kind() == db::Value::Kind::Text || v.kind() == db::Value::Kind::Bytes) {
        const QString t = v.toString();
        return !t.isEmpty() && QStringLiteral("TtYy").contains(t[0]);
    }
    return v.toFloat() != 0;
}
QString aGauche(const QString& s, int n)
{
    return s.size() >= n ? s.left(n) : s + QString(n - s.size(), u' ');
}
}  // namespace

QString FormatDetail(const db::Field& f, const QString& valeur, bool Clasteng)
{
    const QString& colonne = f.originName();
    if (colonne == QLatin1String("CONSIGNE"))
        return litVrai(f) ? QStringLiteral("C") : QStringLiteral(" ");
    if (colonne == QLatin1String("MRS"))
        return f.asString() == QLatin1String("O") ? QStringLiteral("O") : QStringLiteral("N");
    if (colonne == QLatin1String("CLASSEMENT")) {
        QString c = f.asString().trimmed();
        if (!Clasteng && c.size() == 4 && QStringLiteral("+-=").contains(c[3]))
            c = c.left(3);
        return aGauche(c, 5);
    }
    if (colonne == QLatin1String("DATE_SORTIE")) {
        if (f.isNull() || f.asString().isEmpty())
            return QString(10, u' ');
        return aGauche(platform::formatDateTime(QStringLiteral("dd/mm/yyyy"), f.asDateTime()), 10);
    }
    return valeur;
}

FormateurValeur::FormateurValeur(TDM& dm, QString nomFic, QString separateur)
    : dm_(dm), nomFic_(std::move(nomFic)), sep_(std::move(separateur)),
      detail_(nomFic_ == QLatin1String("DETAIL") || nomFic_ == QLatin1String("DETAIL_COM"))
{
}

QString FormateurValeur::AppliqueMasque(const QString& table, const QString& champ, const QString& valeur)
{
    QChar Ft;
    QString Ms;
    int Lg = 0;
    if (!dm_.RechMasque(nomFic_, table, champ, Ft, Ms, Lg))
        return valeur;
    return appliqueMasqueLigne(Ft, Ms, Lg, valeur);
}

const FormateurValeur::Colonne& FormateurValeur::colonne(db::Field& f, Colonne& tampon)
{
    const ExpDefinition* def = dm_.definitionEnCours();
    const bool memorise = def && def->nomFic == nomFic_;
    Colonne* c = &tampon;
    if (memorise) {
        if (int(colonnes_.size()) <= f.index())
            colonnes_.resize(size_t(f.index()) + 1);
        c = &colonnes_[size_t(f.index())];
        if (c->connue)
            return *c;
    }
    *c = Colonne{};
    // The alias as the server gave it: a second CHAMP_FIXE or list column, which the
    // dataset renames CHAMP_FIXE_1, is still that special column.
    c->speciale = int(nomsSpeciaux().indexOf(f.aliasName()));
    if (c->speciale < 0) {
        TDM::decoupe(f.origin(), c->table, c->champ);
        c->lettre = dm_.RechFormat(nomFic_, c->table, c->champ);
        c->aMasque = dm_.RechMasque(nomFic_, c->table, c->champ, c->Ft, c->Ms, c->Lg);
    }
    c->connue = memorise;
    return *c;
}

QString FormateurValeur::valeur(db::Field& f, const PartiesClassement& p, bool& speciale)
{
    Colonne tampon;
    const Colonne& c = colonne(f, tampon);
    speciale = c.speciale >= 0;
    QString codes, libelles;
    switch (c.speciale) {
    case 0: dm_.RechAnte(f.dataSet(), codes, libelles); return codes + sep_ + libelles;
    case 1: dm_.RechIncident(f.dataSet(), codes, libelles); return codes + sep_ + libelles;
    case 2: dm_.RechLesion(f.dataSet(), codes, libelles); return codes + sep_ + libelles;
    case 3: dm_.RechDsd(f.dataSet(), codes); return codes;
    case 4: return {};
    case 5: return f.asString();
    case 6: return p.FormatClass;
    case 7: return p.Couleur;
    case 8: return p.Conformation;
    case 9: return p.T_Conformation;
    case 10: return p.Gras;
    case 11: return p.T_Gras;
    default: break;
    }

    bool masque = false;
    QString v = valeurSelonFormat(c.lettre, f, masque);
    if (c.lettre != QLatin1String("D") && c.lettre != QLatin1String("?") && c.lettre != QLatin1String("F")
        && c.lettre != QLatin1String("N") && c.lettre != QLatin1String("M") && c.table == QLatin1String("PESEE"))
        ValeurClassement(c.champ, v, p);
    if (masque && c.aMasque)
        v = appliqueMasqueLigne(c.Ft, c.Ms, c.Lg, v);
    if (detail_)
        v = FormatDetail(f, v, dm_.Clasteng);
    return v;
}

}  // namespace varen
