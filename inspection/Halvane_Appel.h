#pragma once
// What one call of the inspection library does, behind its two exports: the context
// filled from the host's values, the connection and data module, the mode's form or
// routine, the summary refresh, the commit or rollback and the teardown. No error leaves
// inspecter(): it is shown through platform::dialogs() and the call's work rolled back.
#include "inspection/ContexteInspection.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace varen::insp {

// A host short string (length byte, then Windows-1252 characters) as text; null reads empty.
QString texteCourt(const unsigned char* chaine);
// Whether a host short string holds only characters: no NUL or other control byte, no
// byte that Windows-1252 leaves undefined. Null and empty strings are clean.
bool courtLisible(const unsigned char* chaine);

// How a call ended, for a host that asks (Form_Insp_Resultat).
enum class ResultatAppel {
    Fait = 0,  // the mode's work was done (or the inspector cancelled, or refused it)
    Refuse = 1,  // nothing done: no display, values that name no carcass, no database
    Erreur = 2,  // an error was shown; what it concerned was not recorded
};

// Why the host's values cannot name a carcass, one sentence per reason; empty when they
// can. illisibles: the names of the strings that courtLisible refused. Only the five
// modes that write are checked: another mode does nothing whatever the values.
QStringList refusContexte(const ContexteInspection& contexte, const QStringList& illisibles);

// One call, start to end.
ResultatAppel inspecter(const ContexteInspection& contexte);

// The summary row of the call's carcass: flags and dates refreshed from what the carcass
// holds now. An error posting it is shown; the caller commits all the same.
void MajCarcasseInsp(AppelInspection& appel);
// Whether the call's animal has lesion (resp. incident) rows on its carcass.
bool ExisteLesion(AppelInspection& appel);
bool ExisteIncident(AppelInspection& appel);

// The host's main window (a native window id, 0 for none), owner of the windows the
// library creates; it stays in force for later calls.
void setFenetreProprietaire(quintptr id);
quintptr fenetreProprietaire();
// Makes a top-level window of the library owned by the host's window where the desktop
// has window ids; does nothing elsewhere.
void appliquerProprietaire(QWidget& fenetre);

// For the life of the object, every top-level window the process shows is given the
// host's window as owner (message boxes included): installed by a call when the host set one.
class ProprietaireFenetres : public QObject {
public:
    ProprietaireFenetres();
    ~ProprietaireFenetres() override;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
};

}  // namespace varen::insp
