/*
 * Implements the lesion form: two pickers side by side, organs and the lesions possible on the
 * current organ, each with a heading and a label band showing its current row. DS_Organes drives
 * the master-detail link: a change of organ reopens IBQ_Lesions for that organ, and a change of
 * lesion refreshes both labels. At each activation chargerCodes writes the operator's level line
 * into both statements and reopens the organs. Adding checks the organ-lesion pair against the
 * animal's rows, records it with trimmed codes and consigns when the lesion's CONSIGNE is "O".
 */
#include "inspection/ISLesions.h"

#include "infrastructure/Connexion_mod.h"
#include "inspection/ContexteInspection.h"
#include "inspection/ISConsignes.h"
#include "inspection/IS_post_mod.h"
#include "platform/db/field.h"
#include "platform/dialogs/dialogs.h"
#include "platform/regional/date_time.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/panel_grid.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace varen::insp {

namespace {

// The two pickers share the window's width: the panels are as wide as that leaves them.
const QSize kPanneau(244, 38);

// A heading of the coloured title band: white on blue.
QLabel* titreBande(const QString& texte, QWidget* parent)
{
    // Same centred bold label as the white bands, in a 22-pixel band at 12 points, recoloured
    // white text on blue.
    QLabel* l = bandeauBlanc(parent, 22, 12);
    l->setObjectName(QString());
    l->setText(texte);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0x1F, 0x3A, 0x93));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

}  // namespace

// The carcass dataset handed to the base must exist before the base is built, hence the lambda run
// inside the initializer.
TFISLesions::TFISLesions(AppelInspection& appel, QWidget* parent)
    : FormulaireSaisie(
        appel, QStringLiteral("Lésions"), QSize(1008, 657),
        [&]() -> db::EditDataSet& {
            // Used outside a call, the form opens what the call would have opened.
            if (!appel.FConnexion_mod)
                appel.connecter();
            // An existing data module is kept; one is made only when the call has none yet.
            if (!appel.DM)
                appel.DM = std::make_unique<TDM>(appel);
            return appel.DM->DSE_Carcasse_lesions;
        }(),
        parent)
{
    setObjectName(QStringLiteral("FISLesions"));
    // Its caption is only "Lésions": the other entry forms add the module's title.
    avecTitreModule_ = false;
    TFConnexion_mod& m = *appel.FConnexion_mod;
    for (db::Query* q : {&IBQ_Technic, &IBQ_Organes, &IBQ_Lesions, &IBQ_VERIF_LESION}) {
        q->setDatabase(&m.IBDatabase1);
        q->setTransaction(&m.IBTransaction1);
    }
    IBQ_Technic.sql() << "SELECT * FROM TECHNIC WHERE  CODE = :PCODE";
    IBQ_Organes.setName(QStringLiteral("IBQ_Organes"));
    IBQ_Organes.sql() << "select Distinct orgacode,orgalibe from lesi_org,organe, lesion"
                      << "where ORGANE.orgacode = Lesi_org.organe"
                      << "and   LESION.lesicode = Lesi_org.lesion"
                      << "and   LESION.lesiNiveau = 3"
                      << "AND ( UPPER(ORGANE.ACTIF) = 'O' OR ORGANE.ACTIF IS NULL )"
                      << "AND ( UPPER(LESI_ORG.ACTIF) = 'O' OR LESI_ORG.ACTIF IS NULL )"
                      << "AND ( UPPER(LESION.ACTIF) = 'O' OR LESION.ACTIF IS NULL )"
                      << "group by Organe.orgacode,Organe.orgalibe"
                      << "order by Organe.orgacode,Organe.orgalibe";
    IBQ_Lesions.setName(QStringLiteral("IBQ_Lesions"));
    IBQ_Lesions.sql() << "SELECT * FROM LESION,LESI_ORG"
                      << "WHERE  LESI_ORG.ORGANE =:ORGACODE "
                      << "AND      LESION.LESICODE = LESI_ORG.LESION"
                      << "AND      LESION.LESINIVEAU = 3"
                      << "AND ( UPPER(LESI_ORG.ACTIF) = 'O' OR LESI_ORG.ACTIF IS NULL )"
                      << "AND ( UPPER(LESION.ACTIF) = 'O' OR LESION.ACTIF IS NULL )";
    // The same duplicate-check statement as the notifiable-lesion form.
    IBQ_VERIF_LESION.sql() = requeteVerifLesion();
    DS_Organes.setDataSet(&IBQ_Organes);
    DS_Lesions.setDataSet(&IBQ_Lesions);

    auto* haut = new QWidget(this);
    auto* grille = new QGridLayout(haut);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setSpacing(4);
    // Grid layout: row 0 the headings, row 1 the current labels, row 2 the pickers, organs left
    // and lesions right.
    grille->addWidget(titreBande(QStringLiteral("ORGANES"), haut), 0, 0);
    grille->addWidget(titreBande(QStringLiteral("LESIONS"), haut), 0, 1);
    libelleOrgane = bandeauBlanc(haut, 40, 16);
    libelleLesion = bandeauBlanc(haut, 40, 16);
    libelleOrgane->setObjectName(QStringLiteral("libelleOrgane"));
    libelleLesion->setObjectName(QStringLiteral("libelleLesion"));
    grille->addWidget(libelleOrgane, 1, 0);
    grille->addWidget(libelleLesion, 1, 1);
    // Two columns of 244 by 38 panels each, so both pickers fit the window's width.
    grilleOrganes = grilleCodes(haut, 2, "grilleOrganes", kPanneau, IBQ_Organes, QStringLiteral("ORGALIBE"));
    grilleLesions = grilleCodes(haut, 2, "grilleLesions", kPanneau, IBQ_Lesions, QStringLiteral("LESILIBE"));
    grille->addWidget(grilleOrganes, 2, 0);
    grille->addWidget(grilleLesions, 2, 1);

    construire(haut, QStringLiteral(" Lésions"),
               {{QStringLiteral("CARLE_N_ORDRE"), QStringLiteral("N° ORDRE")},
                {QStringLiteral("ORGA_CODE"), QStringLiteral("ORGANE")},
                {QStringLiteral("LESI_CODE"), QStringLiteral("LESION")},
                {QStringLiteral("libellelesion"), QStringLiteral("LIBELLE")},
                {QStringLiteral("OPER_CODE"), QStringLiteral("OPERATEUR")},
                {QStringLiteral("ANIM_PAYS"), QStringLiteral("PAYS NAISSANCE")},
                {QStringLiteral("ANIM_NO_IDENT"), QStringLiteral("N° IDENTIFICATION")}});

    // Master and detail: another organ, its lesions.
    DS_Organes.onDataChange = [this](db::DataSource&, db::Field* champ) {
        // Only a notification without a field reloads the lesions, not an edit of an organ field;
        // action shows a database error and leaves the form usable.
        if (!champ)
            action([this] { chargerLesions(); });
    };
    // Either label can change with the lesion list, so both are refreshed.
    DS_Lesions.onDataChange = [this](db::DataSource&, db::Field*) { afficherLibelles(); };
}

TFISLesions::~TFISLesions()
{
    // Cleared before the queries are destroyed so no callback reaches a partly destroyed form.
    DS_Organes.onDataChange = {};
    DS_Lesions.onDataChange = {};
}

void TFISLesions::chargerCodes()
{
    IBQ_Organes.close();
    IBQ_Lesions.close();
    // For an operator of level 1 both statements get "AND LESION.LESINIVEAU = 1"; otherwise both
    // lines are empty and every level is offered.
    IBQ_Organes.sql()[3] = ligneNiveau(IBQ_Technic, contexte().OperCode, QStringLiteral("AND LESION.LESINIVEAU = "));
    IBQ_Lesions.sql()[3] = IBQ_Organes.sql()[3];
    // Opening the organs loads the lesions of the first one (master and detail).
    IBQ_Organes.open();
    retitrerIdentification();
}

void TFISLesions::chargerLesions()
{
    IBQ_Lesions.close();
    // With the organs closed the lesions stay closed, so the picker and labels show nothing.
    if (!IBQ_Organes.active())
        return;
    // With no organ an empty code is bound, and the lesion list opens empty.
    IBQ_Lesions.paramByName(QStringLiteral("ORGACODE"))
        .setAsString(IBQ_Organes.isEmpty() ? QString()
                                           : IBQ_Organes.fieldByName(QStringLiteral("ORGACODE")).asString());
    IBQ_Lesions.open();
    afficherLibelles();
    // The add button follows the lesion list, which is this form's codes(), so it is updated after
    // each reload.
    majBoutons();
}

void TFISLesions::afficherLibelles()
{
    auto texte = [](db::DataSet& d, const char* champ) {
        // A label is blank when its list is closed or empty, and trimmed otherwise.
        return d.active() && !d.isEmpty() ? d.fieldByName(QString::fromLatin1(champ)).asString().trimmed() : QString();
    };
    libelleOrgane->setText(texte(IBQ_Organes, "ORGALIBE"));
    libelleLesion->setText(texte(IBQ_Lesions, "LESILIBE"));
}

bool TFISLesions::doublon()
{
    // The pair checked is the current organ and the current lesion of the two pickers.
    return lesionDejaAttribuee(IBQ_VERIF_LESION, contexte(),
                               IBQ_Organes.fieldByName(QStringLiteral("ORGACODE")).asString(),
                               IBQ_Lesions.fieldByName(QStringLiteral("LESICODE")).asString());
}

db::Query& TFISLesions::requeteNumero()
{
    // The same MAX(CARLE_N_ORDRE) query the notifiable-lesion form uses, since both write
    // CARCASSE_LESIONS.
    return dm().IBQ_CARLE_N_ORDRE;
}

void TFISLesions::remplir(db::DataSet& ligne, int numero)
{
    auto valeur = [](db::DataSet& d, const char* champ) {
        return d.fieldByName(QString::fromLatin1(champ)).asString();
    };
    const QString organe = valeur(IBQ_Organes, "ORGACODE").trimmed();
    const QString lesion = valeur(IBQ_Lesions, "LESICODE").trimmed();
    // Both labels are cached before the codes are set, so the calculated libellelesion (organ
    // label, blank, lesion label) of the new row needs no lookup.
    dm().retenirLibelle(dm().IBQ_Organe, organe, valeur(IBQ_Organes, "ORGALIBE"));
    dm().retenirLibelle(dm().IBQ_Lesion, lesion, valeur(IBQ_Lesions, "LESILIBE"));
    ligne.fieldByName(QStringLiteral("ORGA_CODE")).setAsString(organe);
    ligne.fieldByName(QStringLiteral("LESI_CODE")).setAsString(lesion);
    ligne.fieldByName(QStringLiteral("CARLE_N_ORDRE")).setAsInteger(numero);
    ligne.fieldByName(QStringLiteral("CARLE_DATE_CREATION")).setAsDateTime(platform::now());
}

void TFISLesions::apresAjout(db::DataSet& ligne)
{
    // Read from the current lesion's row; only exactly "O" consigns, with the row's calculated
    // label passed along.
    if (IBQ_Lesions.fieldByName(QStringLiteral("CONSIGNE")).asString() == QLatin1String("O"))
        ConsigneAnimal(appel(), QStringLiteral("A"), ligne.fieldByName(QStringLiteral("libellelesion")).asString());
}

QString TFISLesions::questionSuppression() const
{
    return QStringLiteral("Voulez vous supprimer la lésion ?");
}

}  // namespace varen::insp
