/*
 * Shows a preview dialog for one export definition: a band of date and filter fields, a Refresh
 * button and two tabs showing the same preview as a table and as plain text. actualiser builds a
 * DemandeExport from the fields and asks apercuDefinition for the result. It stores that result in
 * apercu_ and redraws through afficher. A failure clears apercu_ and still redraws, so the rows of
 * an earlier preview are not left on screen. Cells carrying an error are drawn in red, with the
 * full message as their tooltip.
 */
#include "config_ui/ExpE_ApercuFenetre.h"

#include "platform/dialogs/dialogs.h"
#include "platform/widgets/dataset_model.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextOption>
#include <QVBoxLayout>

#include <exception>

namespace varen {

namespace {

// Each widget gets an object name so it can be found by that name with findChild.
QLineEdit* champ(QWidget* parent, const char* nom, const QString& texte = {})
{
    auto* e = new QLineEdit(texte, parent);
    e->setObjectName(QString::fromLatin1(nom));
    return e;
}

const QColor kRougeErreur(200, 0, 0);
const QColor kFondErreur(255, 228, 225);

}  // namespace

TFExpE_Apercu::TFExpE_Apercu(exportation::TDM& dm, const QString& code, QWidget* parent)
    : QDialog(parent), dm_(dm), code_(code)
{
    setObjectName(QStringLiteral("FExpE_Apercu"));
    setWindowTitle(QStringLiteral("Aperçu : ") + code);
    // Only the two dates are prefilled from the default request; the eight filter fields start
    // empty.
    const DemandeExport defaut = demandeApercu(code);
    EditDateDeb = champ(this, "EditDateDeb", defaut.dateDeb);
    EditDateFin = champ(this, "EditDateFin", defaut.dateFin);
    EditUsager = champ(this, "EditUsager");
    EditFournisseur = champ(this, "EditFournisseur");
    EditEleveur = champ(this, "EditEleveur");
    EditArticle = champ(this, "EditArticle");
    EditFamille = champ(this, "EditFamille");
    EditEspece = champ(this, "EditEspece");
    EditLot = champ(this, "EditLot");
    EditIdf = champ(this, "EditIdf");
    CaseEntete = new QCheckBox(QStringLiteral("En-tête"), this);
    CaseEntete->setObjectName(QStringLiteral("CaseEntete"));
    BtnActualiser = new QPushButton(QStringLiteral("Actualiser"), this);
    BtnActualiser->setObjectName(QStringLiteral("BtnActualiser"));
    BtnActualiser->setDefault(true);

    auto* bande = new QGridLayout;
    const struct {
        const char* libelle;
        QLineEdit* edit;
    } champs[] = {{"Du (DATEDEB)", EditDateDeb},
                  {"Au (DATEFIN)", EditDateFin},
                  {"Usager", EditUsager},
                  {"Fournisseur", EditFournisseur},
                  {"Eleveur", EditEleveur},
                  {"Article", EditArticle},
                  {"Famille", EditFamille},
                  {"Espèce", EditEspece},
                  {"Lot", EditLot},
                  {"IDF", EditIdf}};
    int i = 0;
    for (const auto& c : champs) {
        auto* l = new QLabel(QString::fromUtf8(c.libelle), this);
        l->setBuddy(c.edit);
        // Ten fields in two rows of five: field i goes to column i % 5, its label on grid row (i /
        // 5) * 2 and its edit on the row just below. For example i = 7 (Espèce) lands in column 2,
        // with the label on row 2 and the edit on row 3.
        bande->addWidget(l, (i / 5) * 2, i % 5);
        bande->addWidget(c.edit, (i / 5) * 2 + 1, i % 5);
        ++i;
    }
    // Column 5 lies right of the fields, with the header checkbox beside the first row of edits
    // and Refresh beside the second.
    bande->addWidget(CaseEntete, 1, 5);
    bande->addWidget(BtnActualiser, 3, 5);

    onglets = new QTabWidget(this);
    onglets->setObjectName(QStringLiteral("onglets"));
    grille = new QTableWidget(this);
    grille->setObjectName(QStringLiteral("grille"));
    grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grille->setAlternatingRowColors(true);
    grille->verticalHeader()->setDefaultSectionSize(22);
    texte = new QPlainTextEdit(this);
    texte->setObjectName(QStringLiteral("texte"));
    texte->setReadOnly(true);
    texte->setLineWrapMode(QPlainTextEdit::NoWrap);
    texte->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The blanks of the padding shown, the text itself unchanged.
    QTextOption option = texte->document()->defaultTextOption();
    option.setFlags(option.flags() | QTextOption::ShowTabsAndSpaces);
    texte->document()->setDefaultTextOption(option);
    onglets->addTab(grille, QStringLiteral("Tableau"));
    onglets->addTab(texte, QStringLiteral("Texte"));

    etat = new QLabel(this);
    etat->setObjectName(QStringLiteral("etat"));
    BtnFermer = new QPushButton(QStringLiteral("Fermer"), this);
    BtnFermer->setObjectName(QStringLiteral("BtnFermer"));
    // Refresh is the default button, so Enter refreshes; with autoDefault off, Fermer does not
    // take Enter over when it has focus.
    BtnFermer->setAutoDefault(false);
    auto* bas = new QHBoxLayout;
    bas->addWidget(etat, 1);
    bas->addWidget(BtnFermer);

    auto* tout = new QVBoxLayout(this);
    tout->addLayout(bande);
    tout->addWidget(onglets, 1);
    tout->addLayout(bas);
    resize(1100, 640);

    connect(BtnActualiser, &QPushButton::clicked, this, &TFExpE_Apercu::actualiser);
    connect(BtnFermer, &QPushButton::clicked, this, &QDialog::accept);
}

TFExpE_Apercu::~TFExpE_Apercu() = default;

DemandeExport TFExpE_Apercu::demande() const
{
    // Starts from the default request so that anything the dialog has no field for keeps its
    // default value. Dates are trimmed and filters are passed as typed.
    DemandeExport d = demandeApercu(code_);
    d.dateDeb = EditDateDeb->text().trimmed();
    d.dateFin = EditDateFin->text().trimmed();
    d.filtres = FiltresExport{EditUsager->text(),  EditFournisseur->text(), EditEleveur->text(), EditArticle->text(),
                              EditFamille->text(), EditEspece->text(),      EditLot->text(),     EditIdf->text()};
    d.entete = CaseEntete->isChecked();
    return d;
}

void TFExpE_Apercu::actualiser()
{
    // The button stays disabled while the preview is built and is enabled again after success and
    // failure alike.
    BtnActualiser->setEnabled(false);
    try {
        apercu_ = apercuDefinition(dm_, demande());
        afficher();
    } catch (const std::exception& e) {
        // Emptying the result before afficher clears the grid and the text. The status line
        // afficher writes is then replaced by the failure message.
        apercu_ = {};
        afficher();
        etat->setText(QStringLiteral("Aperçu impossible"));
        widgets::DataSetModel::showError(e);
    }
    BtnActualiser->setEnabled(true);
}

void TFExpE_Apercu::afficher()
{
    // clear() drops the items and headers; column count, headers and row count are then set again
    // from the new result.
    grille->clear();
    grille->setColumnCount(int(apercu_.titres.size()));
    grille->setHorizontalHeaderLabels(apercu_.titres);
    grille->setRowCount(int(apercu_.lignes.size()));
    int echecs = 0;
    for (int r = 0; r < int(apercu_.lignes.size()); ++r) {
        const auto& ligne = apercu_.lignes[size_t(r)];
        // A row fills only as many cells as it holds, so any remaining columns of that row stay
        // empty.
        for (int c = 0; c < int(ligne.size()); ++c) {
            const CelluleApercu& cellule = ligne[size_t(c)];
            // simplified() folds a multi-line error into one line for the cell, while the tooltip
            // keeps the full text.
            auto* item = new QTableWidgetItem(cellule.erreur.isEmpty() ? cellule.valeur : cellule.erreur.simplified());
            if (!cellule.erreur.isEmpty()) {
                item->setForeground(kRougeErreur);
                item->setBackground(kFondErreur);
                item->setToolTip(cellule.erreur);
                ++echecs;
            }
            grille->setItem(r, c, item);
        }
    }
    grille->resizeColumnsToContents();
    texte->setPlainText(apercu_.texte);
    // Either no rows, a truncated preview (tronque) or a full count. For example, 50 rows with
    // tronque set read "Les 50 premières lignes".
    QString e = apercu_.lignes.empty() ? QStringLiteral("Aucune ligne pour ces critères")
                : apercu_.tronque      ? QStringLiteral("Les %1 premières lignes").arg(apercu_.lignes.size())
                                       : QStringLiteral("%1 ligne(s)").arg(apercu_.lignes.size());
    // The count of failed cells is appended whatever the row message was.
    if (echecs > 0)
        e += QStringLiteral(" ; %1 valeur(s) en échec (en rouge)").arg(echecs);
    etat->setText(e);
}

}  // namespace varen
