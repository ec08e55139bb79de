#pragma once
// The computations behind the script library's text and number functions, free of
// any host state so that the export code and the benchmarks can call them directly.
#include <QString>
#include <QtGlobal>

namespace varen::script {

// formatfloat: rounds half away from zero for the patterns 0, 0.0, 0.00, 0.000 (and
// their ###0 forms), then formats with the regional number-format pattern language.
QString formatfloatScript(const QString& leFormat, double laValeur);
// The pre-rounding alone; patterns other than the known ones leave the value as is.
double prearrondiFormatFloat(const QString& leFormat, double laValeur);

// Pads source with aAjouter on the left (nombre > 0) or on the right (nombre < 0)
// until it is at least |nombre| characters long; never cuts. An empty padding
// leaves the source as it is.
QString cadre(const QString& source, const QString& aAjouter, qint64 nombre);

// An SQL literal: the text, or the default when the text is blank (or the empty
// date 30/12/1899); quoted when cote unless it is NULL; otherwise "," become ".".
QString getDefaut(const QString& chaine, const QString& chaineparDefaut, bool cote);

// Every "," replaced by sepFinal.
QString cvF(const QString& chaineFloat, const QString& sepFinal = QStringLiteral("."));

// Every occurrence of old replaced by new, ignoring case; an empty old changes nothing.
QString stringReplaceScript(const QString& source, const QString& old, const QString& nouveau);

// The GS1 modulo-10 check digit of Code; non-digits count as 0; "0" for an empty code.
QString getClefCode128(const QString& Code);

// Splits a carcass classification such as "2U+3-" into colour, conformation and its
// tendency, fat class and its tendency; true when the parts make a valid class.
bool calc_Classement(const QString& classement, QString& Couleur, QString& Conformation, QString& T_Conformation,
                     QString& Gras, QString& T_Gras);

// Whole milliseconds between two day counts, without sign.
qint64 milliSecondsBetween(double ANow, double AThen);

}  // namespace varen::script
