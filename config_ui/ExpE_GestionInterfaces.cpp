/*
 * A modal dialog edits EXPORTDETAIL_INTERFACE through a grid and a navigator over one EditDataSet,
 * bound at construction to the connection module's database and shared transaction. The dataset is
 * reopened each time the window is shown or activated, except while a row is being edited or
 * inserted. "Enregistrer" posts the pending row, commits with retaining and closes with OK;
 * "Annuler" cancels, rolls back with retaining and closes with Cancel. Every close passes through
 * done, which closes the dataset. gestionInterPossible only queries the database's system
 * catalogue, so its static form needs nothing but the connection.
 */
#include "config_ui/ExpE_GestionInterfaces.h"

#include "infrastructure/Connexion_mod.h"
#include "platform/db/edit_statements.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace varen {

namespace {

// Serves as both the window title and the header text; it is read as UTF-8 for its accented
// letter.
const char* const kTitre = "Gestion interface exportations spécifiques";

// A database error behind a button (lost connection) is shown; the window stays open.
void montrer(const std::function<void()>& action)
{
    // Only errors derived from std::exception are caught; any other kind goes on into Qt's event
    // loop.
    try {
        action();
    } catch (const std::exception& e) {
        widgets::DataSetModel::showError(e);
    }
}

}  // namespace

// The dataset is bound here once, so no bind step is needed before an open; the connection is held
// by reference and must outlive the dialog.
TFExpE_GestionInterfaces::TFExpE_GestionInterfaces(TFConnexion_mod& connexion, QWidget* parent)
    : QDialog(parent),
      DS_EXPORTDETAIL_INTERFACE(&connexion.IBDatabase1, &connexion.IBTransaction1),
      connexion_(connexion)
{
    DS_EXPORTDETAIL_INTERFACE.setName(QStringLiteral("DS_EXPORTDETAIL_INTERFACE"));
    DS_EXPORTDETAIL_INTERFACE.sql() << "select *"
                                    << "from EXPORTDETAIL_INTERFACE"
                                    << "order by EDI_LIB ASC";
    // EDI_LIB is the row key and is also among the written columns.
    const db::EditStatements ecritures(QStringLiteral("EXPORTDETAIL_INTERFACE"), {QStringLiteral("EDI_LIB")},
                                       {QStringLiteral("EDI_LIB"), QStringLiteral("EDI_NOMFIC"),
                                        QStringLiteral("EDI_COMMENTAIRE"), QStringLiteral("EDI_STANDARD")});
    ecritures.applyTo(DS_EXPORTDETAIL_INTERFACE);
    DS_EXPORTDETAIL_INTERFACE.refreshSql() = ecritures.refreshSql();

    setObjectName(QStringLiteral("FExpE_GestionInterfaces"));
    setWindowTitle(QString::fromUtf8(kTitre));
    auto* layout = new QVBoxLayout(this);

    auto* entete = new QLabel(QString::fromUtf8(kTitre), this);
    entete->setObjectName(QStringLiteral("entete"));
    QFont grand = entete->font();
    grand.setBold(true);
    grand.setPointSizeF(grand.pointSizeF() * 1.4);
    entete->setFont(grand);
    entete->setAlignment(Qt::AlignCenter);
    entete->setMinimumHeight(36);
    entete->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f3f7f, stop:1 #8fa8d8); "
        "padding: 4px; }"));
    layout->addWidget(entete);

    grille = new widgets::DataGrid(this);
    grille->setObjectName(QStringLiteral("grille"));
    widgets::Column libelle = widgets::Column::text(QStringLiteral("EDI_LIB"), QStringLiteral("Libelle"), 210);
    // The label column is painted yellow.
    libelle.background = QColor(255, 255, 128);
    grille->setColumns({libelle,
                        widgets::Column::text(QStringLiteral("EDI_NOMFIC"), QStringLiteral("Code Exportation"), 114),
                        widgets::Column::text(QStringLiteral("EDI_COMMENTAIRE"), QStringLiteral("Commentaire"), 300),
                        widgets::Column::text(QStringLiteral("EDI_STANDARD"), QStringLiteral("Statut"), 40)});
    // Column 3, EDI_STANDARD ("Statut"), stays among the written columns but is not shown.
    grille->setColumnHidden(3, true);
    grille->setDataSet(&DS_EXPORTDETAIL_INTERFACE);
    layout->addWidget(grille, 1);

    navigateur = new widgets::DbNavigator(this);
    navigateur->setObjectName(QStringLiteral("navigateur"));
    navigateur->setDataSet(&DS_EXPORTDETAIL_INTERFACE);
    auto* ligneNavigateur = new QHBoxLayout;
    ligneNavigateur->addWidget(navigateur);
    ligneNavigateur->addStretch();
    layout->addLayout(ligneNavigateur);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    BtnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BtnAnnuler->setObjectName(QStringLiteral("BtnAnnuler"));
    // Neither button is a default button, so Enter does not press either one.
    BtnAnnuler->setAutoDefault(false);
    BtnEnregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    BtnEnregistrer->setObjectName(QStringLiteral("BtnEnregistrer"));
    BtnEnregistrer->setAutoDefault(false);
    boutons->addWidget(BtnAnnuler);
    boutons->addWidget(BtnEnregistrer);
    layout->addLayout(boutons);
    connect(BtnAnnuler, &QPushButton::clicked, this, [this] { montrer([this] { BtnAnnulerClick(); }); });
    connect(BtnEnregistrer, &QPushButton::clicked, this, [this] { montrer([this] { BtnEnregistrerClick(); }); });

    resize(720, 400);
}

TFExpE_GestionInterfaces::~TFExpE_GestionInterfaces()
{
    // The grid and the navigator watch the dataset: they go first.
    delete grille;
    // Members are destroyed before the QDialog base deletes its children, so without these deletes
    // the grid and the navigator would still refer to a destroyed dataset.
    delete navigateur;
}

bool TFExpE_GestionInterfaces::gestionInterPossible()
{
    return gestionInterPossible(connexion_);
}

bool TFExpE_GestionInterfaces::gestionInterPossible(TFConnexion_mod& connexion)
{
    // Uses only the database, not the shared transaction.
    db::Query q(&connexion.IBDatabase1);
    // Any column listed for the relation means the table exists, whether or not it holds rows.
    q.sql() << "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :NameTable";
    q.setReadOnlySelect(true);
    // The catalogue compares the relation name exactly, so it is passed in upper case.
    q.paramByName(QStringLiteral("NameTable")).setAsString(QStringLiteral("EXPORTDETAIL_INTERFACE").toUpper());
    q.open();
    return !q.isEmpty();
}

void TFExpE_GestionInterfaces::FormActivate()
{
    // Coming back from a message about the row being typed must not throw that row away.
    if (DS_EXPORTDETAIL_INTERFACE.state() == db::DataSetState::Edit
        || DS_EXPORTDETAIL_INTERFACE.state() == db::DataSetState::Insert)
        return;
    // Close then open re-reads the rows and drops the grid's position.
    DS_EXPORTDETAIL_INTERFACE.close();
    DS_EXPORTDETAIL_INTERFACE.open();
}

bool TFExpE_GestionInterfaces::BtnEnregistrerClick()
{
    if (!widgets::postPending(&DS_EXPORTDETAIL_INTERFACE))
        return false;
    // The commit comes before the close, so the rows just posted are kept.
    connexion_.IBTransaction1.commitRetaining();
    DS_EXPORTDETAIL_INTERFACE.close();
    accept();
    return true;
}

void TFExpE_GestionInterfaces::BtnAnnulerClick()
{
    // The unposted row is dropped from the buffer before the rollback.
    if (DS_EXPORTDETAIL_INTERFACE.active())
        DS_EXPORTDETAIL_INTERFACE.cancel();
    connexion_.IBTransaction1.rollbackRetaining();
    DS_EXPORTDETAIL_INTERFACE.close();
    reject();
}

bool TFExpE_GestionInterfaces::event(QEvent* e)
{
    // Any error from the reload is shown, and the event is still handled by QDialog.
    if (e->type() == QEvent::WindowActivate)
        montrer([this] { FormActivate(); });
    return QDialog::event(e);
}

void TFExpE_GestionInterfaces::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Not every platform activates a window it shows (offscreen, some window managers).
    montrer([this] { FormActivate(); });
}

void TFExpE_GestionInterfaces::done(int result)
{
    // accept, reject and the close box all end in done, so the dataset is closed whichever way the
    // dialog ends.
    DS_EXPORTDETAIL_INTERFACE.close();
    QDialog::done(result);
}

}  // namespace varen
