// The value classes, the general-purpose classes and the array types of UEtiquette.
#include "host_support.h"

using namespace varen;
using namespace varen::test;

namespace {

// An empty subclass of ScriptTest, so these tests run with its setup under their own suite name.
class LibraryClasses : public ScriptTest {};

TEST_F(LibraryClasses, WorkingObjectsAndTypes)
{
    // Each case pairs a script with the text expected in Resultat. Reel prints with a comma
    // decimal separator, so 1.25 doubled reads "2,5". In the Tlist case, adding nil still counts,
    // so Count is 2, the first item reads 3, and GetCount after Clear is 0, giving "230". In the
    // TStringList case, indexOff finds 'deux' for 'DEUX' (1) and gives -1 for 'trois', producing
    // "11-1Un20".
    const struct {
        const char* programme;
        const char* valeur;
    } cas[] = {
        {"var e := Entier.Create(5); e.set(e.get + 1); Resultat := e.get; e.free;", "6"},
        {"var e := Entier.Create; Resultat := e.get;", "0"},
        // The backing integer has 32 bits.
        {"var e := Entier.Create(2147483647); e.set(e.get + 1); Resultat := e.get;", "-2147483648"},
        {"var r := Reel.Create(1.25); r.set(r.get * 2); Resultat := r.get; r.free;", "2,5"},
        {"var l := Tlist.Create; l.Add(Entier.Create(3)); l.Add(nil); Resultat := IntToStr(l.Count) + IntToStr(Entier(l.Get(0)).get);"
         " l.Clear; Resultat := Resultat + IntToStr(l.GetCount); l.Destroy;",
         "230"},
        {"var s := TString.Create; s.Add('a'); s.Add('b'); Resultat := s.GetString(1) + s.GetString(0); s.Destroy;",
         "ba"},
        {"var s := TStringList.create('p'); s.add('Un'); Resultat := IntToStr(s.add('deux')) + IntToStr(s.indexOff('DEUX'))"
         " + IntToStr(s.indexOff('trois')) + s.GetString(0) + IntToStr(s.getCount); s.clear; Resultat := Resultat + IntToStr(s.getCount);",
         "11-1Un20"},
        {"var w := TWindow.Create; w.SetPosition(1, 2); w.SetSize(3, 4); w.SetParams(1, 2, 3, 4, 'c');"
         " Resultat := w.UseVarParamTest;",
         "False"},
        {"var t: tableauOfInt; t[256] := 7; Resultat := IntToStr(Length(t)) + '/' + IntToStr(Low(t)) + '/' + IntToStr(t[256]);",
         "257/0/7"},
        {"var t: tableauOfInt0; SetLength(t, 3); t[2] := 4; Resultat := IntToStr(Length(t)) + IntToStr(t[2]);", "34"},
    };
    // The program text is streamed after each expectation so that a failing case names itself.
    for (const auto& c : cas) {
        const Evaluation e = evaluer(QString::fromUtf8(c.programme));
        EXPECT_EQ(e.erreur, "") << c.programme;
        EXPECT_EQ(e.valeur, c.valeur) << c.programme;
    }
}

TEST_F(LibraryClasses, ObjectsWithNothingBehindThemFailInOrder)
{
    // Each program uses an object with nothing usable behind it: an empty list, a negative index,
    // a field without a dataset, a freed holder, or a query whose SQL is reassigned.
    for (const char* programme : {
             "var l := Tlist.Create; l.Get(0);",
             "var s := TString.Create; s.GetString(-1);",
             "var f := TField.Create; Resultat := f.AsString;",
             "var e := Entier.Create(1); e.free; e.get;",
             "var q := TQuery.Create('select 1 from rdb$database'); q.sql := 'x';",
         }) {
        // The run starts from "init". A failed run must leave that value as the result and report
        // a non-empty error.
        const Evaluation e = evaluer(QString::fromUtf8(programme), QStringLiteral("init"));
        EXPECT_EQ(e.valeur, "init") << programme;
        EXPECT_FALSE(e.erreur.empty()) << programme;
    }
}

}  // namespace
