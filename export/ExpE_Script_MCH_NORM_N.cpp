// The installation script of the built-in market-line definition "MCH_NORM_N": the
// fourteen fixed-width fields of the normalised market line. Statements end with ";";
// the SQL literals holding expressions are double-quoted (dialect 1) so the expressions
// keep their own single quotes readable. An expression reads the weighing again only
// where another column is needed; otherwise it reads the column's text as the format and
// mask left it (an empty quantity or cold weight, not weighed yet, reads as 0). Joins
// start from the weighing's key and are written LEFT so that the server keeps their
// order instead of searching one (the lesion's condition drops the rows without one):
// the market line prepares each statement on a new connection.
#include "export/ExpE_Script.h"

namespace varen {

// Running the script again replaces the definition rather than duplicating it, because the DELETE
// comes first. Worked cases: on the "Res" line, a ValeurInit of 0.025 gives "2.5%". On "Douve", a
// lesion reading exactly DOUVE gives "O" and PDOUVE gives "P". On "No IPG", families O and C use
// IDF_ELEC only when it has 11 characters, P uses FRAPPE, and the others use NO_IDF. On "Tuerie",
// CHOIXNUM 2 picks NO_PESEE, 3 picks NO_TUERIE and anything else picks ACHAT. On "PC Brut", a DSD
// total of 0 or less falls back to hot weight plus tare plus refaction.
const char* const kScriptMCH_NORM_N = R"sql(DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC='MCH_NORM_N';

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 1, 'PESEE', 'DATEPESEE', 'Date', 'O', 'D', 'cadre', 8,
"Resultat := stringReplace(FormatDateTime('dd/mm/yy', strtodatetime(ValeurInit)), ',', '.');");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 6, 'CATEGORIE', 'CATEG', 'Cat', 'O', 'A', 'cadre', 3, NULL);

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 11, 'PESEE', 'NO_IDF', 'No IPG', 'O', 'A', 'cadre', 13,
"var q := TQuery.Create('SELECT P.NO_IDF, P.IDF_ELEC, P.FRAPPE, L.PAYS_NAISSANCE, A.FAMILLE FROM PESEE P'
  + ' LEFT JOIN LOTENTRE L ON L.NO_BON = P.NO_BON AND L.NO_TUERIE = P.NO_TUERIE'
  + ' LEFT JOIN ARTICLES A ON A.CODE = L.ARTICLE'
  + ' WHERE P.NO_BON = :B AND P.NO_TUERIE = :T AND P.NO_PESEE = :P');
q.setParam('B', NoBon); q.setParam('T', NoTuerie); q.setParam('P', NoPesee);
q.First;
Resultat := '';
if not q.eof then begin
  var famille := q.getStringByName('FAMILLE');
  var pays := cadre(q.getStringByName('PAYS_NAISSANCE'), ' ', 2);
  if (famille = 'O') or (famille = 'C') then begin
    var idf := q.getStringByName('IDF_ELEC');
    if length(idf) <> 11 then
      idf := q.getStringByName('NO_IDF');
    Resultat := pays + cadre(idf, ' ', -11);
  end else if famille = 'P' then
    Resultat := cadre(q.getStringByName('FRAPPE'), ' ', -13)
  else
    Resultat := pays + cadre(q.getStringByName('NO_IDF'), ' ', -11);
end;
q.Free;");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 21, 'PESEE', 'NO_TUERIE', 'Tuerie', 'O', 'A', NULL, 13,
"var choix := getValeurFichierIni('Varen.ini', 'PRINTERFILE_PESEE', 'CHOIXNUM', '1');
var colonne := 'ACHAT';
if choix = '2' then
  colonne := 'NO_PESEE'
else if choix = '3' then
  colonne := 'NO_TUERIE';
var q := TQuery.Create('SELECT ' + colonne + ' AS NUMERO FROM PESEE WHERE NO_BON = :B AND NO_TUERIE = :T AND NO_PESEE = :P');
q.setParam('B', NoBon); q.setParam('T', NoTuerie); q.setParam('P', NoPesee);
q.First;
Resultat := '';
if not q.eof then
  Resultat := cadre(q.getStringByName('NUMERO'), ' ', -13);
q.Free;");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 26, 'PESEE', 'NOMBRE', 'Qte', 'O', 'A', 'cadre', 4,
"Resultat := cadre(stringReplace(formatfloat('0.0', strtofloatdef(ValeurInit, 0)), ',', '.'), ' ', -4);");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 31, 'PESEE', 'GRAS2', 'PC Brut', 'O', 'A', 'cadre', 8,
"var q := TQuery.Create('SELECT P.POIDS_CHAUD, P.TARE, P.REFACTION,'
  + ' (SELECT SUM(D.POIDS) FROM DSD D WHERE D.NO_PESEE = P.NO_PESEE) AS DSD FROM PESEE P'
  + ' WHERE P.NO_BON = :B AND P.NO_TUERIE = :T AND P.NO_PESEE = :P');
q.setParam('B', NoBon); q.setParam('T', NoTuerie); q.setParam('P', NoPesee);
q.First;
Resultat := '';
if not q.eof then begin
  var poids := q.getFloatByname('DSD');
  if poids <= 0 then
    poids := q.getFloatByname('POIDS_CHAUD') + q.getFloatByname('TARE') + q.getFloatByname('REFACTION');
  Resultat := cadre(stringReplace(formatfloat('0.00', poids), ',', '.'), ' ', -8);
end;
q.Free;");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 36, 'PESEE', 'POIDS_FROID', 'PFroid', 'O', 'A', 'cadre', 7,
"Resultat := cadre(stringReplace(formatfloat('0.00', strtofloatdef(ValeurInit, 0)), ',', '.'), ' ', -7);");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 41, 'PESEE', 'HEURE', 'Heure', 'O', 'A', NULL, 8,
"Resultat := FormatDateTime('hh:MM:ss', strtodatetime(ValeurInit));");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 46, 'PESEE', 'CLASSEMENT', 'Class', 'O', 'A', 'cadre', 6,
"var q := TQuery.Create('SELECT MAIGRE FROM PESEE WHERE NO_BON = :B AND NO_TUERIE = :T AND NO_PESEE = :P');
q.setParam('B', NoBon); q.setParam('T', NoTuerie); q.setParam('P', NoPesee);
q.First;
var maigre := '';
if not q.eof then
  maigre := q.getStringByName('MAIGRE');
q.Free;
if maigre <> '' then
  Resultat := cadre(maigre, ' ', -6)
else
  Resultat := cadre(ValeurInit, ' ', -6);");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 51, 'PESEE', 'RESSUAGE', 'Res', 'O', 'F', NULL, 4,
"Resultat := cadre(stringReplace(formatfloat('0.0', strtofloat(ValeurInit) * 100) + '%', ',', '.'), ' ', -4);");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 56, 'PESEE', 'REFACTION', 'PRef', 'O', 'F', NULL, 5,
"Resultat := cadre(stringReplace(formatfloat('0.00', strtofloat(ValeurInit)), ',', '.'), ' ', -5);");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 61, 'PESEE', 'TARE', 'Tare', 'O', 'F', NULL, 5,
"Resultat := cadre(stringReplace(formatfloat('0.00', strtofloat(ValeurInit)), ',', '.'), ' ', -5);");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 66, 'PESEE', 'NO_PESEE', 'Douve', 'O', 'A', NULL, 5,
"var q := TQuery.Create('SELECT LE.LESI_OF FROM PESEE P'
  + ' LEFT JOIN BONENTRE B ON B.NO_BON = P.NO_BON'
  + ' LEFT JOIN LOTENTRE L ON L.NO_BON = P.NO_BON AND L.NO_TUERIE = P.NO_TUERIE'
  + ' LEFT JOIN ARTICLES A ON A.CODE = L.ARTICLE'
  + ' LEFT JOIN CARCASSE_LESIONS C ON C.ESPECE_CODE = A.FAMILLE AND C.ENTREE_DATE = B.DATEENTREE'
  + ' AND C.ENTREE_TUERIE = P.NO_TUERIE AND C.ANIM_PAYS = L.PAYS_NAISSANCE AND C.ANIM_NO_IDENT = P.NO_IDF'
  + ' LEFT JOIN LESION LE ON LE.LESICODE = C.LESI_CODE'
  + ' WHERE P.NO_BON = :B AND P.NO_TUERIE = :T AND P.NO_PESEE = :P AND LE.LESI_OF LIKE ''%DOUVE'''
  + ' ORDER BY LE.LESI_OF');
q.setParam('B', NoBon); q.setParam('T', NoTuerie); q.setParam('P', NoPesee);
q.First;
var douve := '';
if not q.eof then begin
  douve := q.getStringByName('LESI_OF');
  if douve <> 'DOUVE' then
    douve := copy(douve, 1, 1)
  else
    douve := 'O';
end;
q.Free;
Resultat := cadre(douve, ' ', -5);");

INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR, EXPD_EXPRESSION)
VALUES ('MCH_NORM_N', 76, 'PESEE', 'CLAS_MAC', 'Cl.MAC', 'O', 'A', 'cadre', 6, NULL);
)sql";

}  // namespace varen
