/*
 * Host helpers behind script functions: pre-rounding before number formatting, padding, default
 * and separator substitution, case-insensitive replace, a check digit, parsing of a classement
 * code and a millisecond difference between day-count date values. Each works only on its
 * arguments.
 */
#include "scripting/host/FonctionsScript.h"

#include "platform/errors.h"
#include "platform/regional/format_float.h"

#include <cmath>
#include <limits>

namespace varen::script {

namespace {

// The longest text the padding may build, as long as the engine's own strings.
constexpr qint64 kLongueurMax = qint64(1) << 26;

// Gives the decimal count for the four recognised formats (0 to 3 decimals, with or without the
// ###0 prefix) and -1 for any other format, which turns pre-rounding off.
int decimalesConnues(const QString& f)
{
    static const QString formats[][2] = {
        {QStringLiteral("0"), QStringLiteral("###0")},
        {QStringLiteral("0.0"), QStringLiteral("###0.0")},
        {QStringLiteral("0.00"), QStringLiteral("###0.00")},
        {QStringLiteral("0.000"), QStringLiteral("###0.000")},
    };
    for (int n = 0; n < 4; ++n)
        if (f == formats[n][0] || f == formats[n][1])
            return n;
    return -1;
}

// Every code unit up to the space counts as blank, control characters included.
bool estBlanc(QChar c)
{
    return c.unicode() <= ' ';
}

bool dans(QChar c, const char* liste)
{
    for (const char* p = liste; *p; ++p)
        if (c == QLatin1Char(*p))
            return true;
    return false;
}

}  // namespace

double prearrondiFormatFloat(const QString& leFormat, double laValeur)
{
    const int n = decimalesConnues(leFormat);
    if (n < 0 || !std::isfinite(laValeur))
        return laValeur;
    // Rounds away from zero when the scaled fraction exceeds 0.49: with "0.00", 2.675 scales to
    // 267.4999…, gains 1 and truncates to 268, giving 2.68.
    const double echelle = std::pow(10.0, n);
    double x = laValeur * echelle;
    if (x - std::trunc(x) > 0.49 && x > 0)
        x += 1;
    if (x - std::trunc(x) < -0.49 && x < 0)
        x -= 1;
    return std::trunc(x) / echelle;
}

QString formatfloatScript(const QString& leFormat, double laValeur)
{
    return platform::formatFloat(leFormat, prearrondiFormatFloat(leFormat, laValeur));
}

QString cadre(const QString& source, const QString& aAjouter, qint64 nombre)
{
    const bool aDroite = nombre < 0;
    // -nombre cannot overflow past the limit check below.
    const qint64 cible = aDroite ? (nombre < -kLongueurMax ? kLongueurMax + 1 : -nombre) : nombre;
    // A negative count pads on the right. The filler is repeated whole, so the result may pass the
    // target: "ab" padded with "xy" to 5 gets ceil(3/2) = 2 copies and gives "xyxyab". An empty
    // filler returns the source as is.
    if (source.size() >= cible || aAjouter.isEmpty())
        return source;
    if (cible > kLongueurMax)
        throw Exception(QStringLiteral("String too long"));
    const qint64 manque = cible - source.size();
    const qsizetype fois = qsizetype((manque + aAjouter.size() - 1) / aAjouter.size());
    const QString bourrage = aAjouter.repeated(fois);
    return aDroite ? source + bourrage : bourrage + source;
}

QString getDefaut(const QString& chaine, const QString& chaineparDefaut, bool cote)
{
    // The date 30/12/1899 counts as no value, as does text made only of blanks. A quoted result
    // keeps its commas, while an unquoted one has them turned into dots.
    const QString texte = chaine == QLatin1String("30/12/1899") ? QString() : chaine;
    bool blanc = true;
    for (QChar c : texte)
        if (!estBlanc(c)) {
            blanc = false;
            break;
        }
    QString r = blanc ? chaineparDefaut : texte;
    if (cote && r != QLatin1String("NULL"))
        return QLatin1Char('\'') + r + QLatin1Char('\'');
    r.replace(QLatin1Char(','), QLatin1Char('.'));
    return r;
}

QString cvF(const QString& chaineFloat, const QString& sepFinal)
{
    QString r = chaineFloat;
    r.replace(QLatin1Char(','), sepFinal);
    return r;
}

QString stringReplaceScript(const QString& source, const QString& old, const QString& nouveau)
{
    if (old.isEmpty())
        return source;
    QString r = source;
    r.replace(old, nouveau, Qt::CaseInsensitive);
    return r;
}

QString getClefCode128(const QString& Code)
{
    qint64 impairs = 0, pairs = 0;
    const qsizetype n = Code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Code[n - 1 - i];  // i = 0 is position 1, counted from the right
        const int chiffre = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
        (i % 2 == 0 ? impairs : pairs) += chiffre;
    }
    // Digits at odd positions from the right weigh 3 and the others 1, and non-digits count as 0.
    // The key completes the sum to the next multiple of ten: t = 57 gives 3, and t = 60 gives 0.
    const qint64 t = 3 * impairs + pairs;
    return QString::number(((t / 10 + 1) * 10 - t) % 10);
}

bool calc_Classement(const QString& classement, QString& Couleur, QString& Conformation, QString& T_Conformation,
                     QString& Gras, QString& T_Gras)
{
    Couleur.clear();
    Conformation.clear();
    T_Conformation.clear();
    Gras.clear();
    T_Gras.clear();
    if (classement.isEmpty())
        return true;
    const qsizetype L = classement.size();
    auto at = [&](qsizetype k) { return classement[k - 1]; };  // 1-based
    qsizetype p = 0;
    // Finds the last conformation letter before the final character and takes a digit 0 to 4 just
    // before it as the colour. For "3U+2=", p = 2 and Couleur is 3, then the scan gives
    // Conformation U with trend + and Gras 2 with trend =, so the result is true.
    for (qsizetype k = L - 1; k >= 1; --k)
        if (dans(at(k), "EUROP")) {
            p = k;
            break;
        }
    if (p >= 2 && dans(at(p - 1), "01234"))
        Couleur = at(p - 1);
    for (qsizetype k = std::max<qsizetype>(p, 1); k <= L; ++k) {
        const QChar c = at(k);
        if (Conformation.isEmpty() && dans(c, "EUROP"))
            Conformation = c;
        if (Gras.isEmpty() && dans(c, "-+="))
            Conformation = Conformation.trimmed() + c;
        if (Gras.isEmpty() && dans(c, "12345"))
            Gras = c;
        else if (!Gras.isEmpty() && dans(c, "-+="))
            Gras = Gras.trimmed() + c;
    }
    if (Conformation.size() > 1)
        T_Conformation = Conformation.mid(1, 1);
    if (Gras.size() > 1)
        T_Gras = Gras.mid(1, 1);
    Conformation = Conformation.left(1);
    Gras = Gras.left(1);
    if (T_Conformation.isEmpty())
        T_Conformation = QStringLiteral("=");
    if (T_Gras.isEmpty())
        T_Gras = QStringLiteral("=");
    // Missing trends default to =, but no fat class means no fat trend, and the final check then
    // fails; an empty code clears all outputs and returns true.
    if (Gras.isEmpty())
        T_Gras.clear();
    auto tendance = [](const QString& t) { return t.isEmpty() || (t.size() == 1 && dans(t[0], "+-=")); };
    return Conformation.size() == 1 && dans(Conformation[0], "EUROP") && tendance(T_Conformation) && Gras.size() == 1
           && dans(Gras[0], "12345") && tendance(T_Gras);
}

qint64 milliSecondsBetween(double ANow, double AThen)
{
    // On one time line: before 30/12/1899 the fraction still counts forward from the
    // day's midnight. Each value is taken to the nearest millisecond first, so that
    // one second never reads 999 milliseconds.
    auto millisecondes = [](double d) -> double {
        // A negative value such as -1.25 becomes -0.75: day -1 plus a quarter counted forward.
        const double jour = std::trunc(d);
        const double ligne = d < 0 ? jour + std::fabs(d - jour) : d;
        return std::round(ligne * 86400000.0);
    };
    const double ecart = std::fabs(millisecondes(ANow) - millisecondes(AThen));
    // The negated test also rejects NaN and differences too large for qint64.
    if (!(ecart < 9.2e18))
        throw EConvertError(QStringLiteral("Invalid date-time difference"));
    return qint64(ecart);
}

}  // namespace varen::script
