/*
 * Implements the incident form: the constructor binds its three queries to the connection, writes
 * their statements and lays out a label band above a one-column picker of incident codes. At each
 * activation chargerCodes rewrites two placeholder lines of the codes' statement (operator level,
 * display priority), reopens it and refreshes the band. Adding goes through doublon, which looks
 * for the picked code among the animal's incidents, then remplir, then apresAjout, which consigns
 * the animal when the code is flagged. A data-change callback on DS_Incidents keeps the band on
 * the current code.
 */
#include "inspection/ISIncidents.h"

#include "infrastructure/Connexion_mod.h"
#include "inspection/ContexteInspection.h"
#include "inspection/ISConsignes.h"
#include "inspection/IS_post_mod.h"
#include "inspection/Tactile.h"
#include "platform/db/field.h"
#include "platform/dialogs/dialogs.h"
#include "platform/regional/date_time.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/panel_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace varen::insp {

namespace {

const QSize kTaillePanneau(433, 47);
const int kLigneNiveau = 3;
const int kLignePriorite = 4;

}  // namespace

TFISIncidents::TFISIncidents(AppelInspection& appel, QWidget* parent)
    : FormulaireSaisie(appel, QStringLiteral("Incidents"), QSize(834, 684), appel.DM->DSE_Carcasse_Incidents, parent)
{
    setObjectName(QStringLiteral("FISIncidents"));
    TFConnexion_mod& connexion = *appel.FConnexion_mod;
    for (db::Query* q : {&IBQ_Technic, &IBQ_Incidents, &IBQ_VERIF_INCIDENT}) {
        q->setDatabase(&connexion.IBDatabase1);
        q->setTransaction(&connexion.IBTransaction1);
    }
    IBQ_Technic.setName(QStringLiteral("IBQ_Technic"));
    // Read by ligneNiveau through its PCODE parameter to find the operator's level.
    IBQ_Technic.sql() << "SELECT * FROM TECHNIC WHERE  CODE = :PCODE";
    IBQ_Incidents.setName(QStringLiteral("IBQ_Incidents"));
    // "AND INCID_NIVEAU = 3" and the empty line are only defaults: chargerCodes overwrites both
    // before every open.
    IBQ_Incidents.sql() << "SELECT * FROM CODIF_INCIDENT"
                        << "WHERE (POSITION (:PFAMILLE IN INCID_ESPECE) >0   OR INCID_ESPECE='*')"
                        << "AND ( (UPPER(ACTIF) = 'O') OR ACTIF IS NULL )"
                        << "AND INCID_NIVEAU = 3"
                        << ""
                        << "ORDER BY INCID_AFFPRIO,UPPER(INCID_LIBELLE)";
    IBQ_VERIF_INCIDENT.setName(QStringLiteral("IBQ_VERIF_INCIDENT"));
    // Matches on the full key of the animal plus the code, so only this animal's existing incident
    // of that code counts as a duplicate.
    IBQ_VERIF_INCIDENT.sql() << "SELECT * FROM CARCASSE_INCIDENTS"
                             << "WHERE ESPECE_CODE = :ESPECE_CODE"
                             << "AND ENTREE_TUERIE = :ENTREE_TUERIE"
                             << "AND ENTREE_DATE = :ENTREE_DATE"
                             << "AND ANIM_PAYS = :ANIM_PAYS"
                             << "AND ANIM_NO_IDENT = :ANIM_NO_IDENT"
                             << "AND INCID_CODE = :INCID_CODE";
    // Links the codes to DS_Incidents, whose data-change callback (set at the end of the
    // constructor) refreshes the band.
    DS_Incidents.setDataSet(&IBQ_Incidents);

    auto* haut = new QWidget(this);
    auto* pile = new QVBoxLayout(haut);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(6);

    // Shows the current code's label in 16-point type on a 40-pixel band.
    bandeau = bandeauBlanc(haut, 40, 16);
    pile->addWidget(bandeau);

    // One column of panels, kept centred by the stretches on both sides.
    grilleIncidents =
        grilleCodes(haut, 1, "grilleIncidents", kTaillePanneau, IBQ_Incidents, QStringLiteral("INCID_LIBELLE"));
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(grilleIncidents);
    centre->addStretch(1);
    pile->addLayout(centre);

    construire(haut, QStringLiteral(" Incidents"),
               {{QStringLiteral("CINCID_N_ORDRE"), QStringLiteral("N° ORDRE")},
                {QStringLiteral("INCID_CODE"), QStringLiteral("INCIDENT")},
                {QStringLiteral("libelleincident"), QStringLiteral("LIBELLE")},
                {QStringLiteral("OPER_CODE"), QStringLiteral("OPERATEUR")},
                {QStringLiteral("ANIM_PAYS"), QStringLiteral("PAYS NAISSANCE")},
                {QStringLiteral("ANIM_NO_IDENT"), QStringLiteral("N° IDENTIFICATION")}});
    // Six columns in the window's width, with room for a vertical scroll bar.
    const int largeurs[] = {75, 75, 200, 90, 115, 130};
    // The loop indexes largeurs by column, so largeurs needs at least as many entries as the six
    // columns given to construire.
    std::vector<widgets::Column> colonnes = grilleCarcasse()->dataModel().columns();
    for (size_t i = 0; i < colonnes.size(); ++i)
        colonnes[i].width = largeurs[i];
    grilleCarcasse()->setColumns(std::move(colonnes));
    grilleTactile(*grilleCarcasse(), QStringLiteral("libelleincident"));
    // Touching the panel of the code that is already current runs the add.
    ajouterAuToucher(*grilleIncidents, *this);
    // Every data change of the code list, such as another current code, updates the band.
    DS_Incidents.onDataChange = [this](db::DataSource&, db::Field*) { afficherCode(); };
}

TFISIncidents::~TFISIncidents()
{
    // Cleared first, so that a notification raised while the members are being destroyed cannot
    // reach afficherCode.
    DS_Incidents.onDataChange = {};
}

void TFISIncidents::afficherCode()
{
    // The band is blank when the list is closed or has no row; the label is trimmed of surrounding
    // blanks.
    bandeau->setText(IBQ_Incidents.active() && !IBQ_Incidents.isEmpty()
                         ? IBQ_Incidents.fieldByName(QStringLiteral("INCID_LIBELLE")).asString().trimmed()
                         : QString());
}

void TFISIncidents::chargerCodes()
{
    const ContexteInspection& c = contexte();
    // The statement's lines are replaced only while the query is closed; the new text applies at
    // the next open.
    IBQ_Incidents.close();
    QStringList& sql = IBQ_Incidents.sql();
    // For an operator of level 2 this line becomes "AND INCID_NIVEAU = 2"; for any other level it
    // is empty, so every level is offered.
    sql[kLigneNiveau] = ligneNiveau(IBQ_Technic, c.OperCode, QStringLiteral("AND INCID_NIVEAU = "));
    // In mode "IP" the line excludes priorities 1 and 2; in any other mode it is left empty.
    sql[kLignePriorite] =
        c.ModeInsp == QLatin1String("IP") ? QStringLiteral("AND INCID_AFFPRIO NOT IN(1,2)") : QString();
    // PFAMILLE is searched inside INCID_ESPECE with POSITION; codes whose INCID_ESPECE is '*' are
    // offered for every species.
    IBQ_Incidents.paramByName(QStringLiteral("PFAMILLE")).setAsString(c.EspeceCode);
    IBQ_Incidents.open();
    // Opening moves the current row, so the band is refreshed here as well.
    afficherCode();

    // The identification column is retitled at every activation, as the lesion grid is.
    retitrerIdentification();
}

bool TFISIncidents::doublon()
{
    const ContexteInspection& c = contexte();
    // Closed first so the new parameters apply, and closed again once read so no cursor stays
    // open.
    IBQ_VERIF_INCIDENT.close();
    IBQ_VERIF_INCIDENT.paramByName(QStringLiteral("ESPECE_CODE")).setAsString(c.EspeceCode);
    IBQ_VERIF_INCIDENT.paramByName(QStringLiteral("ENTREE_TUERIE")).setAsInteger(c.EntreeTuerie);
    IBQ_VERIF_INCIDENT.paramByName(QStringLiteral("ENTREE_DATE")).setAsDateTime(c.EntreeDate);
    IBQ_VERIF_INCIDENT.paramByName(QStringLiteral("ANIM_PAYS")).setAsString(c.AnimPays);
    IBQ_VERIF_INCIDENT.paramByName(QStringLiteral("ANIM_NO_IDENT")).setAsString(c.AnimNoIdent);
    // The code checked is the picker's current row.
    IBQ_VERIF_INCIDENT.paramByName(QStringLiteral("INCID_CODE"))
        .setAsString(IBQ_Incidents.fieldByName(QStringLiteral("INCID_CODE")).asString());
    IBQ_VERIF_INCIDENT.open();
    const bool trouve = !IBQ_VERIF_INCIDENT.eof();
    IBQ_VERIF_INCIDENT.close();
    // The warning is shown here; the caller only gets true and stops the add.
    if (trouve)
        platform::dialogs().message(QStringLiteral("INCIDENT DEJA ATTRIBUE !!"), platform::MsgButtons::Ok,
                                    platform::MsgKind::Warning);
    return trouve;
}

db::Query& TFISIncidents::requeteNumero()
{
    // The data module's MAX(CINCID_N_ORDRE) query for this carcass; the base numbers the new row
    // one past its result.
    return dm().IBQ_CINCID_N_ORDRE;
}

void TFISIncidents::remplir(db::DataSet& ligne, int numero)
{
    ligne.fieldByName(QStringLiteral("CINCID_N_ORDRE")).setAsInteger(numero);
    ligne.fieldByName(QStringLiteral("CINCID_DATE_HEURE")).setAsDateTime(platform::now());
    const QString code = IBQ_Incidents.fieldByName(QStringLiteral("INCID_CODE")).asString();
    // Puts the label in the data module's cache before INCID_CODE is set, so the calculated
    // libelleincident of the new row is taken from the cache and CODIF_INCIDENT is not queried.
    dm().retenirLibelle(dm().IBQ_Incid, code, IBQ_Incidents.fieldByName(QStringLiteral("INCID_LIBELLE")).asString());
    ligne.fieldByName(QStringLiteral("INCID_CODE")).setAsString(code);
    ligne.fieldByName(QStringLiteral("CINCID_DATE_CREATION")).setAsDateTime(platform::now());
}

void TFISIncidents::apresAjout(db::DataSet& ligne)
{
    // Only an INCID_CONSIGNE of exactly "O" consigns; the row's calculated label is passed along
    // with "A".
    if (IBQ_Incidents.fieldByName(QStringLiteral("INCID_CONSIGNE")).asString() == QLatin1String("O"))
        ConsigneAnimal(appel(), QStringLiteral("A"), ligne.fieldByName(QStringLiteral("libelleincident")).asString());
}

QString TFISIncidents::questionSuppression() const
{
    // Asked before the base deletes the current row of the carcass.
    return QStringLiteral("Voulez vous supprimer l'incident ?");
}

}  // namespace varen::insp
