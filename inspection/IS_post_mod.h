#pragma once
// The inspection data module: the datasets through which the inspection library reads
// and writes a carcass's lesions, incidents, consignments and summary row, the queries
// that number new rows, the look-ups of the labels, and the renumbering that keeps order
// numbers contiguous after a delete. Everything runs in the call's main transaction;
// nothing is committed here.
#include "platform/db/dataset.h"

#include <QHash>

namespace varen::insp {

class AppelInspection;
struct ContexteInspection;

// Sets the columns that name the animal (species, slaughter number, date of entry,
// country, identification) of a new row of one of the carcass's tables.
void remplirAnimal(db::DataSet& ligne, const ContexteInspection& c);

// Puts a text into a text field cut to the field's size: a label made of two code-table
// texts, or a comment made from a label, can be longer than where it goes.
void couperDans(db::Field& champ, const QString& texte);

// The animal's rows in one of the tables of a carcass's rows, as a subquery selecting
// `quoi`, with the parameters ESPECE, TUERIE, DATE, PAYS and IDENT that lierAnimal binds.
QString lignesAnimal(const QString& quoi, const char* table);
void lierAnimal(db::Query& q, const ContexteInspection& c);

class TDM {
public:
    // On the database and main transaction of the call's connection module, for the
    // call's carcass.
    explicit TDM(AppelInspection& appel);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Whether the call's animal already has a consignment (IBQ_VerifConsU stays open).
    bool ExisteConsigne();
    // The number a new row of the table behind q gets: its highest order number on the
    // call's carcass + 1 (1 for the first row).
    int numeroSuivant(db::Query& q);
    // Reopens one of the carcass datasets on the call's carcass.
    void ouvrirCarcasse(db::DataSet& dataSet);
    // Creates or updates the carcass's summary row from what is recorded (lesions,
    // incidents, consignment); raises the database's error.
    void ecrireResume();

    db::EditDataSet DSE_Carcasse_lesions;
    db::DataSource DSO_Carcasse_Lesion;
    db::Query IBQ_Lesion;
    db::Query IBQ_Organe;
    db::EditDataSet DSE_Carcasse_Consigne;
    db::DataSource DSO_Carcasse_Consigne;
    db::Query IBQ_VerifConsU;
    db::EditDataSet DSE_Carcasse_Incidents;
    db::DataSource DSO_Carcasse_Incidents;
    db::Query IBQ_Incid;
    db::EditDataSet DSE_Carcasse_INSP;
    db::Query IBQ_CARCO_N_ORDRE;
    db::Query IBQ_CARLE_N_ORDRE;
    db::Query IBQ_CINCID_N_ORDRE;
    // The summary row's statement, prepared once for the call's refreshes and locks.
    db::Query IBQ_MajResume;
    // The carcass's lock (see verrouillerNumeros), prepared once for the call.
    db::Query IBQ_VerrouCarcasse;
    db::Query IBQ_ReserveCarcasse;
    db::Query IBQ_LibereCarcasse;

    // The order number of the lesion or incident row being deleted.
    int NumOrdreSupprime = 0;

    // A label a form has just read from its code table with the code it adds: the new row's
    // label then needs no look-up of its own (the cache is emptied at each opening).
    void retenirLibelle(const db::Query& q, const QString& code, const QString& libelle);

private:
    const ContexteInspection& contexte() const;
    void initDatasets();
    void DSE_Carcasse_lesionsBeforeDelete(db::DataSet& d);
    void DSE_Carcasse_lesionsAfterDelete(db::DataSet& d);
    void DSE_Carcasse_lesionsCalcFields(db::DataSet& d);
    void DSE_Carcasse_IncidentsBeforeDelete(db::DataSet& d);
    void DSE_Carcasse_IncidentsAfterDelete(db::DataSet& d);
    void DSE_Carcasse_IncidentsCalcFields(db::DataSet& d);
    void renumeroter(db::DataSet& d, const QString& champOrdre);
    void verrouillerNumeros();
    // Locks the carcass's summary row of this slip; false when it has none.
    bool verrouillerResume(int bon);
    // Takes the summary key of this slip until the transaction ends, leaving no row.
    void reserverResume(int bon);
    void verifierLigne(db::DataSet& d, const QString& table, const QStringList& colonnes);
    QString libelleCode(db::Query& q, const QString& parametre, const QString& code, const QString& colonne);

    AppelInspection& appel_;
    // The labels read since the carcass's rows were last opened, by query and code.
    QHash<QString, QString> libelles_;
};

}  // namespace varen::insp
