/*
 * Turns the script engine's compile results and its units' declarations into editor help.
 * verifierScript compiles a text and keeps only its first message, and positionDansMessage reads a
 * position back out of such text. CatalogueScript flattens the units' declarations into one list,
 * leaving out globals hidden by an earlier unit. It answers completion and call-tip queries by
 * scanning back from a character position for the name being typed, finding the class of the
 * object before a dot from the text's own declarations or the host's, and then walking that
 * class's parents.
 */
#include "config_ui/editor/AideScript.h"

#include "scripting/engine/lexer.h"
#include "scripting/host/UExpE_ExecDwsExport.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace varen {

using Genre = script::UnitDeclaration::Kind;

DiagnosticScript verifierScript(const QString& texte)
{
    DiagnosticScript d;
    const script::CompileResult c = compilerScript(texte);
    if (c.ok())
        return d;
    d.ok = false;
    // With no message, ligne and colonne stay 0 and the message stays empty, yet ok is still
    // false.
    if (!c.messages.empty()) {
        // Sorted by position: the first is the first fault.
        const script::Message& m = c.messages.front();
        d.ligne = m.line;
        d.colonne = m.column;
        d.message = m.fullText();
    }
    return d;
}

bool positionDansMessage(const QString& message, int& ligne, int& colonne)
{
    // Only the first match counts: "... [line: 3, column: 9]" gives 3 and 9.
    static const QRegularExpression position(QStringLiteral(R"(\[line: (\d+), column: (\d+)\])"));
    const QRegularExpressionMatch m = position.match(message);
    if (!m.hasMatch())
        return false;
    ligne = m.captured(1).toInt();
    colonne = m.captured(2).toInt();
    return true;
}

QString EntreeCatalogue::libelleGenre() const
{
    switch (genre) {
        case Genre::Function:
            return QStringLiteral("Fonction");
        case Genre::Procedure:
            return QStringLiteral("Procédure");
        case Genre::Variable:
            return QStringLiteral("Variable");
        case Genre::Constant:
            return QStringLiteral("Constante");
        case Genre::Type:
            return QStringLiteral("Type");
        case Genre::Class:
            return QStringLiteral("Classe");
        case Genre::Constructor:
            return QStringLiteral("Constructeur");
        case Genre::Destructor:
            return QStringLiteral("Destructeur");
        case Genre::Method:
            return QStringLiteral("Méthode");
        case Genre::Property:
            return QStringLiteral("Propriété");
        case Genre::Field:
            return QStringLiteral("Champ");
    }
    // Reached only for a value that is none of the listed enumerators.
    return {};
}

CatalogueScript::CatalogueScript(std::vector<std::shared_ptr<const script::Unit>> unites)
{
    // A global name of an earlier unit hides the later ones' (a host "now" replaces the
    // standard one); members belong to their class and are all kept.
    QSet<QString> vus;
    // vus grows only after a whole unit is read, so overloads declared twice in the same unit are
    // all kept. For units A then B both declaring "Now", B's is skipped. Members are keyed
    // "class.name", so a global never hides them.
    for (const auto& u : unites) {
        QSet<QString> propres;
        for (const script::UnitDeclaration& d : u->declarations()) {
            const QString cle = d.owner.isEmpty() ? d.name.toLower() : d.owner.toLower() + '.' + d.name.toLower();
            if (d.owner.isEmpty() && vus.contains(cle))
                continue;
            propres.insert(cle);
            entrees_.push_back({d.kind, d.name, d.text, d.owner, u->name()});
        }
        vus.unite(propres);
    }
}

const CatalogueScript& CatalogueScript::hote()
{
    // Built on the first call from unitesScript() and then reused for the program's lifetime.
    static const CatalogueScript c(unitesScript());
    return c;
}

// Linear scan; the caller must already pass the name in lower case, since only the entries' names
// are lowered.
std::vector<const EntreeCatalogue*> CatalogueScript::globaux(const QString& nomMinuscule) const
{
    std::vector<const EntreeCatalogue*> r;
    for (const EntreeCatalogue& e : entrees_)
        if (!e.estMembre() && e.nom.toLower() == nomMinuscule)
            r.push_back(&e);
    return r;
}

std::vector<const EntreeCatalogue*> CatalogueScript::membres(const QString& classe) const
{
    std::vector<const EntreeCatalogue*> r;
    QSet<QString> vus;
    QString c = classe.toLower();
    // Up the chain of parents, which the class entries say as "X = class(Parent)".
    for (int profondeur = 0; !c.isEmpty() && profondeur < 32; ++profondeur) {
        QString parent;
        for (const EntreeCatalogue& e : entrees_) {
            if (e.estMembre() && e.classe.toLower() == c) {
                // A name already given by a nearer class is skipped unless it is a method, so
                // ancestors' overloads stay listed while their fields and properties of the same
                // name do not.
                if (!vus.contains(e.nom.toLower()) || e.genre == Genre::Method)
                    r.push_back(&e);
                vus.insert(e.nom.toLower());
            } else if (!e.estMembre() && e.genre == Genre::Class && e.nom.toLower() == c) {
                static const QRegularExpression ascendant(QStringLiteral(R"(class\((\w+)\))"));
                // "TQuery = class(TDataSet)" gives "tdataset"; with no match, captured(1) is empty
                // and the climb ends.
                parent = ascendant.match(e.declaration).captured(1).toLower();
            }
        }
        c = parent;
    }
    return r;
}

QString CatalogueScript::classeDe(const QString& texte, const QString& nom) const
{
    auto estClasse = [this](const QString& n) {
        for (const EntreeCatalogue* e : globaux(n.toLower()))
            if (e->genre == Genre::Class)
                return e->nom;
        return QString();
    };
    // A class name itself, as in "TQuery.", is its own class.
    if (QString c = estClasse(nom); !c.isEmpty())
        return c;
    const QString n = QRegularExpression::escape(nom);
    // "var ibt : TQuery", "var a, ibt: TQuery", "ibt := TQuery.Create(...)": the text's
    // own declarations (in comments too: the sample program declares its query so).
    const QRegularExpression declaree(QStringLiteral(R"((?:^|[^\w.])%1\s*(?:,\s*\w+\s*)*:\s*(\w+))").arg(n),
                                      QRegularExpression::CaseInsensitiveOption);
    // The prefix [^\w.] keeps "myibt" or "x.ibt" from matching "ibt". Name patterns are tried
    // before creations, and within each the first match naming a known class wins; "ibt: Integer"
    // is passed over unless Integer is declared as a class.
    const QRegularExpression creee(QStringLiteral(R"((?:^|[^\w.])%1\s*:=\s*(\w+)\s*\.\s*create\b)").arg(n),
                                   QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression& r : {declaree, creee}) {
        auto it = r.globalMatch(texte);
        while (it.hasNext())
            if (QString c = estClasse(it.next().captured(1)); !c.isEmpty())
                return c;
    }
    // A host variable of a class type ("ScriptCode: TString").
    for (const EntreeCatalogue* e : globaux(nom.toLower())) {
        if (e->genre != Genre::Variable)
            continue;
        // "ScriptCode: TString" gives "TString" after the first colon; a declaration with no
        // colon, or one starting with it, is ignored.
        const int deuxPoints = e->declaration.indexOf(QLatin1Char(':'));
        if (deuxPoints > 0)
            if (QString c = estClasse(e->declaration.mid(deuxPoints + 1).trimmed()); !c.isEmpty())
                return c;
    }
    return {};
}

namespace {

bool caractereDeNom(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The name that ends just before position p (spaces skipped when asked).
QString nomAvant(const QString& texte, int p, int* debut = nullptr)
{
    // Steps back over letters, digits and underscores only; for "q.Op" at 4 it returns "Op" and
    // sets debut to 2.
    int fin = p;
    int d = fin;
    while (d > 0 && caractereDeNom(texte[d - 1]))
        --d;
    if (debut)
        *debut = d;
    return texte.mid(d, fin - d);
}

void trier(QStringList& l)
{
    std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Ties in case-insensitive order are broken by exact comparison, so "Now" sorts before
        // "now", and unique then keeps "Now".
        return c != 0 ? c < 0 : a < b;
    });
    l.erase(std::unique(l.begin(), l.end(),
                        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
            l.end());
}

}  // namespace

CatalogueScript::Propositions CatalogueScript::completer(const QString& texte, int position) const
{
    Propositions p;
    // Out-of-range positions are clamped, so -1 reads as the start and a large value as the end.
    position = std::clamp(position, 0, int(texte.size()));
    p.prefixe = nomAvant(texte, position, &p.debut);
    auto garder = [&](const QString& nom) {
        if (nom.startsWith(p.prefixe, Qt::CaseInsensitive))
            p.noms << nom;
    };
    int point = p.debut;
    while (point > 0 && texte[point - 1] == QLatin1Char(' '))
        --point;
    // Spaces between the name and the dot are skipped, so "q . Op" still completes members of q.
    if (point > 0 && texte[point - 1] == QLatin1Char('.')) {
        int fin = point - 1;
        while (fin > 0 && texte[fin - 1] == QLatin1Char(' '))
            --fin;
        const QString objet = nomAvant(texte, fin);
        p.membres = true;
        // For "(x)." there is no object name: member mode with no names.
        if (objet.isEmpty())
            return p;
        // An unknown class gives an empty name, and membres("") returns nothing, since its loop
        // needs a non-empty class.
        const QString classe = classeDe(texte, objet);
        for (const EntreeCatalogue* e : membres(classe))
            garder(e->nom);
    } else {
        for (const EntreeCatalogue& e : entrees_)
            if (!e.estMembre())
                garder(e.nom);
        // An empty prefix matches every name, so Ctrl+Space with nothing typed lists all globals
        // and keywords.
        for (const QString& k : script::Lexer::keywords())
            garder(k);
    }
    trier(p.noms);
    return p;
}

QStringList CatalogueScript::signatures(const QString& texte, int position) const
{
    position = std::clamp(position, 0, int(texte.size()));
    int p = position;
    // Only one "(" is stepped over: the tip applies right after "Format(" or "Format", not after
    // "Format( x".
    if (p > 0 && texte[p - 1] == QLatin1Char('('))
        --p;
    while (p > 0 && texte[p - 1] == QLatin1Char(' '))
        --p;
    int debut = p;
    const QString nom = nomAvant(texte, p, &debut);
    if (nom.isEmpty())
        return {};
    QStringList r;
    int point = debut;
    while (point > 0 && texte[point - 1] == QLatin1Char(' '))
        --point;
    if (point > 0 && texte[point - 1] == QLatin1Char('.')) {
        // The object is the name ending right at the dot, with no spaces skipped before it.
        const QString classe = classeDe(texte, nomAvant(texte, point - 1));
        for (const EntreeCatalogue* e : membres(classe))
            if (e->nom.compare(nom, Qt::CaseInsensitive) == 0)
                r << e->declaration;
    } else {
        // Only routines give tips; a variable or type of the same name is not offered.
        for (const EntreeCatalogue* e : globaux(nom.toLower()))
            if (e->genre == Genre::Function || e->genre == Genre::Procedure)
                r << e->declaration;
    }
    // An ancestor and a descendant may declare the same text; exact duplicates are dropped.
    r.removeDuplicates();
    return r;
}

}  // namespace varen
