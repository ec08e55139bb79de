#include "export/ExpE_Masque.h"

#include "platform/regional/date_text.h"
#include "platform/regional/format_date_time.h"
#include "platform/regional/format_float.h"
#include "platform/regional/number_text.h"

namespace varen {

namespace {
QString cadre(const QString& v, int L, QChar remplissage, bool devant)
{
    if (L <= 0)
        return {};
    if (v.size() >= L)
        return v.left(L);
    const QString pad(L - v.size(), remplissage);
    return devant ? pad + v : v + pad;
}
}  // namespace

QString masqueMotCle(const QString& masque, int L, const QString& valeur)
{
    if (masque == QLatin1String("cadre") || masque == QLatin1String("cadreAGauche"))
        return cadre(valeur, L, u' ', false);
    if (masque == QLatin1String("cadreADroite"))
        return cadre(valeur, L, u' ', true);
    if (masque == QLatin1String("cadreAvecZeros"))
        return cadre(valeur, L, u'0', true);
    if (masque == QLatin1String("cadreAvecX"))
        return cadre(valeur, L, u'x', false);
    if (masque == QLatin1String("hh:mm")) {
        platform::DateTime dt = 0;
        if (!platform::tryStrToDateTime(valeur, dt))
            return {};
        return platform::formatDateTime(QStringLiteral("hh:nn"), dt);
    }
    if (masque == QLatin1String("dd/mm/yyyy"))
        return platform::formatDateTime(QStringLiteral("dd/mm/yyyy"), platform::strToDateTime(valeur));
    return valeur;
}

QString appliqueMasqueLigne(QChar Ft, const QString& Ms, int Lg, const QString& valeur)
{
    if (Ms.isEmpty() || Lg <= 0)
        return valeur;
    if (Ft == u'F')
        return platform::formatFloat(Ms, platform::strToFloat(valeur));
    return masqueMotCle(Ms, Lg, valeur);
}

}  // namespace varen
