/*
 * Records the consignment of the call's animal as one new row of DSE_Carcasse_Consigne, and
 * provides the touch form used to choose its reason. ConsigneAnimal refuses when the data module
 * already reports a consignment, then appends the row and fills it. The form is built while that
 * row is still being inserted, so its two comment edits and the keyboard write into that row. The
 * reason is read from the current record of IBQ_Motifs once the form is accepted. Any row left
 * unposted, whether cancelled, of an unknown kind or failed, is dropped by reopening the dataset.
 */
#include "inspection/ISConsignes.h"

#include "inspection/Clavier.h"
#include "inspection/ContexteInspection.h"
#include "inspection/ISFormulaire.h"
#include "inspection/Halvane_Appel.h"
#include "inspection/IS_post_mod.h"
#include "inspection/Tactile.h"
#include "inspection/TitreModule.h"
#include "platform/db/field.h"
#include "platform/dialogs/dialogs.h"
#include "platform/widgets/field_edits.h"
#include "platform/widgets/panel_grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace varen::insp {

namespace {

const QSize kTaillePanneau(407, 47);

// The bottom band: a vertical gradient behind the comments and the buttons.
class BandeDegrade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0x6F, 0x8F, 0xC8));
        g.setColorAt(1, QColor(0x1F, 0x3A, 0x93));
        p.fillRect(rect(), g);
    }
};

}  // namespace

bool ConsigneAnimal(AppelInspection& appel, const QString& genre, const QString& commentaire)
{
    const ContexteInspection& c = appel.contexte;
    TDM& dm = *appel.DM;
    // Checked before any number is taken or row appended, so a refusal leaves the dataset
    // untouched.
    if (dm.ExisteConsigne()) {
        // Only the form-driven kind warns; an automatic consignment of an already consigned animal
        // is skipped silently.
        if (genre == QLatin1String("C"))
            platform::dialogs().message(QStringLiteral("ANIMAL DEJA CONSIGNE !"), platform::MsgButtons::Ok,
                                        platform::MsgKind::Warning);
        return false;
    }
    // Taken before the append, while the dataset is not yet in insert state.
    const int numero = dm.numeroSuivant(dm.IBQ_CARCO_N_ORDRE);
    db::EditDataSet& consigne = dm.DSE_Carcasse_Consigne;
    // Opened without its carcass parameters, it holds no row: it serves to insert one.
    consigne.close();
    consigne.open();
    consigne.append();
    auto champ = [&](const char* nom) -> db::Field& { return consigne.fieldByName(QString::fromLatin1(nom)); };
    const platform::DateTime aujourdhui = platform::date();
    // Fills the animal's columns from the call's context before the consignment's own columns are
    // set.
    remplirAnimal(consigne, c);
    champ("CARCO_N_ORDRE").setAsInteger(numero);
    champ("POSTE_NUMERO").setAsString(c.PosteNumero);
    champ("OPER_CODE").setAsString(c.OperCode);
    // One timestamp for all three dates, so they are exactly equal on the row.
    champ("CARCO_DATE_CONSIGNE").setAsDateTime(aujourdhui);
    champ("CARCO_DATE_INSPECTION").setAsDateTime(aujourdhui);
    champ("CARCO_DATE_CREATION").setAsDateTime(aujourdhui);
    try {
        // A kind other than "A" or "C" posts nothing; the row is discarded below and true is still
        // returned.
        if (genre == QLatin1String("A")) {
            couperDans(champ("CARCO_COMMENTAIRE1"), commentaire.trimmed());
            consigne.post();
        } else if (genre == QLatin1String("C")) {
            // Built on the same data module while the row is being inserted: the comment lines
            // typed on the form land in this row.
            TFISConsignes formulaire(dm);
            if (formulaire.exec() == QDialog::Accepted) {
                // Uses the reason that is current in IBQ_Motifs when the inspector presses
                // Valider. A cancelled form posts nothing.
                couperDans(champ("CARCO_MOTIFC"), formulaire.IBQ_Motifs.fieldByName(QStringLiteral("CODE")).asString());
                consigne.post();
            }
        }
    } catch (...) {
        // A row the database refused is not left in the dataset for the next consignment.
        if (consigne.state() == db::DataSetState::Insert)
            consigne.cancel();
        // Rethrown so that the caller shows the error and rolls back the call.
        throw;
    }
    // Discards a row that was not posted.
    consigne.close();
    consigne.open();
    return true;
}

// Reads the reasons in the consignment dataset's own database and transaction, so the list sees
// what this call has written.
TFISConsignes::TFISConsignes(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm)
{
    setObjectName(QStringLiteral("FISConsignes"));
    setWindowTitle(QStringLiteral("Motifs et Commentaires de Consigne"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setFixedSize(834, 548);

    IBQ_Motifs.setDatabase(dm.DSE_Carcasse_Consigne.database());
    IBQ_Motifs.setTransaction(dm.DSE_Carcasse_Consigne.transaction());
    IBQ_Motifs.setName(QStringLiteral("IBQ_Motifs"));
    // Keeps reasons whose ACTIF is 'O' in either case or is not set, ordered by label for the
    // panels.
    IBQ_Motifs.sql() << "SELECT * FROM MOTIFS "
                     << "WHERE (UPPER(ACTIF)='O' OR ACTIF IS NULL)"
                     << "ORDER BY LIBELLE";
    DSO_Motifs.setDataSet(&IBQ_Motifs);

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    bandeau = bandeauBlanc(this, 36, 14);
    racine->addWidget(bandeau);

    grilleMotifs = grilleCodes(this, 2, "grilleMotifs", kTaillePanneau, IBQ_Motifs, QStringLiteral("LIBELLE"));
    racine->addWidget(grilleMotifs, 1);
    // Touching a panel and moving the current reason both refresh the banner.
    connect(grilleMotifs, &widgets::PanelGrid::panelTouched, this, [this](int) { afficherMotif(); });
    DSO_Motifs.onDataChange = [this](db::DataSource&, db::Field*) { afficherMotif(); };

    auto* bas = new BandeDegrade(this);
    bas->setObjectName(QStringLiteral("bandeDegrade"));
    auto* grille = new QGridLayout(bas);
    grille->setContentsMargins(6, 6, 6, 6);
    grille->setSpacing(4);
    // The band's own caption, emptied when the form shows: it takes no room of the rows.
    labelDegrade = new QLabel(QStringLiteral("Commentaires"), bas);
    labelDegrade->setObjectName(QStringLiteral("labelDegrade"));
    labelDegrade->move(6, 0);
    QFont grand = font();
    grand.setPointSize(13);
    // Builds one comment row: an edit bound to a comment column of the row being inserted, with
    // its keyboard button beside it.
    auto ligne = [&](int rang, widgets::DbLineEdit*& edit, QToolButton*& bouton, const char* champ,
                     const QString& bulle, const char* nomEdit, const char* nomBouton) {
        edit = new widgets::DbLineEdit(bas);
        edit->setObjectName(QString::fromLatin1(nomEdit));
        edit->setFont(grand);
        edit->setFixedHeight(44);
        edit->setField(&dm_.DSE_Carcasse_Consigne, QString::fromLatin1(champ));
        bouton = new QToolButton(bas);
        bouton->setObjectName(QString::fromLatin1(nomBouton));
        bouton->setText(QStringLiteral("Clavier"));
        bouton->setToolTip(bulle);
        bouton->setFixedSize(90, 44);
        bouton->setFont(grand);
        grille->addWidget(edit, rang, 0);
        grille->addWidget(bouton, rang, 1);
    };
    ligne(0, DBEdit1, SpeedButton1, "CARCO_COMMENTAIRE1", QStringLiteral("Ligne de Commentaire 1"), "DBEdit1",
          "SpeedButton1");
    ligne(1, DBEdit2, SpeedButton2, "CARCO_COMMENTAIRE2", QStringLiteral("Ligne de Commentaire 2"), "DBEdit2",
          "SpeedButton2");
    Valider = new QPushButton(QStringLiteral("Valider"), bas);
    Annuler = new QPushButton(QStringLiteral("Annuler"), bas);
    Valider->setObjectName(QStringLiteral("Valider"));
    Annuler->setObjectName(QStringLiteral("Annuler"));
    // With auto-default off, focus does not make either button the default, so Enter in a comment
    // line does not close the form.
    for (QPushButton* b : {Valider, Annuler}) {
        b->setFixedSize(140, 44);
        b->setFont(grand);
        b->setAutoDefault(false);
    }
    grille->addWidget(Valider, 0, 2);
    grille->addWidget(Annuler, 1, 2);
    // The edits take all the width the buttons leave.
    grille->setColumnStretch(0, 1);
    racine->addWidget(bas);

    boites_ = std::make_unique<BoitesTactiles>();
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    // Accepting lets ConsigneAnimal post the row with the chosen reason; rejecting leaves it to be
    // discarded.
    connect(Valider, &QPushButton::clicked, this, &QDialog::accept);
    connect(Annuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Cleared first, so that a data change during destruction does not call afficherMotif on a form
// being torn down.
TFISConsignes::~TFISConsignes()
{
    DSO_Motifs.onDataChange = {};
}

void TFISConsignes::setVisible(bool visible)
{
    // Fitted to the screen before it first shows, so that it opens centred at its size.
    if (visible && !ajuste_) {
        ajuste_ = true;
        ajusterAEcran(*this, size());
    }
    QDialog::setVisible(visible);
}

void TFISConsignes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs at every showing, not only the first.
    FormActivate();
}

void TFISConsignes::FormActivate()
{
    setWindowTitle(QStringLiteral("Motifs et Commentaires de Consigne --- ") + TitreModule());
    labelDegrade->clear();
    // Reopened at each activation, so the panels reflect the reasons table as it stands now.
    IBQ_Motifs.close();
    IBQ_Motifs.open();
    afficherMotif();
}

// Blank when the query is closed or holds no reasons; otherwise the current reason's label,
// trimmed.
void TFISConsignes::afficherMotif()
{
    bandeau->setText(IBQ_Motifs.active() && !IBQ_Motifs.isEmpty()
                         ? IBQ_Motifs.fieldByName(QStringLiteral("LIBELLE")).asString().trimmed()
                         : QString());
}

void TFISConsignes::clavierSur(const QString& champ)
{
    // Created lazily on the first press and reused afterwards.
    if (!clavier_)
        clavier_ = std::make_unique<TFormClavier>(this);
    clavier_->Execute(&dm_.DSO_Carcasse_Consigne, champ);
}

void TFISConsignes::SpeedButton1Click()
{
    clavierSur(QStringLiteral("CARCO_COMMENTAIRE1"));
}

void TFISConsignes::SpeedButton2Click()
{
    clavierSur(QStringLiteral("CARCO_COMMENTAIRE2"));
}

void TFISConsignes::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels like Annuler: nothing is posted.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace varen::insp
