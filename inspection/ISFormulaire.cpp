/*
 * Shared base for the touch forms that add and delete a carcass's rows, with free helpers those
 * forms use. FormulaireSaisie lays out a top area supplied by the derived form, an add button, a
 * close button, a delete button and a read-only grid of the carcass rows. The derived form
 * provides the picked codes, the duplicate test, the number query, the row filling, the follow-up
 * work after adding and the deletion question. Each user action runs through action(), which shows
 * any error, marks the call as having shown one, and refreshes which buttons are enabled. Adding
 * takes a savepoint, so that a row and the work done after it are kept or undone together; both
 * add and delete commit-retain on success.
 */
#include "inspection/ISFormulaire.h"

#include "infrastructure/Connexion_mod.h"
#include "inspection/ContexteInspection.h"
#include "inspection/IS_post_mod.h"
#include "inspection/Tactile.h"
#include "inspection/TitreModule.h"
#include "platform/db/field.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/regional/date_time.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/panel_grid.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace varen::insp {

namespace {

// The buttons' pictures are drawn: loading the style's icon sets decodes several PNG sizes
// at each opening of a form, a good part of the time an inspector waits for it.
template <typename Dessin>
QIcon iconeDessinee(Dessin dessiner)
{
    // Every picture is 40 by 40 on a transparent ground, the icon size the buttons use.
    QPixmap image(40, 40);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    dessiner(p);
    return QIcon(image);
}

// A plus sign, big enough for a finger to find.
QIcon iconeAjout()
{
    return iconeDessinee([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0x8B, 0x3A));
        // A disc filling almost the whole square. Each bar is 6 wide and 24 long, so the vertical
        // bar spans x 17 to 23 and is centred on 20, like the disc.
        p.drawEllipse(QRectF(1, 1, 38, 38));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(17, 8, 6, 24));
        p.drawRect(QRectF(8, 17, 24, 6));
    });
}

// A cross.
QIcon iconeFermer()
{
    return iconeDessinee([](QPainter& p) {
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 6, Qt::SolidLine, Qt::RoundCap));
        // Two diagonals from 9 to 31 cross at the centre, 20, with round ends.
        p.drawLine(QPointF(9, 9), QPointF(31, 31));
        p.drawLine(QPointF(31, 9), QPointF(9, 31));
    });
}

// A bin: lid, handle and a body with its ribs.
QIcon iconeCorbeille()
{
    return iconeDessinee([](QPainter& p) {
        const QColor trait(0x45, 0x4A, 0x52);
        p.setPen(QPen(trait, 2));
        p.setBrush(QColor(0xC8, 0xCC, 0xD2));
        // The body first, then the lid and the handle above it, with three ribs inside the body.
        p.drawRoundedRect(QRectF(9, 11, 22, 26), 2, 2);
        p.drawRect(QRectF(5, 7, 30, 4));
        p.drawRect(QRectF(15, 3, 10, 4));
        for (const qreal x : {15.0, 20.0, 25.0})
            p.drawLine(QPointF(x, 15), QPointF(x, 33));
    });
}

}  // namespace

namespace {

// The label column of a form's grid: the one whose field is a calculated label.
QString libelle(const std::vector<std::pair<QString, QString>>& colonnes)
{
    // Returns the first matching column, or an empty name when no column is a label.
    for (const auto& [champ, titre] : colonnes)
        if (champ.startsWith(QLatin1String("libelle")))
            return champ;
    return {};
}

}  // namespace

// Only the window is set up here. The layout waits for construire, which the derived form calls
// once its top area exists.
FormulaireSaisie::FormulaireSaisie(AppelInspection& appel, const QString& titre, QSize taille,
                                   db::EditDataSet& carcasse, QWidget* parent)
    : QDialog(parent), appel_(appel), titre_(titre), carcasse_(carcasse)
{
    setWindowTitle(titre);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setFixedSize(taille);
}

// Cleared so that a change in the codes during destruction cannot call majBoutons.
FormulaireSaisie::~FormulaireSaisie()
{
    suiviCodes_.onDataChange = {};
}

void FormulaireSaisie::setVisible(bool visible)
{
    // Fitted to the screen before it first shows, so that it opens centred at its size.
    if (visible && !ajuste_) {
        ajuste_ = true;
        ajusterAEcran(*this, size());
    }
    QDialog::setVisible(visible);
}

const ContexteInspection& FormulaireSaisie::contexte() const
{
    return appel_.contexte;
}

TDM& FormulaireSaisie::dm() const
{
    return *appel_.DM;
}

// The derived form's codes() must be usable here: the add button's state follows it from this call
// on.
void FormulaireSaisie::construire(QWidget* haut, const QString& groupe,
                                  const std::vector<std::pair<QString, QString>>& colonnes)
{
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(6, 6, 6, 6);
    racine->setSpacing(6);
    racine->addWidget(haut);

    auto* boutons = new QHBoxLayout;
    boutons_ = boutons;
    ajout_ = new QPushButton(this);
    ajout_->setObjectName(QStringLiteral("BoutonAjout"));
    ajout_->setIcon(iconeAjout());
    ajout_->setIconSize(QSize(40, 40));
    ajout_->setToolTip(QStringLiteral("Ajouter"));
    ajout_->setMinimumSize(220, 56);
    ajout_->setAutoDefault(false);
    fermer_ = new QPushButton(this);
    fermer_->setObjectName(QStringLiteral("BoutonFermer"));
    fermer_->setIcon(iconeFermer());
    fermer_->setIconSize(QSize(36, 36));
    fermer_->setToolTip(QStringLiteral("Fermer"));
    fermer_->setMinimumSize(90, 56);
    fermer_->setAutoDefault(false);
    boutons->addWidget(ajout_, 1);
    boutons->addWidget(fermer_);
    racine->addLayout(boutons);

    groupe_ = new QGroupBox(groupe, this);
    auto* bas = new QHBoxLayout(groupe_);
    BD_IAM = new QToolButton(groupe_);
    BD_IAM->setObjectName(QStringLiteral("BD_IAM"));
    BD_IAM->setToolTip(QStringLiteral("Supprimer"));
    BD_IAM->setAutoRaise(true);
    BD_IAM->setFixedSize(60, 60);
    BD_IAM->setIcon(iconeCorbeille());
    BD_IAM->setIconSize(QSize(40, 40));
    grille_ = new widgets::DataGrid(groupe_);
    grille_->setObjectName(QStringLiteral("grilleCarcasse"));
    grille_->setDataSet(&carcasse_);
    std::vector<widgets::Column> c;
    // Widths that show every column of a carcass's rows in the form's width.
    auto largeur = [](const QString& champ) {
        if (champ.startsWith(QLatin1String("libelle")))
            return 280;
        if (champ.endsWith(QLatin1String("_N_ORDRE")))
            return 75;
        if (champ == QLatin1String("ANIM_NO_IDENT"))
            return 140;
        if (champ == QLatin1String("ANIM_PAYS"))
            return 115;
        return 90;
    };
    for (const auto& [champ, titre] : colonnes)
        c.push_back(widgets::Column::text(champ, titre, largeur(champ)));
    grille_->setColumns(std::move(c));
    grille_->setReadOnly(true);
    // The touch layout is told which column holds the label.
    grilleTactile(*grille_, libelle(colonnes));
    bas->addWidget(BD_IAM, 0, Qt::AlignTop);
    bas->addWidget(grille_, 1);
    racine->addWidget(groupe_, 1);

    boites_ = std::make_unique<BoitesTactiles>();
    connect(ajout_, &QPushButton::clicked, this, [this] { ajouter(); });
    connect(fermer_, &QPushButton::clicked, this, &QDialog::reject);
    connect(BD_IAM, &QToolButton::clicked, this, [this] { supprimer(); });
    suiviCodes_.setDataSet(&codes());
    suiviCodes_.onDataChange = [this](db::DataSource&, db::Field*) { majBoutons(); };
}

// Only std::exception is caught and shown; anything else propagates. The buttons are refreshed in
// both cases.
void FormulaireSaisie::action(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        appel_.erreurMontree = true;
        widgets::DataSetModel::showError(e);
    }
    majBoutons();
}

// Precondition: the grid has at least one column, the last of which gets the new title. Unlike
// libelle(), this keeps the last label column found.
void FormulaireSaisie::retitrerIdentification()
{
    widgets::DataGrid& g = *grille_;
    std::vector<widgets::Column> colonnes = g.dataModel().columns();
    colonnes.back().title = QStringLiteral("N° Identification");
    QString champLibelle;
    for (const widgets::Column& c : colonnes)
        if (c.field.startsWith(QLatin1String("libelle")))
            champLibelle = c.field;
    g.setColumns(std::move(colonnes));
    // At the height the grid has (scaled down with its window on a small screen).
    grilleTactile(g, champLibelle, g.verticalHeader()->defaultSectionSize());
}

// Add needs at least one code to pick; delete needs at least one carcass row.
void FormulaireSaisie::majBoutons()
{
    db::DataSet& liste = codes();
    ajout_->setEnabled(liste.active() && !liste.isEmpty());
    BD_IAM->setEnabled(carcasse_.active() && !carcasse_.isEmpty());
}

void FormulaireSaisie::FormActivate()
{
    // Loads the pickers and then the carcass's rows, so that an error in either is shown and the
    // form still opens.
    action([this] {
        if (avecTitreModule_)
            setWindowTitle(titre_ + QStringLiteral(" --- ") + TitreModule());
        chargerCodes();
        dm().ouvrirCarcasse(carcasse_);
    });
}

void FormulaireSaisie::ajouter()
{
    action([this] {
        // Checked again here because touching a panel calls this directly, without the button.
        if (!ajout_->isEnabled() || doublon())
            return;
        // The number is taken before the savepoint and the append.
        const int numero = dm().numeroSuivant(requeteNumero());
        const ContexteInspection& c = contexte();
        TFConnexion_mod& m = *appel_.FConnexion_mod;
        // The row and the consignment it calls for are one unit: a carcass whose finding
        // consigns it is never left recorded but not consigned.
        db::Savepoint unite(m.IBTransaction1);
        carcasse_.append();
        try {
            auto champ = [&](const char* nom) -> db::Field& { return carcasse_.fieldByName(QString::fromLatin1(nom)); };
            remplirAnimal(carcasse_, c);
            champ("POSTE_NUMERO").setAsString(c.PosteNumero);
            champ("OPER_CODE").setAsString(c.OperCode);
            // The derived form writes its own columns, with the number just taken, after the
            // animal, post and operator columns.
            remplir(carcasse_, numero);
            carcasse_.post();
        } catch (...) {
            // The row is not left half-typed in the dataset: the form stays usable.
            carcasse_.cancel();
            throw;
        }
        try {
            // Runs after the post, for example a consignment called for by the finding.
            apresAjout(carcasse_);
        } catch (...) {
            unite.rollback();
            // The grid no longer shows a row the database has not kept.
            dm().ouvrirCarcasse(carcasse_);
            throw;
        }
        // Released only when both steps succeeded; then the commit-retain makes them durable and
        // keeps the transaction open for the rest of the call.
        unite.release();
        if (m.IBTransaction1.active())
            m.IBTransaction1.commitRetaining();
    });
}

void FormulaireSaisie::supprimer()
{
    action([this] {
        // An empty or closed grid asks no question.
        if (!carcasse_.active() || carcasse_.isEmpty())
            return;
        // A destructive question: its default answer is the safe one.
        if (platform::dialogs().message(questionSuppression(), platform::MsgButtons::YesNoDefaultNo,
                                        platform::MsgKind::Confirmation)
            != platform::MsgResult::Yes)
            return;
        try {
            // Deletes the current row of the grid.
            carcasse_.deleteRecord();
        } catch (...) {
            // A renumbering stopped half-way: what was renumbered stays in the transaction,
            // the grid shows the rows as they now are, and the form goes on.
            if (carcasse_.state() == db::DataSetState::Edit || carcasse_.state() == db::DataSetState::Insert)
                carcasse_.cancel();
            dm().ouvrirCarcasse(carcasse_);
            throw;
        }
        // Reached only after a successful delete.
        TFConnexion_mod& m = *appel_.FConnexion_mod;
        if (m.IBTransaction1.active())
            m.IBTransaction1.commitRetaining();
    });
}

void FormulaireSaisie::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The form is shown once, modally, and becomes active then: the lists are loaded on
    // showing rather than on every return from a message box, which would lose the
    // inspector's place in the pickers.
    FormActivate();
}

void FormulaireSaisie::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The parameter names match those bound by lesionDejaAttribuee; the query must be prepared with
// this text.
QStringList requeteVerifLesion()
{
    return {QStringLiteral("SELECT * FROM CARCASSE_LESIONS"),     QStringLiteral("WHERE ESPECE_CODE = :ESPECE_CODE"),
            QStringLiteral("AND ENTREE_TUERIE = :ENTREE_TUERIE"), QStringLiteral("AND ENTREE_DATE = :ENTREE_DATE"),
            QStringLiteral("AND ANIM_PAYS = :ANIM_PAYS"),         QStringLiteral("AND ANIM_NO_IDENT = :ANIM_NO_IDENT"),
            QStringLiteral("AND ORGA_CODE = :ORGA_CODE"),         QStringLiteral("AND LESI_CODE = :LESI_CODE")};
}

bool lesionDejaAttribuee(db::Query& q, const ContexteInspection& c, const QString& organe, const QString& lesion)
{
    // Closed first, so that the new parameters take effect on the reopen.
    q.close();
    auto param = [&q](const char* nom) -> db::Param& { return q.paramByName(QString::fromLatin1(nom)); };
    param("ESPECE_CODE").setAsString(c.EspeceCode);
    param("ENTREE_TUERIE").setAsInteger(c.EntreeTuerie);
    param("ENTREE_DATE").setAsDateTime(c.EntreeDate);
    param("ANIM_PAYS").setAsString(c.AnimPays);
    param("ANIM_NO_IDENT").setAsString(c.AnimNoIdent);
    param("ORGA_CODE").setAsString(organe);
    param("LESI_CODE").setAsString(lesion);
    q.open();
    // Any matching row, whatever its other columns, counts as already given.
    const bool trouve = !q.eof();
    q.close();
    if (trouve)
        platform::dialogs().message(QStringLiteral("LESION DEJA ATTRIBUEE !!"), platform::MsgButtons::Ok,
                                    platform::MsgKind::Warning);
    return trouve;
}

// Reads the operator's NIVEAU. Only levels 1 and 2 give a line: with debut "X", a level of 2 gives
// "X2". A missing row, a null level or any other value gives an empty string.
QString ligneNiveau(db::Query& technic, const QString& operateur, const QString& debut)
{
    technic.close();
    technic.paramByName(QStringLiteral("PCODE")).setAsString(operateur);
    technic.open();
    const qint64 niveau = technic.eof() || technic.fieldByName(QStringLiteral("NIVEAU")).isNull()
                              ? 0
                              : technic.fieldByName(QStringLiteral("NIVEAU")).asInteger();
    technic.close();
    return niveau == 1 || niveau == 2 ? debut + QString::number(niveau) : QString();
}

QLabel* bandeauBlanc(QWidget* parent, int hauteur, int taillePoints)
{
    auto* l = new Bandeau(parent);
    l->setObjectName(QStringLiteral("bandeau"));
    l->setAlignment(Qt::AlignCenter);
    // Needed for the white Window colour of the palette to be painted behind the text.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    l->setPalette(p);
    l->setFixedHeight(hauteur);
    QFont f = l->font();
    f.setPointSize(taillePoints);
    f.setBold(true);
    l->setFont(f);
    return l;
}

widgets::PanelGrid* grilleCodes(QWidget* parent, int colonnes, const char* nom, QSize panneau, db::DataSet& codes,
                                const QString& champ)
{
    // Each panel shows the one column named by champ from the codes dataset.
    auto* grille = new widgets::PanelGrid(colonnes, 8, parent);
    grille->setObjectName(QString::fromLatin1(nom));
    grille->setPanelSize(panneau);
    grille->setDataSet(&codes, {champ});
    return grille;
}

// Touching the current panel adds it. ajouter() itself refuses when the add button is disabled.
void ajouterAuToucher(widgets::PanelGrid& grille, FormulaireSaisie& formulaire)
{
    QObject::connect(&grille, &widgets::PanelGrid::currentPanelTouched, &formulaire,
                     [&formulaire](int) { formulaire.ajouter(); });
}

}  // namespace varen::insp
