// The value classes Entier and Reel, and the general-purpose classes that stored
// expressions may name: Tlist, TString, TStringList, TWindow. The lists work; a
// TWindow has no window behind it, so its members do nothing.
#include "platform/errors.h"
#include "scripting/engine/call.h"
#include "scripting/host/UEtiquette.h"

#include <QStringList>
#include <vector>

namespace varen::script {

namespace {

// The backing of Entier. Its value has 32 bits, so Create and set narrow the script integer to
// qint32.
struct ValeurEntier : HostObject {
    explicit ValeurEntier(qint32 v) : valeur(v) {}
    qint32 valeur;
};

// The backing of Reel: one double, set by Create and set.
struct ValeurReel : HostObject {
    explicit ValeurReel(double v) : valeur(v) {}
    double valeur;
};

struct ListeObjets : HostObject {
    // Add stores whatever c.object(0) returns, so an entry may be null when the script passes nil.
    std::vector<ScriptObject*> objets;  // owned by the run, which outlives this list
};

struct ListeTextes : HostObject {
    // Backs TString, TStringList and ScriptCode alike.
    QStringList textes;
};

Value rien()
{
    return Value();
}

// The object behind self; a constructor that built nothing leaves none.
template <class T>
T& derriere(Call& c)
{
    if (T* o = c.self<T>())
        return *o;
    throw Exception(QStringLiteral("Object has nothing behind it"));
}

[[noreturn]] void horsLimites(qint64 index)
{
    // The message carries the rejected index, for example "List index out of bounds (5)".
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

template <class List>
qsizetype indexValide(const List& l, qint64 index)
{
    // The bounds are checked in 64 bits before narrowing, so only 0 to size − 1 pass. An index of
    // 2^32 on a list of three fails instead of wrapping to 0.
    if (index < 0 || index >= qint64(l.size()))
        horsLimites(index);
    return qsizetype(index);
}

}  // namespace

std::unique_ptr<HostObject> nouveauTString()
{
    // TString and TStringList share this backing, so both kinds of object hold a plain list of
    // texts.
    return std::make_unique<ListeTextes>();
}

void declarerClassesGenerales(Unit& u)
{
    u.addClass(QStringLiteral("Entier"))
        .constructor(QStringLiteral("constructor Create(valeur: Integer = 0)"),
                     [](Call& c) { return std::make_unique<ValeurEntier>(qint32(c.integer(0))); })
        .method(QStringLiteral("function get: Integer"),
                [](Call& c) { return Value(qint64(derriere<ValeurEntier>(c).valeur)); })
        .destructor(QStringLiteral("destructor free"))
        .method(QStringLiteral("procedure set(valeur: Integer)"), [](Call& c) {
            // The backing integer has 32 bits, as it always had.
            derriere<ValeurEntier>(c).valeur = qint32(c.integer(0));
            return rien();
        });

    u.addClass(QStringLiteral("Reel"))
        .constructor(QStringLiteral("constructor Create(valeur: Float = 0)"),
                     [](Call& c) { return std::make_unique<ValeurReel>(c.number(0)); })
        .method(QStringLiteral("function get: Float"), [](Call& c) { return Value(derriere<ValeurReel>(c).valeur); })
        .method(QStringLiteral("procedure set(valeur: Float)"),
                [](Call& c) {
                    derriere<ValeurReel>(c).valeur = c.number(0);
                    return rien();
                })
        .destructor(QStringLiteral("destructor free"));

    u.addClass(QStringLiteral("Tlist"))
        .constructor(QStringLiteral("constructor Create"), [](Call&) { return std::make_unique<ListeObjets>(); })
        .destructor(QStringLiteral("destructor Destroy"))
        .method(QStringLiteral("function Add(obj: TObject): Integer"),
                [](Call& c) {
                    auto& l = derriere<ListeObjets>(c);
                    l.objets.push_back(c.object(0));
                    // Returns the index of the new item: 0 for the first Add, 1 for the second.
                    return Value(qint64(l.objets.size() - 1));
                })
        .method(QStringLiteral("function Get(Index: Integer): TObject"),
                [](Call& c) {
                    auto& l = derriere<ListeObjets>(c);
                    ScriptObject* o = l.objets[size_t(indexValide(l.objets, c.integer(0)))];
                    return Value::object(o);
                })
        .method(QStringLiteral("procedure Clear"),
                [](Call& c) {
                    // Drops the pointers only; the objects themselves stay with the run.
                    derriere<ListeObjets>(c).objets.clear();
                    return rien();
                })
        .method(QStringLiteral("function GetCount: Integer"),
                [](Call& c) { return Value(qint64(derriere<ListeObjets>(c).objets.size())); })
        .property(QStringLiteral("property Count: Integer read GetCount"));

    u.addClass(QStringLiteral("TString"))
        .constructor(QStringLiteral("constructor Create"), [](Call&) { return nouveauTString(); })
        .method(QStringLiteral("procedure Add(s: String)"),
                [](Call& c) {
                    derriere<ListeTextes>(c).textes << c.string(0);
                    return rien();
                })
        .method(QStringLiteral("function GetString(x: Integer): String"),
                [](Call& c) {
                    auto& l = derriere<ListeTextes>(c).textes;
                    // The index is checked first, so an index out of range raises a script
                    // exception rather than reading past the list.
                    return Value(l[indexValide(l, c.integer(0))]);
                })
        .destructor(QStringLiteral("destructor Destroy"));

    u.addClass(QStringLiteral("TStringList"))
        .constructor(QStringLiteral("constructor create(nomListeParam: String)"),
                     [](Call&) { return nouveauTString(); })
        .method(QStringLiteral("function add(laChaine: String): Integer"),
                [](Call& c) {
                    auto& l = derriere<ListeTextes>(c).textes;
                    l << c.string(0);
                    // Returns the index of the added text, counted from 0.
                    return Value(qint64(l.size() - 1));
                })
        // Declared as a plain procedure: it empties the list, the run frees the object.
        .method(QStringLiteral("procedure Destroy"),
                [](Call& c) {
                    derriere<ListeTextes>(c).textes.clear();
                    return rien();
                })
        .method(QStringLiteral("function GetString(index: Integer): String"),
                [](Call& c) {
                    auto& l = derriere<ListeTextes>(c).textes;
                    return Value(l[indexValide(l, c.integer(0))]);
                })
        .method(QStringLiteral("procedure clear"),
                [](Call& c) {
                    derriere<ListeTextes>(c).textes.clear();
                    return rien();
                })
        .method(QStringLiteral("function getCount: Integer"),
                [](Call& c) { return Value(qint64(derriere<ListeTextes>(c).textes.size())); })
        .method(QStringLiteral("function indexOff(laChaineATrouver: String): Integer"), [](Call& c) {
            const QStringList& l = derriere<ListeTextes>(c).textes;
            const QString cherche = c.string(0);
            // Returns the first case-insensitive match, or −1 when there is none. For example,
            // ["Abc", "x"] searched for "ABC" gives 0.
            for (qsizetype i = 0; i < l.size(); ++i)
                if (l[i].compare(cherche, Qt::CaseInsensitive) == 0)
                    return Value(qint64(i));
            return Value(qint64(-1));
        });

    // The engine's TObject has no constructor; scripts create a TWindow the usual way.
    u.addClass(QStringLiteral("TWindow"))
        .constructor(QStringLiteral("constructor Create"), [](Call&) { return std::unique_ptr<HostObject>(); })
        .method(QStringLiteral("procedure SetPosition(Left, Top: Integer)"), nullptr)
        .method(QStringLiteral("procedure SetSize(Height, Width: Integer)"), nullptr)
        .method(QStringLiteral("procedure SetParams(Left, Top, Width, Height: Integer; Caption: String)"), nullptr)
        .method(QStringLiteral("function UseVarParamTest: Boolean"), nullptr);
}

}  // namespace varen::script
