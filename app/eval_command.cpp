#include "app/eval_command.h"

#include "infrastructure/Appel.h"
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "platform/database_location.h"
#include "platform/dialogs/scripted_dialogs.h"
#include "platform/errors.h"
#include "platform/regional/number_text.h"
#include "scripting/host/UExpE_ExecDwsExport.h"

#include <QFile>

namespace {

const char* const kUsage =
    "usage: varen eval [--init TEXT] [--bon N] [--tuerie N] [--pesee TEXT] (--file PATH | -e TEXT)\n";

// The editor's test fields: a number that does not read as one counts as 0.
int entier(const QString& texte)
{
    int v = 0;
    return varen::platform::tryStrToInt(texte, v) ? v : 0;
}

// A call of the export library as the expression editor's test button makes it; the
// database is opened only when the expression reaches it.
struct ConnexionALaDemande {
    ConnexionALaDemande() { appel.connexionALaDemande = true; }
    // What the end of a library call does; its errors reach the caller.
    ~ConnexionALaDemande() noexcept(false)
    {
        appel.correspondances.reset();
        varen::viderCacheScripts();
        appel.libererConnexion();
    }
    varen::Appel appel;
};

// The time limit as the editor's test button has it: the site's setting, read where the
// site keeps its settings. A registered database is opened for that, quietly: an
// expression that never reaches it must not report that it cannot be opened (one that
// does opens it again then, and says why it cannot). Without one, the files hold them.
int dureeMax(varen::Appel& appel)
{
    if (!varen::platform::registeredDatabase().name.isEmpty()) {
        QStringList remarques;
        {
            auto silencieux = std::make_unique<varen::platform::ScriptedDialogs>();
            varen::platform::ScriptedDialogs* recueil = silencieux.get();
            const varen::platform::ScopedDialogs installes(std::move(silencieux));
            appel.connecter();
            remarques = recueil->notices();
        }
        for (const QString& remarque : remarques)
            varen::platform::dialogs().notice(remarque);
        if (appel.ArretConnexion || varen::EstModeDegrade(appel)) {
            appel.libererConnexion();
            appel.ArretConnexion = false;
        }
    }
    varen::TGestionParam parametres(QStringLiteral("Varen.ini"), QStringLiteral("INI_CONFIG"),
                                    appel.FConnexion_mod.get());
    return varen::dureeMaxExpression(parametres);
}

}  // namespace

int runEvalCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString initiale, bon = "0", tuerie = "0", pesee, programme;
    bool aProgramme = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool avecValeur =
            a == "--init" || a == "--bon" || a == "--tuerie" || a == "--pesee" || a == "--file" || a == "-e";
        if (!avecValeur || i + 1 >= args.size() || ((a == "--file" || a == "-e") && aProgramme)) {
            err << kUsage;
            return 2;
        }
        const QString v = args[++i];
        if (a == "--init")
            initiale = v;
        else if (a == "--bon")
            bon = v;
        else if (a == "--tuerie")
            tuerie = v;
        else if (a == "--pesee")
            pesee = v;
        else if (a == "-e") {
            programme = v;
            aProgramme = true;
        } else {
            QFile f(v);
            if (!f.open(QIODevice::ReadOnly)) {
                err << "varen eval: cannot read " << v << ": " << f.errorString() << "\n";
                return 2;
            }
            programme = QString::fromUtf8(f.readAll());
            aProgramme = true;
        }
    }
    if (!aProgramme) {
        err << kUsage;
        return 2;
    }
    QString erreur, valeur, messagesMoteur;
    try {
        ConnexionALaDemande connexion;
        const int limite = dureeMax(connexion.appel);
        valeur = varen::traitementDws(connexion.appel, initiale, entier(bon), entier(tuerie), pesee, programme, erreur,
                                      &messagesMoteur, limite);
    } catch (const varen::Exception& e) {
        // What would reach the editor's caller: the release step's database error.
        err << e.className() << " -- " << e.message() << "\n";
        return 1;
    }
    out << valeur << "\n";
    out.flush();
    if (erreur.isEmpty())
        return 0;
    err << erreur;
    if (!erreur.endsWith('\n'))
        err << "\n";
    // The library's text says only that the run failed; the engine's report says why
    // and where, one line per message.
    for (const QString& ligne : messagesMoteur.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        err << ligne << "\n";
    err.flush();
    return 1;
}

int evalCommand(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runEvalCommand(args, out, err);
}
