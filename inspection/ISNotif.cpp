#include "inspection/ISNotif.h"

#include "inspection/ContexteInspection.h"
#include "inspection/IS_post_mod.h"
#include "platform/db/field.h"
#include "platform/dialogs/dialogs.h"
#include "platform/regional/date_time.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/panel_grid.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>

namespace varen::insp {

namespace {

const QSize kTaillePanneau(790, 47);
// Eight panels of 47, the buttons' band, and a grid that shows five rows of 40 pixels
// without scrolling: taller than the 594 pixels the form once had.
const QSize kTailleFenetre(807, 740);

}  // namespace

TFISNotif::TFISNotif(AppelInspection& appel, QWidget* parent)
    : FormulaireSaisie(appel, QStringLiteral("Lesions à Notifier"), kTailleFenetre, appel.DM->DSE_Carcasse_lesions,
                       parent)
{
    setObjectName(QStringLiteral("FISNotif"));
    db::EditDataSet& carcasse = dm().DSE_Carcasse_lesions;
    for (db::Query* q : {&IBQ_Notif, &IBQ_VERIF_LESION}) {
        q->setDatabase(carcasse.database());
        q->setTransaction(carcasse.transaction());
    }
    IBQ_Notif.setName(QStringLiteral("IBQ_Notif"));
    IBQ_Notif.sql() << "SELECT trim(ORGANE.orgalibe)||' '||trim(LESION.lesilibe)  LIBELLE,"
                    << "LESI_ORG.ORGANE,"
                    << "LESI_ORG.LESION"
                    << "FROM LESI_ORG"
                    << "INNER JOIN ORGANE ON (ORGANE.ORGACODE = LESI_ORG.ORGANE)"
                    << "INNER JOIN LESION ON (LESION.LESICODE = LESI_ORG.LESION)"
                    << "WHERE LESION.lesi_of in ('DOUVE','PDOUVE','GDOUVE','VARON','AUTRE')";
    IBQ_VERIF_LESION.setName(QStringLiteral("IBQ_VERIF_LESION"));
    IBQ_VERIF_LESION.sql() = requeteVerifLesion();

    grilleNotif = grilleCodes(this, 1, "grilleNotif", kTaillePanneau, IBQ_Notif, QStringLiteral("LIBELLE"));
    // The pair picked stands out in light red.
    grilleNotif->setColors(QColor(0xE6, 0xEC, 0xF5), QColor(0xE0, 0x66, 0x66));
    construire(grilleNotif, QStringLiteral("Lésions"),
               {{QStringLiteral("ANIM_NO_IDENT"), QStringLiteral("N° IDENTIFICATION")},
                {QStringLiteral("ORGA_CODE"), QStringLiteral("ORGANE")},
                {QStringLiteral("LESI_CODE"), QStringLiteral("LESION")},
                {QStringLiteral("libellelesion"), QStringLiteral("LIBELLE")},
                {QStringLiteral("OPER_CODE"), QStringLiteral("OPERATEUR")},
                {QStringLiteral("ANIM_PAYS"), QStringLiteral("PAYS NAISSANCE")},
                {QStringLiteral("CARLE_N_ORDRE"), QStringLiteral("N° ORDRE")}});
    ajouterAuToucher(*grilleNotif, *this);
    // The panels take the window's whole width: with more pairs than panels, the paging
    // buttons stand in the band of the add and close buttons, beside them.
    QHBoxLayout* rangee = rangeeBoutons();
    int position = 1;
    for (QAbstractButton* b : {grilleNotif->pageUpButton(), grilleNotif->pageDownButton()}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setFixedSize(90, 56);
        rangee->insertWidget(position++, b);
    }

    // Eight panels leave the rows little height: thinner margins give it back, and the
    // columns take the width of their titles so that none is cut, the label the rest.
    layout()->setContentsMargins(4, 4, 4, 4);
    layout()->setSpacing(4);
    widgets::DataGrid* grille = grilleCarcasse();
    grille->parentWidget()->layout()->setContentsMargins(4, 2, 4, 4);
    QHeaderView* titres = grille->horizontalHeader();
    for (int i = 0; i < titres->count(); ++i)
        titres->setSectionResizeMode(i, i == 3 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

TFISNotif::~TFISNotif() = default;

void TFISNotif::chargerCodes()
{
    IBQ_Notif.close();
    IBQ_Notif.open();
}

bool TFISNotif::doublon()
{
    return lesionDejaAttribuee(IBQ_VERIF_LESION, contexte(), IBQ_Notif.fieldByName(QStringLiteral("ORGANE")).asString(),
                               IBQ_Notif.fieldByName(QStringLiteral("LESION")).asString());
}

db::Query& TFISNotif::requeteNumero()
{
    return dm().IBQ_CARLE_N_ORDRE;
}

void TFISNotif::remplir(db::DataSet& ligne, int numero)
{
    ligne.fieldByName(QStringLiteral("ORGA_CODE"))
        .setAsString(IBQ_Notif.fieldByName(QStringLiteral("ORGANE")).asString());
    ligne.fieldByName(QStringLiteral("LESI_CODE"))
        .setAsString(IBQ_Notif.fieldByName(QStringLiteral("LESION")).asString());
    ligne.fieldByName(QStringLiteral("CARLE_N_ORDRE")).setAsInteger(numero);
    ligne.fieldByName(QStringLiteral("CARLE_DATE_CREATION")).setAsDateTime(platform::now());
}

QString TFISNotif::questionSuppression() const
{
    return QStringLiteral("Voulez vous supprimer la lesion ?");
}

}  // namespace varen::insp
