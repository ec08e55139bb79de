/*
 * Runs one inspection through libHalvane. The --owner option and its window id are taken out
 * first, and the nine remaining arguments are checked and converted before the library is loaded.
 * Text arguments become length-prefixed Windows-1252 strings and the date becomes the host's
 * floating date value. The export with or without an owner window is then looked up and called,
 * and Form_Insp_Resultat is asked afterwards how it ended, its value choosing the exit status.
 */
#include "app/inspect_command.h"

#include "app/host_library.h"
#include "inspection/include/Halvane.h"
#include "platform/codepage.h"
#include "platform/regional/date_time.h"

#include <QDateTime>
#include <dlfcn.h>
#include <limits>

namespace {

using FnInsp = void (*)(HalvaneShortString, int32_t, int32_t, double, HalvaneShortString, HalvaneShortString,
                        HalvaneShortString, HalvaneShortString, HalvaneShortString);
using FnInspH = void (*)(uint32_t, HalvaneShortString, int32_t, int32_t, double, HalvaneShortString, HalvaneShortString,
                         HalvaneShortString, HalvaneShortString, HalvaneShortString);

const char* const kUsage =
    "usage: varen inspect MODE BON TUERIE DATE PAYS IDENT ESPECE OPER POSTE [--owner WINID]\n"
    "  MODE: L, I, IP, C or N; BON, TUERIE: whole numbers;\n"
    "  DATE: dd/mm/yyyy or dd/mm/yyyy hh:nn:ss; WINID: the host window's id\n";

// A short string as the host builds it: the length byte, then at most 255 characters
// in Windows-1252.
QByteArray court(const QString& texte)
{
    const QByteArray ansi = varen::platform::toAnsi(texte).left(255);
    return char(ansi.size()) + ansi;
}

bool date(const QString& texte, double& valeur)
{
    // The format with a time is tried first, so a text with a time part matches it and a bare day
    // matches only the second; valeur is left untouched when neither matches.
    for (const char* format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy"}) {
        const QDateTime d = QDateTime::fromString(texte, QString::fromLatin1(format));
        if (d.isValid()) {
            valeur = varen::platform::fromQDateTime(d);
            return true;
        }
    }
    return false;
}

}  // namespace

int runInspectCommand(const QStringList& arguments, QTextStream& err, const QString& library)
{
    QStringList args = arguments;
    uint32_t proprietaire = 0;
    bool avecProprietaire = false;
    const qsizetype o = args.indexOf(QStringLiteral("--owner"));
    if (o >= 0) {
        bool ok = false;
        const QString id = args.value(o + 1);
        // Base 0 takes C prefixes, so 0x1A reads as 26; a missing value after --owner gives an
        // empty text, which fails and ends in the usage error.
        proprietaire = id.toUInt(&ok, 0);
        if (!ok) {
            err << "varen inspect: --owner wants a window id\n" << kUsage;
            err.flush();
            return 2;
        }
        avecProprietaire = true;
        // Removing the option and its value leaves the nine positional arguments checked below;
        // only the first --owner is taken out.
        args.remove(o, 2);
    }
    int32_t bon = 0, tuerie = 0;
    double jour = 0;
    if (args.size() != 9 || !hote::entier32(args[1], bon) || !hote::entier32(args[2], tuerie) || !date(args[3], jour)) {
        err << kUsage;
        err.flush();
        return 2;
    }
    void* bibliotheque = hote::chargeBibliotheque(library, "varen inspect", err, "libHalvane.so");
    if (!bibliotheque)
        return 2;
    const QByteArray mode = court(args[0]), pays = court(args[4]), ident = court(args[5]), espece = court(args[6]),
                     oper = court(args[7]), poste = court(args[8]);
    // The byte arrays above live until the function returns, so the pointers to their data stay
    // valid while the library reads them.
    auto p = [](const QByteArray& b) { return reinterpret_cast<HalvaneShortString>(b.constData()); };
    if (avecProprietaire) {
        auto f = reinterpret_cast<FnInspH>(dlsym(bibliotheque, "Form_Insp_DLLXEH"));
        if (!f)
            return 2;
        f(proprietaire, p(mode), bon, tuerie, jour, p(pays), p(ident), p(espece), p(oper), p(poste));
    } else {
        auto f = reinterpret_cast<FnInsp>(dlsym(bibliotheque, "Form_Insp_DLLXE"));
        if (!f)
            return 2;
        f(p(mode), bon, tuerie, jour, p(pays), p(ident), p(espece), p(oper), p(poste));
    }
    // The exports return nothing: the library tells how the call ended when asked.
    auto resultat = reinterpret_cast<int32_t (*)()>(dlsym(bibliotheque, "Form_Insp_Resultat"));
    // Without the Form_Insp_Resultat export the call counts as having succeeded; 1 and every other
    // nonzero value exit with status 1.
    switch (resultat ? resultat() : 0) {
        case 0:
            return 0;
        case 1:
            err << "varen inspect: nothing was done (no display could be opened, the values name no carcass, "
                   "or the database could not be opened)\n";
            break;
        default:
            err << "varen inspect: the inspection ended in an error; what it concerned was not recorded\n";
            break;
    }
    err.flush();
    return 1;
}

int inspectCommand(const QStringList& args)
{
    QTextStream err(stderr);
    return runInspectCommand(args, err);
}
