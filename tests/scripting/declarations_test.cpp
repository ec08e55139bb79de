// The declarations an export host makes can all be written with the unit
// interface, and a typical stored expression compiles against them.
#include "script_runner.h"

#include "scripting/engine/call.h"

#include <gtest/gtest.h>

using namespace varen::script;
using namespace varen::script::testing;

namespace {

// Declares the variables, types, routines and classes that an export host provides. Every body is
// null except TQuery.eof, so calls to these members run with no host code behind them.
std::shared_ptr<Unit> exportLikeUnit()
{
    auto u = std::make_shared<Unit>(QStringLiteral("UEtiquette"));
    u->addVariable(QStringLiteral("NoBon: Integer"), VariableAccess::ReadOnly);
    u->addVariable(QStringLiteral("NoTuerie: Integer"), VariableAccess::ReadOnly);
    u->addVariable(QStringLiteral("NoPesee: String"), VariableAccess::ReadOnly);
    u->addVariable(QStringLiteral("ValeurInit: String"), VariableAccess::ReadOnly);
    u->addVariable(QStringLiteral("Resultat: String"), VariableAccess::ReadWriteText);
    // Bounds 0..256 give 257 elements, which is why a[256] in the test below is in range.
    u->addType(QStringLiteral("tableauOfInt = array[0..256] of Integer"));
    u->addType(QStringLiteral("tableauOfInt0 = array of Integer"));
    for (
        const char* f : {
            "function formatfloat(leFormat: String; laValeur: Float): String",
            "procedure showmessage(laChaine: String; bloquant: Boolean = false)",
            "function formatdatetime(format: String; valeur: Float): String",
            "procedure pause(Duration: Integer)",
            "procedure setEtatScript(valeurEtat: Boolean)",
            "function now: Float",
            "function connectBaseOracle(cheminBase: String): Boolean",
            "procedure commitBaseOracle",
            "function calc_Classement(classement: String; var Couleur, Conformation, T_Conformation, Gras, T_Gras: String): Boolean",
            "function stringReplace(source, old, new: String): String",
            "function getClefCode128(Code: String): String",
            "function cadre(source, aAjouter: String; nombre: Integer): String",
            "procedure raiseErreur(valeurErreur: String; codeErreur: String = )",
            "function MilliSecondsBetween(ANow, AThen: Float): Integer",
            "function CORRESPONDANCE(process, rubrique, valeurVaren: String): String",
            "function getDefaut(chaine, chaineparDefaut: String; cote: Boolean): String",
            "function cvF(chaineFloat: String; sepFinal: String = '.'): String",
            "function getValeurFichierIni(fichier, section, champ, valeurDef: String): String",
        })
        u->addFunction(QString::fromUtf8(f), nullptr);
    u->addClass(QStringLiteral("Entier"))
        .constructor(QStringLiteral("constructor Create(valeur: Integer = 0)"), nullptr)
        .method(QStringLiteral("function get: Integer"), nullptr)
        .method(QStringLiteral("procedure set(valeur: Integer)"), nullptr)
        .destructor(QStringLiteral("destructor free"));
    u->addClass(QStringLiteral("TField"))
        .method(QStringLiteral("function AsString: String"), nullptr)
        .method(QStringLiteral("function AsInteger: Integer"), nullptr);
    u->addClass(QStringLiteral("TFields"))
        .constructor(QStringLiteral("constructor Create"), nullptr)
        .method(QStringLiteral("function GetField(FieldName: String): TField"), nullptr)
        .destructor(QStringLiteral("destructor Destroy"));
    u->addClass(QStringLiteral("TibTransaction"))
        .constructor(QStringLiteral("constructor Create(listeParametres: String)"), nullptr)
        .method(QStringLiteral("procedure commit"), nullptr)
        .method(QStringLiteral("function intransaction: Boolean"), nullptr)
        .destructor(QStringLiteral("destructor destroy"));
    u->addClass(QStringLiteral("TQuery"))
        .constructor(QStringLiteral("constructor Create(Query: String; laTransaction: TibTransaction = Null)"), nullptr)
        .field(QStringLiteral("FFields: TFields"))
        .destructor(QStringLiteral("destructor Destroy"))
        .method(QStringLiteral("procedure First"), nullptr)
        .method(QStringLiteral("procedure Next(x: Integer)"), nullptr)
        .method(QStringLiteral("function eof: Boolean"), [](Call&) { return Value(true); })
        .method(QStringLiteral("function FieldByName(FieldName: String): TField"), nullptr)
        .method(QStringLiteral("procedure setSql(sql: String)"), nullptr)
        .method(QStringLiteral("function getSql: String"), nullptr)
        .method(QStringLiteral("function getStringByName(FieldName: String): String"), nullptr)
        .method(QStringLiteral("function getIntegerByName(fieldName: String): Integer"), nullptr)
        .method(QStringLiteral("function getDateTimeByName(fieldname: String): Float"), nullptr)
        .method(QStringLiteral("function execSql: Integer"), nullptr)
        .method(QStringLiteral("procedure setParam(nomParam: String; valeurParam: Variant)"), nullptr)
        .method(QStringLiteral("procedure Close"), nullptr)
        .destructor(QStringLiteral("destructor free"))
        .property(QStringLiteral("property sql: String"));
    u->addClass(QStringLiteral("TString"))
        .constructor(QStringLiteral("constructor Create"), nullptr)
        .method(QStringLiteral("procedure Add(s: String)"), nullptr);
    // Declared after TString, the class its type names.
    u->addVariable(QStringLiteral("ScriptCode: TString"));
    return u;
}

const char* kSample = R"(var q : TQuery;
    d : Float;
    s : String;
begin
  q := TQuery.Create('select NO_BON, NOM, DATE_ABATTAGE from PESEE');
  q.setSql(q.getSql + ' where NO_BON = :bon and NO_TUERIE = :tuerie and NO_PESEE = :pesee');
  q.setParam('bon', NoBon);
  q.setParam('tuerie', NoTuerie);
  q.setParam('pesee', NoPesee);
  q.First;
  while not q.eof do
  begin
    s := q.getStringByName('NOM') + ' ' + inttostr(q.getIntegerByName('NO_BON'));
    d := q.getDateTimeByName('DATE_ABATTAGE');
    Resultat := s + ' ' + datetimetostr(d);
    q.Next(1);
  end;
  q.Destroy;
end.)";

}  // namespace

TEST(Declarations, TypicalHostUnitAndExpressionCompile)
{
    Engine engine;
    engine.addUnit(exportLikeUnit());
    const CompileResult c = engine.compile(QString::fromUtf8(kSample));
    for (const Message& m : c.messages)
        ADD_FAILURE() << m.fullText().toStdString();
    ASSERT_TRUE(c.ok());
    Execution run(c.program);
    const RunResult r = run.run();  // no rows: eof at once
    EXPECT_TRUE(r.ok) << r.fullText().toStdString();
}

TEST(Declarations, DeclaredOnlyMembersAndDefaults)
{
    auto u = exportLikeUnit();
    // get has no body and returns 0, whatever set stored.
    EXPECT_EQ(summary(QStringLiteral("var e := Entier.Create; e.set(4); Print(e.get); e.free;"), u), "0");
    // Routines with no body run without printing or raising: the empty summary shows that
    // raiseErreur did not stop the run and cvF printed an empty string.
    EXPECT_EQ(summary(QStringLiteral("raiseErreur('stock'); Print(cvF('1,5'));"), u), "");
    // "sql" starts at column 38: 29 characters of declaration and a space, then "Print(q.". The
    // property was declared with no reader, so it cannot be read.
    EXPECT_EQ(summary(QStringLiteral("var q := TQuery.Create('x'); Print(q.sql);"), u),
              "compile: Syntax Error: Property \"sql\" cannot be read [line: 1, column: 38]");
    // calc_Classement has no body and gives False, so a[256] is never printed and the summary
    // stays empty.
    EXPECT_EQ(
        summary(
            QStringLiteral(
                "var a: tableauOfInt; var c, f, t, g, h: String; if calc_Classement('2U+3-', c, f, t, g, h) then Print(a[256]);"),
            u),
        "");
}
