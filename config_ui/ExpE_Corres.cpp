/*
 * Edits the CORRESPONDANCE rows of one export process in a modal window built on first use, and
 * answers look-ups through the call's correspondences. Two datasets share the call's connection
 * module: DSE_Correspondance holds the editable rows of the process in :PPROCESS, and
 * IBQ_Correspondance is a key query used only to refuse a post whose three key values another row
 * already holds. lier must run before any open, because it is where the datasets get their
 * database and transaction. "Valider" and "Annuler" commit or roll back the connection's shared
 * transaction with retaining, so the window's work is kept or undone together with anything else
 * done in that transaction.
 */
#include "config_ui/ExpE_Corres.h"

#include "infrastructure/Appel.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/db/edit_statements.h"
#include "platform/errors.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/navigator.h"
#include "scripting/host/Correspondances.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace varen {

namespace {

// The three key columns: afterOpen marks each one required, and the duplicate check compares them
// one by one against the old values.
const QString kCles[] = {QStringLiteral("COR_PROCESS"), QStringLiteral("COR_RUBRIQUE"),
                         QStringLiteral("COR_VALEUR_VAREN")};

// The window's own reactions: showing reloads the grid, Escape is the cancel button.
class FenetreCorres : public QDialog {
public:
    // Called after Qt's own show handling, on every showing of the window and not only the first.
    std::function<void()> onShow;
    std::function<void()> onEchap;

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        if (onShow)
            onShow();
    }
    // Only a bare Escape goes to onEchap, so the pending row and the transaction are undone before
    // the window closes. With a modifier, or with no onEchap, QDialog's own handling runs.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onEchap) {
            onEchap();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

}  // namespace

// Only the datasets are set up here, with no window and no connection, so the object can be built
// and driven without either.
TFExpE_Corres::TFExpE_Corres(Appel& appel) : appel_(appel)
{
    IBQ_Correspondance.setName(QStringLiteral("IBQ_Correspondance"));
    // The query's text must declare :PPROCESS, :PRUBRIQUE and :PVALEUR_VAREN, which
    // DSE_CorrespondanceBeforePost sets.
    IBQ_Correspondance.sql() = requeteCorrespondance();

    DSE_Correspondance.setName(QStringLiteral("DSE_Correspondance"));
    DSE_Correspondance.sql() << "SELECT * FROM CORRESPONDANCE"
                             << "WHERE COR_PROCESS = :PPROCESS"
                             << "ORDER BY 1,2,3";
    const QStringList cle{QStringLiteral("COR_PROCESS"), QStringLiteral("COR_RUBRIQUE"),
                          QStringLiteral("COR_VALEUR_VAREN")};
    // Rows are located by the three key columns, and the written columns are the key plus
    // COR_VALEUR_DEST.
    const db::EditStatements ecritures(QStringLiteral("CORRESPONDANCE"), cle,
                                       cle + QStringList{QStringLiteral("COR_VALEUR_DEST")});
    ecritures.applyTo(DSE_Correspondance);
    DSE_Correspondance.refreshSql() = ecritures.refreshSql();
    // The key columns are required whatever the table declares.
    DSE_Correspondance.afterOpen = [](db::DataSet& d) {
        for (const QString& cle : kCles)
            d.fieldByName(cle).setRequired(true);
    };
    // Both handlers capture this, so they must not fire once the object is gone; the dataset is a
    // member, so it goes with it.
    DSE_Correspondance.onNewRecord = [this](db::DataSet& d) { DSE_CorrespondanceNewRecord(d); };
    DSE_Correspondance.beforePost = [this](db::DataSet& d) { DSE_CorrespondanceBeforePost(d); };
}

TFExpE_Corres::~TFExpE_Corres()
{
    // The window's widgets watch the dataset: they go first.
    fenetre_.reset();
}

// Delegates to the call's look-up, so it reads neither dataset and works without the window.
QString TFExpE_Corres::getCorrespondance(const QString& process, const QString& rubrique, const QString& valeurVaren)
{
    return correspondancesAppel(appel_).getCorrespondance(process, rubrique, valeurVaren);
}

void TFExpE_Corres::lier()
{
    // The module is fetched on each call, so one assigned to the call after construction is still
    // found.
    TFConnexion_mod* connexion = appel_.FConnexion_mod.get();
    if (!connexion)
        throw EDatabaseError(QStringLiteral("DSE_Correspondance: Database not assigned"));
    for (db::DataSet* d :
         {static_cast<db::DataSet*>(&IBQ_Correspondance), static_cast<db::DataSet*>(&DSE_Correspondance)}) {
        // An open dataset keeps the binding it was opened with.
        if (d->active())
            continue;
        d->setDatabase(&connexion->IBDatabase1);
        d->setTransaction(&connexion->IBTransaction1);
    }
}

void TFExpE_Corres::actualiserGrille()
{
    lier();
    // The parameter is set while the dataset is closed and takes effect when it opens.
    DSE_Correspondance.close();
    DSE_Correspondance.paramByName(QStringLiteral("PPROCESS")).setAsString(cbprocessTexte);
    DSE_Correspondance.open();
}

void TFExpE_Corres::configCorrespondance(const QString& process)
{
    construireFenetre();
    // Set before the reload, because actualiserGrille reads it for :PPROCESS and every new record
    // copies it into COR_PROCESS.
    cbprocessTexte = process;
    cbprocess_->setText(process);
    actualiserGrille();
    // Blocks until the window closes; showing it reloads the grid once more through onShow.
    fenetre_->exec();
}

void TFExpE_Corres::DSE_CorrespondanceNewRecord(db::DataSet& dataSet)
{
    // The grid has no COR_PROCESS column, so the process comes only from here.
    dataSet.fieldByName(QStringLiteral("COR_PROCESS")).setAsString(cbprocessTexte);
}

void TFExpE_Corres::DSE_CorrespondanceBeforePost(db::DataSet& dataSet)
{
    // The query takes the row's new key values, not its old ones.
    lier();
    IBQ_Correspondance.close();
    IBQ_Correspondance.paramByName(QStringLiteral("PPROCESS"))
        .setAsString(dataSet.fieldByName(QStringLiteral("COR_PROCESS")).asString());
    IBQ_Correspondance.paramByName(QStringLiteral("PRUBRIQUE"))
        .setAsString(dataSet.fieldByName(QStringLiteral("COR_RUBRIQUE")).asString());
    IBQ_Correspondance.paramByName(QStringLiteral("PVALEUR_VAREN"))
        .setAsString(dataSet.fieldByName(QStringLiteral("COR_VALEUR_VAREN")).asString());
    IBQ_Correspondance.open();
    // The database finds the rows it holds for the same key as the new values (its own
    // comparison, the one its primary key uses). A modification finds its own stored
    // row when it keeps its key: that row is not a duplicate.
    bool doublon = false;
    // Stops at the first stored row that is not the edited row itself. Inserting (P,R,V) when
    // (P,R,V) exists: the state is not Edit, so luiMeme is false and the row is a duplicate.
    // Editing (P,R,V) while keeping its key: its stored row has old values equal to the key, so it
    // is not a duplicate. Editing (P,R,V1) into an existing (P,R,V2): old V1 differs from V2, so
    // it is a duplicate.
    for (; !IBQ_Correspondance.eof() && !doublon; IBQ_Correspondance.next()) {
        bool luiMeme = dataSet.state() == db::DataSetState::Edit;
        for (const QString& cle : kCles) {
            if (!luiMeme)
                break;
            const int i = dataSet.fieldByName(cle).index();
            // A null old value never matches, and the comparison is on the values as strings.
            luiMeme = !dataSet.oldValue(i).isNull()
                      && IBQ_Correspondance.fieldByName(cle).asString() == dataSet.oldValue(i).toString();
        }
        doublon = !luiMeme;
    }
    // Closed before the throw, so the next check starts from a closed query.
    IBQ_Correspondance.close();
    if (doublon)
        throw Exception(QString::fromUtf8(kMessageCorrespondanceSaisie));
}

bool TFExpE_Corres::BtnValiderClick()
{
    // A refused post leaves the transaction uncommitted and the window open.
    if (!widgets::postPending(&DSE_Correspondance))
        return false;
    lier();
    // Commits with retaining, so the transaction stays open for the connection's other datasets.
    appel_.FConnexion_mod->IBTransaction1.commitRetaining();
    DSE_Correspondance.close();
    // Without the window, or when it is already hidden, only the data steps run.
    if (fenetre_ && fenetre_->isVisible())
        fenetre_->accept();
    return true;
}

void TFExpE_Corres::BtnAnnulerClick()
{
    lier();
    // The row being typed goes with the rest.
    if (DSE_Correspondance.active())
        DSE_Correspondance.cancel();
    // Rolls back everything done in the shared transaction since its last commit, not only this
    // window's rows.
    appel_.FConnexion_mod->IBTransaction1.rollbackRetaining();
    DSE_Correspondance.close();
    if (fenetre_ && fenetre_->isVisible())
        fenetre_->reject();
}

void TFExpE_Corres::FormClose()
{
    // Reached through the window's finished signal, so every way of closing the window closes the
    // dataset.
    DSE_Correspondance.close();
}

void TFExpE_Corres::construireFenetre()
{
    // Built once; later openings reuse the same window and the same cbprocess_ label.
    if (fenetre_)
        return;
    auto fenetre = std::make_unique<FenetreCorres>();
    fenetre->setObjectName(QStringLiteral("FExpE_Corres"));
    fenetre->setWindowTitle(QStringLiteral("Correspondances"));
    // Every widget is a child of the window, so fenetre_.reset in the destructor frees them all.
    auto* layout = new QVBoxLayout(fenetre.get());

    auto* entete = new QLabel(QStringLiteral("Correspondances"), fenetre.get());
    entete->setObjectName(QStringLiteral("entete"));
    QFont grand = entete->font();
    grand.setBold(true);
    grand.setPointSizeF(grand.pointSizeF() * 1.4);
    entete->setFont(grand);
    entete->setAlignment(Qt::AlignCenter);
    entete->setMinimumHeight(36);
    entete->setAutoFillBackground(true);
    entete->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f3f7f, stop:1 #8fa8d8); "
        "padding: 4px; }"));
    layout->addWidget(entete);

    auto* ligneProcess = new QHBoxLayout;
    auto* labelExport = new QLabel(QStringLiteral("Export"), fenetre.get());
    cbprocess_ = new QLabel(fenetre.get());
    cbprocess_->setObjectName(QStringLiteral("cbprocess"));
    QFont gras = cbprocess_->font();
    gras.setBold(true);
    cbprocess_->setFont(gras);
    ligneProcess->addWidget(labelExport);
    ligneProcess->addWidget(cbprocess_);
    ligneProcess->addStretch();
    layout->addLayout(ligneProcess);

    auto* grille = new widgets::DataGrid(fenetre.get());
    grille->setObjectName(QStringLiteral("grille"));
    auto colonne = [](const char* champ, const char* titre) {
        widgets::Column c = widgets::Column::text(QString::fromLatin1(champ), QString::fromLatin1(titre), 200);
        c.titleAlignment = Qt::AlignCenter;
        return c;
    };
    // COR_PROCESS is the process shown above the grid: it has no column. (A hidden first
    // column would also keep the view from reading the rows below the first batch.)
    grille->setColumns({colonne("COR_RUBRIQUE", "RUBRIQUE"), colonne("COR_VALEUR_VAREN", "VALEUR VAREN"),
                        colonne("COR_VALEUR_DEST", "VALEUR DESTINATION")});
    grille->setDataSet(&DSE_Correspondance);
    layout->addWidget(grille, 1);

    auto* navigateur = new widgets::DbNavigator(fenetre.get());
    navigateur->setObjectName(QStringLiteral("navigateur"));
    using widgets::NavButton;
    navigateur->setVisibleButtons(NavButton::First | NavButton::Prior | NavButton::Next | NavButton::Last
                                  | NavButton::Insert | NavButton::Delete | NavButton::Post | NavButton::Cancel);
    navigateur->setDataSet(&DSE_Correspondance);
    auto* ligneNavigateur = new QHBoxLayout;
    ligneNavigateur->addWidget(navigateur);
    ligneNavigateur->addStretch();
    layout->addLayout(ligneNavigateur);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), fenetre.get());
    annuler->setObjectName(QStringLiteral("BtnAnnuler"));
    annuler->setAutoDefault(false);
    auto* valider = new QPushButton(QStringLiteral("Valider"), fenetre.get());
    valider->setObjectName(QStringLiteral("BtnValider"));
    valider->setDefault(true);
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    layout->addLayout(boutons);

    // A database error here (lost connection) is shown; the window stays as it was.
    auto montrer = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& e) {
            widgets::DataSetModel::showError(e);
        }
    };
    // The boolean from BtnValiderClick is dropped: a refused post has already shown its error.
    QObject::connect(valider, &QPushButton::clicked, [this, montrer] { montrer([this] { BtnValiderClick(); }); });
    QObject::connect(annuler, &QPushButton::clicked, [this, montrer] { montrer([this] { BtnAnnulerClick(); }); });
    // finished is emitted on accept, on reject and on Escape, so FormClose runs on each of them.
    QObject::connect(fenetre.get(), &QDialog::finished, [this] { FormClose(); });
    // Each showing reloads the rows of cbprocessTexte, with any error shown instead of thrown.
    fenetre->onShow = [this, montrer] { montrer([this] { actualiserGrille(); }); };
    fenetre->onEchap = [this, montrer] { montrer([this] { BtnAnnulerClick(); }); };
    // Three columns of 200 pixels, the row indicator and the frame.
    fenetre->resize(700, 420);
    fenetre_ = std::move(fenetre);
}

}  // namespace varen
