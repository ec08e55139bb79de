#pragma once
// What the expression editor knows of the language, without a widget: the check of a text
// while the user types (compiled, never run), and the catalogue of what scripts may use,
// read from the units' own declarations, which gives the completion lists, the call tips
// and the list of functions. A function a unit declares appears in all three by itself.
#include "scripting/engine/unit.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace varen {

// The first fault of a text: where (1-based line and column, 0 when unknown) and what.
struct DiagnosticScript {
    bool ok = true;
    int ligne = 0;
    int colonne = 0;
    QString message;  // the engine's text, its position included
};

// Compiles the text against the script host's units; nothing runs, nothing is written.
// Any message refuses a program (hints and warnings too), so the first one is the fault.
DiagnosticScript verifierScript(const QString& texte);

// The position that ends the engine's messages ("... [line: 3, column: 9]"); the first one
// of a text that holds several. False when there is none.
bool positionDansMessage(const QString& message, int& ligne, int& colonne);

struct EntreeCatalogue {
    script::UnitDeclaration::Kind genre = script::UnitDeclaration::Kind::Function;
    QString nom;
    QString declaration;
    QString classe;  // of a member
    QString unite;
    // "Fonction", "Variable", "Classe", "Méthode"... for the list of functions.
    QString libelleGenre() const;
    bool estMembre() const { return !classe.isEmpty(); }
};

class CatalogueScript {
public:
    // The units in the order a program looks names up: a name of an earlier unit hides
    // the same name in a later one.
    explicit CatalogueScript(std::vector<std::shared_ptr<const script::Unit>> unites);
    // The script host's units; built once.
    static const CatalogueScript& hote();

    // Every declaration that a program sees, hidden names left out, members included.
    const std::vector<EntreeCatalogue>& entrees() const { return entrees_; }

    // What completion offers at a position (in characters) of the text: the part of the
    // name already typed, from where, and the names that begin with it (case ignored),
    // sorted. After "x." on a variable whose class is known (declared "x: TQuery" or
    // assigned "x := TQuery.Create"), or a class name, the class's members with its
    // ancestors'; elsewhere the functions, variables, constants, types and the keywords.
    struct Propositions {
        int debut = 0;
        QString prefixe;
        QStringList noms;
        bool membres = false;
    };
    Propositions completer(const QString& texte, int position) const;

    // The declarations of the routine whose "(" is just before the position (overloads
    // one a line); empty when the name is unknown.
    QStringList signatures(const QString& texte, int position) const;

    // The class of a name at this point of the text: a host variable's declared class, a
    // script variable's, or the class itself; empty when unknown.
    QString classeDe(const QString& texte, const QString& nom) const;
    // The members of a class and of its ancestors, the class's own first.
    std::vector<const EntreeCatalogue*> membres(const QString& classe) const;

private:
    std::vector<const EntreeCatalogue*> globaux(const QString& nomMinuscule) const;
    std::vector<EntreeCatalogue> entrees_;
};

}  // namespace varen
