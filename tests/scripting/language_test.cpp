// The language, as small programs and what they print.
#include "script_runner.h"

#include "platform/regional/format_settings.h"

#include <gtest/gtest.h>

using namespace varen::script;
using namespace varen::script::testing;

namespace {

// One table row: name labels a failure, program is the script source, and expected is the exact
// summary text, which is the printed lines joined by "\n" or a single "compile:" or "runtime:"
// message with its line and column.
struct Case {
    const char* name;
    const char* program;
    const char* expected;
};

// Runs each row in [begin, end) against the built-in units only. EXPECT_EQ goes on after a
// mismatch, so one failing row still lets the rest of the table run, and the streamed name and
// program show which row failed.
void runTable(const Case* begin, const Case* end)
{
    // Held for the whole loop, so floats print with a decimal comma (7 / 2 as "3,5") and Variant
    // text such as '2,5' reads as a number.
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(summary(QString::fromUtf8(c->program)), c->expected) << c->name << "\n" << c->program;
}

// 1 + 2 * 3 - 4 div 3 + 7 mod 4 is 1 + 6 - 1 + 3 = 9, with div and mod as strong as *. not 0 is -1
// because not on an integer flips every bit, and $FF + $10 is 255 + 16 = 271. The short-circuit
// row needs and to skip s[1] on an empty s, and const N = 20 stays Integer, so N div 3 is 6.
const Case kExpressions[] = {
    {"integer arithmetic", "Print(1 + 2 * 3 - 4 div 3 + 7 mod 4);", "9"},
    {"precedence of not and comparison", "Print(not (1 > 2) and (3 >= 3));", "True"},
    {"unary minus binds tighter", "Print(-2 * 3 + 10);", "4"},
    {"float division", "Print(7 / 2);", "3,5"},
    {"integer widens to float", "var f: Float; f := 3; Print(f + 0.25);", "3,25"},
    {"hex literal", "Print($FF + $10);", "271"},
    {"float literals", "Print(1.5e3); Print(2.5E-1);", "1500\n0,25"},
    {"64-bit integers", "Print(9223372036854775807); Print(1 shl 40);", "9223372036854775807\n1099511627776"},
    {"bitwise and or xor not", "Print(12 and 10); Print(12 or 3); Print(12 xor 10); Print(not 0);", "8\n15\n6\n-1"},
    {"shifts", "Print(1 shl 4); Print(256 shr 4);", "16\n16"},
    {"boolean operators", "Print(True xor False); Print(False or True); Print(True and False);", "True\nTrue\nFalse"},
    {"short circuit and", "var s: String; if (Length(s) > 0) and (s[1] = 'x') then Print('x') else Print('empty');",
     "empty"},
    {"string concatenation and quotes", "Print('it''s' + ' ' + 'ok');", "it's ok"},
    {"character codes", "Print(Length('a'#13#10'b')); Print(#65#66);", "4\nAB"},
    {"double quoted strings", "Print(\"dq\");", "dq"},
    {"string comparison", "Print('abc' < 'abd'); Print('b' > 'abc'); Print('x' = 'x');", "True\nTrue\nTrue"},
    {"string indexing", "var s := 'hello'; Print(s[1] + s[5]);", "ho"},
    {"string char assignment", "var s := 'hello'; s[1] := 'J'; Print(s);", "Jello"},
    {"in with characters", "var c := '5'; Print(c in ['0'..'9']); Print('x' in ['a', 'b']);", "True\nFalse"},
    {"in with integers", "Print(5 in [1, 3..6]); Print(7 in [1, 3..6]);", "True\nFalse"},
    {"mixed comparisons", "Print(2 = 2.0); Print(1 < 1.5);", "True\nTrue"},
    {"constant folding keeps types", "const N = 10 * 2; Print(N div 3);", "6"},
    {"comments", "// line\n{ brace } (* paren *) Print(1); { multi\nline }", "1"},
    {"case-insensitive keywords and names", "VAR Xy: INTEGER; BEGIN xY := 4; PRINT(XY); END.", "4"},
    {"compound assignment", "var i := 5; i += 3; i -= 1; i *= 2; Print(i);", "14"},
    {"float compound division", "var f := 9.0; f /= 2; Print(f);", "4,5"},
};

// The for-bounds row loops three times even though n becomes 10 inside the loop. repeat adds 2
// until i >= 5, ending at 6, and break with continue prints 1, 3, 4. Static arrays and records are
// copied on assignment while dynamic arrays are shared. SetLength keeps a[1] = 4 and zeroes the
// new a[4], giving 4, and Inc and Dec take 1 to 2, then 12, then 11.
const Case kStatements[] = {
    {"if else", "var x := 3; if x > 2 then Print('big') else Print('small');", "big"},
    {"nested if dangling else", "if True then if False then Print(1) else Print(2);", "2"},
    {"case with ranges and else",
     "var i: Integer; for i := 1 to 5 do case i of 1: Print('one'); 2, 3: Print('few'); 4..10: Print('many') end;",
     "one\nfew\nfew\nmany\nmany"},
    {"case else", "case 42 of 1: Print(1) else Print('other') end;", "other"},
    {"case on strings", "var s := 'b'; case s of 'a': Print('A'); 'b': Print('B'); end;", "B"},
    {"while", "var i := 0; while i < 3 do begin Print(i); i := i + 1; end;", "0\n1\n2"},
    {"repeat until", "var i := 0; repeat i := i + 2 until i >= 5; Print(i);", "6"},
    {"for downto", "var i: Integer; for i := 3 downto 1 do Print(i);", "3\n2\n1"},
    {"for with inline variable", "for var i := 1 to 2 do Print(i);", "1\n2"},
    {"for bounds evaluated once", "var n := 3; var i: Integer; for i := 1 to n do n := 10; Print(n);", "10"},
    {"empty for range", "var i: Integer; for i := 5 to 1 do Print(i); Print('done');", "done"},
    {"break and continue",
     "var i: Integer; for i := 1 to 10 do begin if i = 2 then continue; if i = 5 then break; Print(i); end;",
     "1\n3\n4"},
    {"begin end dot ends the program", "var x: Integer;\nbegin\n  x := 7;\n  Print(x);\nend.\nthis is ignored", "7"},
    {"end semicolon", "begin Print('a'); end;", "a"},
    {"inline var with type", "var x : Integer := 5; Print(x * 2);", "10"},
    {"var section then statements",
     "var a, b: Integer; s: String;\na := 1; b := 2; s := 'r'; Print(s + IntToStr(a + b));", "r3"},
    {"exit at top level", "Print(1); exit; Print(2);", "1"},
    {"static array", "var a: array[0..2] of Integer; a[0] := 1; a[2] := 3; Print(a[0] + a[1] + a[2]); Print(High(a));",
     "4\n2"},
    {"static arrays are copied",
     "type T = array[1..2] of Integer; var a, b: T; a[1] := 1; b := a; b[1] := 9; Print(a[1]);", "1"},
    {"dynamic array",
     "var a: array of String; SetLength(a, 2); a[0] := 'x'; a[1] := 'y'; Print(Length(a)); Print(a[0] + a[High(a)]);",
     "2\nxy"},
    {"dynamic arrays are shared", "var a, b: array of Integer; SetLength(a, 1); b := a; b[0] := 5; Print(a[0]);", "5"},
    {"setlength keeps content",
     "var a: array of Integer; SetLength(a, 2); a[1] := 4; SetLength(a, 5); Print(a[1] + a[4]); Print(Low(a));",
     "4\n0"},
    {"two-dimensional array",
     "var m: array[0..1, 0..2] of Integer; m[1, 2] := 6; m[0][1] := 1; Print(m[1][2] + m[0, 1]);", "7"},
    {"records",
     "type TP = record x, y: Integer; name: String; end; var p: TP; p.x := 2; p.name := 'p'; Print(p.name + IntToStr(p.x + p.y));",
     "p2"},
    {"records are copied", "type TP = record x: Integer; end; var p, q: TP; p.x := 1; q := p; q.x := 2; Print(p.x);",
     "1"},
    {"variants", "var v: Variant; v := 3; Print(v + 4); v := 'a'; Print(v + 'b'); v := 1.5; Print(v * 2);", "7\nab\n3"},
    {"variant to typed", "var v: Variant := '12'; var i: Integer; i := v; Print(i + 1);", "13"},
    {"string setlength", "var s := 'ab'; SetLength(s, 1); Print(s);", "a"},
    {"inc and dec", "var i := 1; Inc(i); Inc(i, 10); Dec(i); Print(i);", "11"},
};

// C + C is 1 + 1 = 2 because n starts at zero in each call, and g goes 1, 10, 100. Pad('a') fills
// with the defaults 3 and '*' to give "**a". IsOdd(7) alternates with the forward-declared IsEven
// down to IsEven(0), which gives True.
const Case kRoutines[] = {
    {"function with result", "function Sq(x: Integer): Integer; begin Result := x * x; end; Print(Sq(7));", "49"},
    {"function name as result", "function Two: Integer; begin Two := 2; end; Print(Two + Two());", "4"},
    {"procedure with var parameter",
     "procedure Bump(var x: Integer); begin x := x + 1; end; var n := 1; Bump(n); Bump(n); Print(n);", "3"},
    {"var parameter on array element",
     "procedure Put(var s: String); begin s := 'set'; end; var a: array of String; SetLength(a, 1); Put(a[0]); Print(a[0]);",
     "set"},
    {"const parameter", "function Twice(const s: String): String; begin Result := s + s; end; Print(Twice('ab'));",
     "abab"},
    {"default parameters",
     "function Pad(s: String; n: Integer = 3; c: String = '*'): String; begin Result := s; while Length(Result) < n do Result := c + Result; end;"
     " Print(Pad('a')); Print(Pad('a', 2)); Print(Pad('a', 4, '0'));",
     "**a\n*a\n000a"},
    {"recursion",
     "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end; Print(Fib(20));",
     "6765"},
    {"exit with value",
     "function F(x: Integer): String; begin if x > 0 then Exit('pos'); Result := 'neg'; end; Print(F(1) + F(-1));",
     "posneg"},
    {"exit in procedure", "procedure P; begin Print('a'); Exit; Print('b'); end; P;", "a"},
    {"call without parentheses", "procedure Hello; begin Print('hi'); end; Hello; Hello();", "hi\nhi"},
    {"locals are fresh per call",
     "function C: Integer; var n: Integer; begin n := n + 1; Result := n; end; Print(C + C);", "2"},
    {"globals from routines", "var g := 1; procedure Add; begin g := g * 10; end; Add; Add; Print(g);", "100"},
    {"forward declaration",
     "function IsEven(n: Integer): Boolean; forward; function IsOdd(n: Integer): Boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1); end;"
     " function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1); end; Print(IsOdd(7));",
     "True"},
    {"declarations between statements", "Print(1); function F: Integer; begin Result := 2; end; Print(F);", "1\n2"},
};

// Handlers are tried in order and the first matching class wins, so EConvertError passes the
// EDivByZero handler and prints "any c". finally runs on normal exit, on Exit and before an outer
// except, and a bare raise rethrows the caught exception. Column 13 in the uncaught row is the
// raise keyword, after the 12 characters of "Print('a'); ".
const Case kExceptions[] = {
    {"raise and catch", "try raise Exception.Create('boom'); except on E: Exception do Print(E.Message); end;", "boom"},
    {"catch all", "try raise Exception.Create('x'); except Print('caught'); end;", "caught"},
    {"runtime error is catchable",
     "var z := 0; try Print(1 div z); except on E: EDivByZero do Print(E.ClassName + ': ' + E.Message); end;",
     "EDivByZero: Division by zero"},
    {"conversion error class", "try StrToInt('abc'); except on E: EConvertError do Print(E.Message); end;",
     "'abc' is not a valid integer value"},
    {"handler order",
     "try raise EConvertError.Create('c'); except on E: EDivByZero do Print('div'); on E: Exception do Print('any ' + E.Message); end;",
     "any c"},
    {"finally runs", "try Print('body'); finally Print('finally'); end;", "body\nfinally"},
    {"finally on exception",
     "try try raise Exception.Create('e'); finally Print('cleanup'); end; except Print('outer'); end;",
     "cleanup\nouter"},
    {"re-raise",
     "try try raise Exception.Create('inner'); except Print('log'); raise; end; except on E: Exception do Print(E.Message); end;",
     "log\ninner"},
    {"finally with exit", "procedure P; begin try Exit; finally Print('f'); end; end; P;", "f"},
    {"except else",
     "try raise Exception.Create('q'); except on E: EConvertError do Print('no'); else Print('else'); end;", "else"},
    {"uncaught raise stops the run", "Print('a'); raise Exception.Create('stop'); Print('b');",
     "runtime: Runtime Error: Exception: stop [line: 1, column: 13]"},
};

// A Variant holding text meets a number: the text is read as a number, for
// arithmetic and comparison alike; text with text stays text.
const Case kVariantTextAndNumbers[] = {
    {"text + integer", "var v: Variant; v := '3'; v := v + 2; Print(v);", "5"},
    {"integer + text", "var v: Variant; v := 2; v := v + '3'; Print(v);", "5"},
    {"text - integer", "var v: Variant := '7'; Print(v - 2);", "5"},
    {"integer - text", "var v: Variant := '4'; Print(10 - v);", "6"},
    {"text * integer", "var v: Variant := '7'; Print(v * 2);", "14"},
    {"text / integer", "var v: Variant := '7'; Print(v / 2);", "3,5"},
    {"text div integer", "var v: Variant := '7'; Print(v div 2);", "3"},
    {"integer mod text", "var v: Variant := '4'; Print(11 mod v);", "3"},
    {"decimal text + integer", "var v: Variant := '2,5'; Print(v + 1);", "3,5"},
    {"text + float", "var v: Variant := '3'; Print(v + 0.25);", "3,25"},
    {"text times a typed integer", "var i := 2; var v: Variant := '3'; Print(v * i);", "6"},
    {"text > integer", "var v: Variant; v := '10'; Print(v > 9);", "True"},
    {"text < integer", "var v: Variant := '10'; Print(v < 9);", "False"},
    {"text = integer", "var v: Variant := '9'; Print(v = 9);", "True"},
    {"text <> integer", "var v: Variant := '9'; Print(v <> 9);", "False"},
    {"text >= integer", "var v: Variant := '10'; Print(v >= 10);", "True"},
    {"text <= float", "var v: Variant := '10'; Print(v <= 9.5);", "False"},
    {"integer < text", "var v: Variant := '10'; Print(9 < v);", "True"},
    {"float = decimal text", "var v: Variant := 2.5; Print(v = '2,5');", "True"},
    {"compound assignment", "var v: Variant := '3'; v += 4; Print(v);", "7"},
    // Text with text is unchanged: concatenation and text order.
    {"text + text", "var v: Variant := '3'; Print(v + '2');", "32"},
    {"text < text", "var v: Variant := '10'; Print(v < '9');", "True"},
    {"text + text variants", "var v, w: Variant; v := '1'; w := '2'; Print(v + w);", "12"},
    // Text that does not read as a number is the conversion error.
    {"unreadable text in arithmetic", "var v: Variant := 'abc';\nPrint(v + 1);",
     "runtime: Runtime Error: EConvertError: 'abc' is not a valid floating point value [line: 2, column: 9]"},
    {"unreadable text in a comparison", "var v: Variant := 'abc';\nPrint(1 = v);",
     "runtime: Runtime Error: EConvertError: 'abc' is not a valid floating point value [line: 2, column: 9]"},
    // An untyped variable takes its initial value's type: no variant rules.
    {"untyped variable stays text", "var v := '3'; Print(v + 2);",
     "compile: Syntax Error: Incompatible operand types for \"+\": \"String\" and \"Integer\" [line: 1, column: 23]"},
};

// Routines declared inside a routine see its parameters and locals, at any depth,
// in the activation that called them.
const Case kNestedRoutines[] = {
    {"nested procedure sees locals and parameters",
     "function Outer(n: Integer): Integer;\nvar acc: Integer;\n  procedure Add(k: Integer);\n  begin\n    acc := acc + k * n;\n  end;\n"
     "begin\n  acc := 0; Add(1); Add(2); Result := acc;\nend;\nPrint(Outer(10));",
     "30"},
    {"nested function reads a var parameter",
     "procedure Fill(var s: String; n: Integer);\n  function Rep(k: Integer): String;\n  begin\n"
     "    if k = 0 then Result := '' else Result := s + Rep(k - 1);\n  end;\nbegin\n  s := Rep(n);\nend;\n"
     "var t := 'ab'; Fill(t, 3); Print(t);",
     "ababab"},
    {"three levels",
     "function A(x: Integer): Integer;\n  function B(y: Integer): Integer;\n    function C: Integer; begin Result := x * 100 + y; end;\n"
     "  begin Result := C + 1; end;\nbegin Result := B(x + 1); end;\nPrint(A(2));",
     "204"},
    {"siblings call each other",
     "procedure P;\nvar t: String;\n  procedure Q; begin t := t + 'q'; end;\n  procedure R; begin Q; t := t + 'r'; Q; end;\n"
     "begin R; Print(t); end;\nP;",
     "qrq"},
    {"each activation has its own locals",
     "function Depth(n: Integer): String;\n  function Mark: String; begin Result := IntToStr(n); end;\n"
     "begin if n = 0 then Result := Mark else Result := Mark + Depth(n - 1); end;\nPrint(Depth(3));",
     "3210"},
    {"nested procedure sets the outer result",
     "function F: Integer;\n  procedure SetIt; begin Result := 7; end;\nbegin SetIt; end;\nPrint(F);", "7"},
    {"outer result passed by reference",
     "procedure Bump(var x: Integer); begin x := x + 1; end;\n"
     "function F: Integer;\n  procedure Two; begin Bump(Result); Bump(Result); end;\nbegin Two; end;\nPrint(F);",
     "2"},
    {"outer variables of every type",
     "procedure P(const tag: String);\nvar i: Integer; f: Float; b: Boolean; s: String; a: array of Integer; v: Variant;\n"
     "  procedure Q;\n  begin\n    Inc(i, 5); f := f + 0.5; b := not b; s := s + tag; SetLength(a, 2); a[1] := i; v := '3';\n"
     "    for i := i to i + 2 do s := s + '.';\n  end;\n"
     "begin\n  Q; Print(i); Print(f); Print(b); Print(s); Print(a[1]); Print(v + 1);\nend;\nP('x');",
     "7\n0,5\nTrue\nx...\n5\n4"},
    {"local shadows the outer name",
     "procedure P;\nvar x: Integer;\n  procedure Q; var x: Integer; begin x := 2; end;\nbegin x := 1; Q; Print(x); end;\nP;",
     "1"},
    {"exceptions cross nested calls",
     "procedure P;\nvar log: String;\n  procedure Fail; begin log := log + 'f'; raise Exception.Create('x'); end;\n"
     "begin try Fail; except on E: Exception do log := log + E.Message; end; Print(log); end;\nP;",
     "fx"},
    {"nested forward declaration",
     "function Even(n: Integer): Boolean;\n  function Odd2(k: Integer): Boolean; forward;\n"
     "  function Ev(k: Integer): Boolean; begin if k = 0 then Result := True else Result := Odd2(k - 1); end;\n"
     "  function Odd2(k: Integer): Boolean; begin if k = 0 then Result := False else Result := Ev(k - 1); end;\n"
     "begin Result := Ev(n); end;\nPrint(Even(6)); Print(Even(7));",
     "True\nFalse"},
    {"nested names are local", "procedure P;\n  procedure Q; begin end;\nbegin Q; end;\nQ;",
     "compile: Syntax Error: Unknown name \"Q\" [line: 4, column: 1]"},
};

// High and Low of ordinal types and arrays, and MaxInt.
const Case kBounds[] = {
    {"Integer", "Print(High(Integer)); Print(Low(Integer)); Print(High(Int64));",
     "9223372036854775807\n-9223372036854775808\n9223372036854775807"},
    {"sized integers",
     "Print(High(Byte)); Print(Low(Byte)); Print(High(Word)); Print(Low(SmallInt)); Print(High(ShortInt));"
     " Print(High(Cardinal)); Print(High(LongInt)); Print(Low(LongInt));",
     "255\n0\n65535\n-32768\n127\n4294967295\n2147483647\n-2147483648"},
    {"Boolean", "Print(High(Boolean)); Print(Low(Boolean)); Print(Ord(High(Boolean)));", "True\nFalse\n1"},
    {"Char", "Print(Ord(High(Char))); Print(Ord(Low(Char))); Print(Ord(High(AnsiChar)));", "65535\n0\n255"},
    {"static array type", "type T = array[2..5] of Integer; Print(Low(T)); Print(High(T));", "2\n5"},
    {"static array variable", "var a: array[1..3] of String; Print(Low(a)); Print(High(a)); Print(Length(a));",
     "1\n3\n3"},
    {"dynamic array", "var a: array of Integer; Print(High(a)); SetLength(a, 4); Print(Low(a)); Print(High(a));",
     "-1\n0\n3"},
    {"loop over the bounds",
     "var a: array of Integer; SetLength(a, 3); var i, n: Integer; for i := Low(a) to High(a) do n := n + i; Print(n);",
     "3"},
    {"string", "var s := 'abc'; Print(Low(s)); Print(High(s));", "1\n3"},
    {"a variable named like nothing else", "var Word: Integer; Word := 4; Print(High(Word));",
     "compile: Syntax Error: String or array expected in \"High\" [line: 1, column: 42]"},
    {"not an ordinal type", "Print(High(Float));",
     "compile: Syntax Error: Ordinal type or array expected in \"High\" [line: 1, column: 12]"},
    {"MaxInt", "Print(MaxInt); Print(Copy('abc', 2, MaxInt));", "2147483647\nbc"},
};

// for ... in over arrays and strings.
const Case kForIn[] = {
    {"dynamic array",
     "var a: array of Integer; SetLength(a, 3); a[0] := 1; a[1] := 2; a[2] := 4; var x, n: Integer; for x in a do n := n + x; Print(n);",
     "7"},
    {"static array from its low bound",
     "var a: array[1..3] of String; a[1] := 'x'; a[3] := 'z'; var s: String; for s in a do Print('[' + s + ']');",
     "[x]\n[]\n[z]"},
    {"characters of a string", "var c: String; for c in 'ab€' do Print(c);", "a\nb\n€"},
    {"inline loop variable", "var a: array of Float; SetLength(a, 2); a[1] := 1.5; for var f in a do Print(f + 1);",
     "1\n2,5"},
    {"inline character", "for var c in 'hi' do Print(Ord(c));", "104\n105"},
    {"array literal", "var t := 0; for var x in [3, 4, 5] do t := t + x; Print(t);", "12"},
    {"empty array and string",
     "var a: array of Integer; var x: Integer; for x in a do Print(x); var c: String; for c in '' do Print(c); Print('none');",
     "none"},
    {"break and continue",
     "var x: Integer; for x in [1, 2, 3, 4, 5] do begin if x = 2 then continue; if x = 4 then break; Print(x); end;",
     "1\n3"},
    {"records are copied",
     "type P = record n: Integer; end; var a: array of P; SetLength(a, 2); a[1].n := 9;"
     " for var r in a do begin r.n := r.n + 1; Print(r.n); end; Print(a[1].n);",
     "1\n10\n9"},
    {"collection read once",
     "function Items: String; begin Print('read'); Result := 'ab'; end; for var c in Items do Print(c);", "read\na\nb"},
    {"in a routine, over a parameter",
     "function Sum(const a: array of Integer): Integer; var x: Integer; begin for x in a do Result := Result + x; end;"
     " var d: array of Integer; SetLength(d, 2); d[0] := 5; d[1] := 6; Print(Sum(d));",
     "11"},
    {"element type must fit", "var a: array of String; var i: Integer; for i in a do ;",
     "compile: Syntax Error: Incompatible types: loop variable \"Integer\" expected, \"String\" found [line: 1, column: 45]"},
    {"not a collection", "var i: Integer; for i in 5 do ;",
     "compile: Syntax Error: Array or string expected after \"in\" [line: 1, column: 26]"},
};

// Texts built by appending to a variable (s := s + ...), which grows in place, must read
// as if a new text were assigned.
const Case kTextBuilding[] = {
    {"text built in a loop", "var s: String; var i: Integer; for i := 1 to 3 do s := s + IntToStr(i) + ';'; Print(s);",
     "1;2;3;"},
    {"compound append", "var s := 'a'; s += 'b'; s += s; Print(s);", "abab"},
    {"a text appended to itself", "var s := 'ab'; s := s + '-' + s; Print(s);", "ab-ab"},
    {"a copy keeps its value", "var s := 'a'; var t := s; s := s + 'b'; Print(t + '/' + s);", "a/ab"},
    {"a failing part leaves the text as it was",
     "var s := 'a'; try s := s + 'b' + IntToStr(StrToInt('x')); except end; Print(s);", "a"},
    {"a part that changes the text",
     "var s := 'a'; function F: String; begin s := 'z'; Result := '!'; end; s := s + F; Print(s);", "a!"},
    {"a var parameter designating the text",
     "var g := 'a'; procedure Add(var t: String); begin g := g + 'b' + t; end; Add(g); Print(g);", "aba"},
    {"a local built in a routine",
     "function Rep(c: String; n: Integer): String; var i: Integer; begin for i := 1 to n do Result := Result + c; end;"
     " Print(Rep('ab', 3) + Rep('x', 0));",
     "ababab"},
};

// Routines whose parameters, result and locals are numbers, booleans or objects, and
// integer operations on a constant: the forms the evaluator runs fastest.
const Case kNumericRoutines[] = {
    {"float and boolean parameters",
     "function Half(x: Float; neg: Boolean): Float; begin if neg then Result := -x / 2 else Result := x / 2; end;"
     " Print(Half(3, False) + Half(1, True));",
     "1"},
    {"an exception through numeric frames",
     "function Down(n: Integer): Integer; begin if n = 0 then raise Exception.Create('bottom'); Result := Down(n - 1); end;"
     " function Sq(x: Integer): Integer; var y: Integer; begin y := x * x; Result := y; end;"
     " try Down(50); except on E: Exception do Print(E.Message); end; Print(Sq(12));",
     "bottom\n144"},
    {"an object local",
     "function F(n: Integer): Integer; var e: Exception; begin if e = nil then Result := n + 1; end; Print(F(1));",
     "2"},
    {"numeric and text routines calling each other",
     "function N(x: Integer): Integer; begin Result := x + 1; end;"
     " function S(t: String): String; begin Result := t + IntToStr(N(Length(t))); end; Print(S('ab') + IntToStr(N(N(1))));",
     "ab33"},
    {"a procedure on numbers",
     "var g: Integer; procedure Add(x: Integer); begin g := g + x; end; Add(2); Add(3); Print(g);", "5"},
    {"integer operations on a constant",
     "var n := 7; Print(n - 2); Print(n div 2); Print(n mod 3); Print(n shl 1); Print(n < 8); Print(n >= 7);"
     " Print((n * 2) <> 14);",
     "5\n3\n1\n14\nTrue\nTrue\nFalse"},
    {"division by a constant zero", "var n := 7; Print(n div 0);",
     "runtime: Runtime Error: EDivByZero: Division by zero [line: 1, column: 21]"},
};

}  // namespace

TEST(Language, Expressions)
{
    runTable(std::begin(kExpressions), std::end(kExpressions));
}
TEST(Language, Statements)
{
    runTable(std::begin(kStatements), std::end(kStatements));
}
TEST(Language, Routines)
{
    runTable(std::begin(kRoutines), std::end(kRoutines));
}
TEST(Language, Exceptions)
{
    runTable(std::begin(kExceptions), std::end(kExceptions));
}
// Outer(10) gets 10 from Add(1) and 20 from Add(2), giving 30. In the three-level row, A(2) calls
// B(3), where C reads x and y from outer frames: 2 * 100 + 3 = 203, plus 1 gives 204. Depth(3)
// gives "3210" because each Mark reads n from its own caller's activation. In the every-type row,
// Inc makes i 5, a[1] takes 5, and Q's for loop then leaves i at 7. The outer x stays 1 when Q
// sets its own x.
TEST(Language, NestedRoutines)
{
    runTable(std::begin(kNestedRoutines), std::end(kNestedRoutines));
}
// Integer is 64-bit here, so High(Integer) equals High(Int64), while MaxInt stays 2147483647 and
// Copy with it takes the rest of the text. A fresh dynamic array has High -1, so a loop from Low
// to High runs zero times; after SetLength 3 the loop adds 0 + 1 + 2 = 3. A variable named Word
// hides the type, so High(Word) then expects a string or array and fails at column 42, its
// argument. High(Float) fails at column 12, also its argument.
TEST(Language, OrdinalAndArrayBounds)
{
    runTable(std::begin(kBounds), std::end(kBounds));
}
// The static-array loop starts at the low bound 1 and yields the unset a[2] as empty text, so "[]"
// sits between x and z. In the record row the loop variable is a copy: it prints 1 and 10, and
// a[1].n stays 9. Items is called once, so "read" prints a single time before a and b, and '€'
// takes a single step. The two error columns point at the loop variable (45) and at the collection
// 5 (26).
TEST(Language, ForIn)
{
    runTable(std::begin(kForIn), std::end(kForIn));
}
TEST(Language, VariantTextMeetsNumber)
{
    runTable(std::begin(kVariantTextAndNumbers), std::end(kVariantTextAndNumbers));
}
// s := s + F gives "a!" because s is read as 'a' before F runs, and the assignment overwrites F's
// 'z'. In Add(g), t aliases g and still reads 'a' when the append builds "aba". When StrToInt('x')
// raises, the partial 'ab' is never stored, so s stays "a". Rep('x', 0) adds nothing, so only
// "ababab" prints.
TEST(Language, TextBuiltByAppending)
{
    runTable(std::begin(kTextBuilding), std::end(kTextBuilding));
}
// Half(3, False) is 1,5 and Half(1, True) is -0,5, which sum to 1. Down(50) raises from the bottom
// of 51 nested calls, and Sq(12) = 144 afterwards shows those frames were unwound. The object
// local e starts as nil, so F(1) returns 2. S('ab') appends N(2) = 3, and N(N(1)) is also 3,
// giving "ab33". n div 0 fails only at run time, at column 21, the div operator.
TEST(Language, NumericRoutinesAndConstantOperands)
{
    runTable(std::begin(kNumericRoutines), std::end(kNumericRoutines));
}
