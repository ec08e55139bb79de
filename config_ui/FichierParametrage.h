#pragma once
// A definition file as the editor's export writes it and its import reads it: statements
// ended by ";", in Windows-1252, each "INSERT INTO EXPORTDETAIL (columns) VALUES
// (literals)", then "COMMIT ;". Files made by hand may also take a definition out first
// with "DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = '...'". Nothing else is run: a
// file is read and checked whole before any statement reaches the database, so that a
// file holding any other SQL (a DELETE FROM PESEE...), cut in the middle, in another
// encoding or empty is refused without a row written.
#include <QByteArray>
#include <QString>
#include <vector>

namespace varen {

struct InstructionParametrage {
    enum class Genre {
        Insertion,  // INSERT INTO EXPORTDETAIL ... VALUES (...)
        Suppression,  // DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = '...'
        Validation,  // COMMIT: the import commits once, at the end
    };
    Genre genre = Genre::Insertion;
    QString texte;  // as run, without its ";"
    int ligne = 0;  // 1-based line of its first character
};

struct AnalyseParametrage {
    std::vector<InstructionParametrage> instructions;
    // Empty when the file may be run; else why not, in French, with the line it is
    // about (0 for the whole file) and the statement (or its start).
    QString erreur;
    int ligne = 0;
    QString instruction;
    bool valide() const { return erreur.isEmpty(); }
};

// Reads and checks a definition file's bytes; runs nothing.
AnalyseParametrage analyserFichierParametrage(const QByteArray& contenu);

}  // namespace varen
