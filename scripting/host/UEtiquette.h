#pragma once
// The script unit UEtiquette: the functions, classes, types and variables that
// stored expressions use, seen by every program without a uses clause. Built once
// per process; its natives reach the evaluation's host through the run's context.
#include "scripting/engine/object.h"
#include "scripting/engine/unit.h"

#include <memory>

namespace varen::script {

struct UniteEtiquette {
    std::shared_ptr<const Unit> unite;
    VariableHandle NoBon, NoTuerie, NoPesee, ValeurInit, Resultat, ScriptCode;
    const ClassInfo* classeTString = nullptr;
};

const UniteEtiquette& uniteEtiquette();

// The parts of the unit, in the order the unit declares them.
void declarerFonctions(Unit& unite);
void declarerClassesGenerales(Unit& unite);  // Entier, Reel, Tlist, TString, TStringList, TWindow
void declarerClassesBase(Unit& unite);  // TField, TFields, TibTransaction, TQuery, TADOQuery

// The backing of a new TString (ScriptCode is one).
std::unique_ptr<HostObject> nouveauTString();

// Records the failure in the host's errScript and raises it into the script.
[[noreturn]] void echecEnregistre(Call& c, const QString& texte);

}  // namespace varen::script
