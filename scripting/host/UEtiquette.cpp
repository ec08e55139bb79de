/*
 * Builds the UEtiquette unit once and keeps the handles of its six variables and of the TString
 * class, so that hosts set or read them by handle. echecEnregistre stores a failure text in the
 * host's errScript before raising it into the script.
 */
#include "scripting/host/UEtiquette.h"

#include "scripting/engine/call.h"
#include "scripting/host/UExpE_ExecDwsExport.h"
#include "platform/errors.h"

namespace varen::script {

namespace {

UniteEtiquette construire()
{
    auto unite = std::make_shared<Unit>(QStringLiteral("UEtiquette"));
    UniteEtiquette u;
    unite->addType(QStringLiteral("tableauOfInt = array[0..256] of Integer"));
    unite->addType(QStringLiteral("tableauOfInt0 = array of Integer"));
    declarerClassesGenerales(*unite);
    declarerClassesBase(*unite);
    declarerFonctions(*unite);
    u.NoBon = unite->addVariable(QStringLiteral("NoBon: Integer"), VariableAccess::ReadOnly);
    u.NoTuerie = unite->addVariable(QStringLiteral("NoTuerie: Integer"), VariableAccess::ReadOnly);
    u.NoPesee = unite->addVariable(QStringLiteral("NoPesee: String"), VariableAccess::ReadOnly);
    u.ValeurInit = unite->addVariable(QStringLiteral("ValeurInit: String"), VariableAccess::ReadOnly);
    // Resultat is the only one of the six variables the script may write; the others are read-only
    // to it.
    u.Resultat = unite->addVariable(QStringLiteral("Resultat: String"), VariableAccess::ReadWriteText);
    u.ScriptCode = unite->addVariable(QStringLiteral("ScriptCode: TString"), VariableAccess::ReadOnly);
    u.classeTString = unite->findClass(QStringLiteral("TString"));
    u.unite = std::move(unite);
    return u;
}

}  // namespace

const UniteEtiquette& uniteEtiquette()
{
    // A function-local static: built on the first call, with initialisation that C++11 makes
    // thread-safe, and shared by every later call.
    static const UniteEtiquette u = construire();
    return u;
}

void echecEnregistre(Call& c, const QString& texte)
{
    hoteScript(c).errScript = texte;
    throw Exception(texte);
}

}  // namespace varen::script
