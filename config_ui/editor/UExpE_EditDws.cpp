/*
 * Builds the expression dialog by hand: a test band of line edits on top, a splitter holding the
 * script editor and a hidden function list, and a row of buttons at the bottom. TESTER reads the
 * band, runs the definition module's evaluation, shows the value and the error, and marks the
 * error's position in the editor. The editor's live check writes to the same "Erreur" field
 * through diagnosticChange. erreurDeVerification_ records whose message is showing, so that a
 * successful check does not wipe a test's outcome. The function list is filled from the script
 * host's catalogue the first time it is shown, then filtered by the search field.
 */
#include "config_ui/editor/UExpE_EditDws.h"

#include "config_ui/editor/AideScript.h"
#include "config_ui/editor/EditeurScript.h"

#include "export/ExpE_Mod.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/widgets/dataset_model.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>

// The windows' resources live in a static library: nothing would pull them into the
// program unless a window registers them. Q_INIT_RESOURCE must be used outside namespaces.
static void initRessourcesConfigUi()
{
    // Called from scriptExemple before each read of the sample resource.
    Q_INIT_RESOURCE(editeur_expression);
}

namespace varen {

namespace {

// Bon and Tuerie as the test reads them: anything but an integer is 0, without a word.
int entierOuZero(const QString& texte)
{
    bool ok = false;
    // "12" gives 12, while "", "abc" or "1.5" give 0 because toInt fails on them.
    const int n = texte.toInt(&ok);
    return ok ? n : 0;
}

QLineEdit* champ(QWidget* parent, const char* nom, const QString& texte = {})
{
    auto* e = new QLineEdit(texte, parent);
    // The object name is what findChild looks the field up by.
    e->setObjectName(QString::fromLatin1(nom));
    return e;
}

QPushButton* bouton(QWidget* parent, const char* nom, const QString& texte)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QString::fromLatin1(nom));
    // In a QDialog, push buttons are auto-default, so Enter would press whichever one has focus.
    // Here it is off, so that Enter goes to BtnValider, the only default button.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TFUExpE_EditDws::TFUExpE_EditDws(exportation::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm)
{
    setObjectName(QStringLiteral("FUExpE_EditDws"));
    setWindowTitle(QStringLiteral("Modification Expression"));

    EditValeurInitiale = champ(this, "EditValeurInitiale");
    // These start at "0", the value entierOuZero would give an empty field anyway.
    EditBon = champ(this, "EditBon", QStringLiteral("0"));
    EditTuerie = champ(this, "EditTuerie", QStringLiteral("0"));
    EditPesee = champ(this, "EditPesee");
    BtnTester = bouton(this, "BtnTester", QStringLiteral("TESTER"));
    QFont gras = BtnTester->font();
    gras.setBold(true);
    BtnTester->setFont(gras);
    EditResultat = champ(this, "EditResultat");
    EditResultat->setReadOnly(true);
    EditErreur = champ(this, "EditErreur");
    EditErreur->setReadOnly(true);

    separation_ = new QSplitter(Qt::Horizontal, this);
    memoScript = new EditeurScript(separation_);
    memoScript->setObjectName(QStringLiteral("memoScript"));
    // The tooltip holds the sample program, and BtnExempleClick reads it back from there. It is
    // the only copy the dialog keeps.
    memoScript->setToolTip(scriptExemple());

    panneauFonctions = new QWidget(separation_);
    panneauFonctions->setObjectName(QStringLiteral("panneauFonctions"));
    RechercheFonction = champ(panneauFonctions, "RechercheFonction");
    RechercheFonction->setPlaceholderText(QStringLiteral("Rechercher"));
    RechercheFonction->setClearButtonEnabled(true);
    ListeFonctions = new QTreeWidget(panneauFonctions);
    ListeFonctions->setObjectName(QStringLiteral("ListeFonctions"));
    ListeFonctions->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Genre"), QStringLiteral("Déclaration")});
    ListeFonctions->setRootIsDecorated(false);
    ListeFonctions->setUniformRowHeights(true);
    ListeFonctions->setAlternatingRowColors(true);
    ListeFonctions->header()->setStretchLastSection(true);
    auto* panneau = new QVBoxLayout(panneauFonctions);
    panneau->setContentsMargins(0, 0, 0, 0);
    panneau->addWidget(RechercheFonction);
    panneau->addWidget(ListeFonctions, 1);
    // Hidden until BtnFonctionsClick, which also fills the list the first time.
    panneauFonctions->hide();
    separation_->addWidget(memoScript);
    separation_->addWidget(panneauFonctions);
    // When the panel is shown, the editor and the panel share the width 3 to 2.
    separation_->setStretchFactor(0, 3);
    separation_->setStretchFactor(1, 2);
    // Neither side can be dragged down to nothing.
    separation_->setChildrenCollapsible(false);

    BtnExemple = bouton(this, "BtnExemple", QStringLiteral("Charger Script exemple"));
    BtnFonctions = bouton(this, "BtnFonctions", QStringLiteral("Fonctions"));
    BtnFonctions->setCheckable(true);
    BtnFonctions->setToolTip(QStringLiteral("Fonctions, classes et variables que l'expression peut utiliser"));
    BtnAnnuler = bouton(this, "BtnAnnuler", QStringLiteral("Annuler"));
    BtnValider = bouton(this, "BtnValider", QStringLiteral("Valider"));
    // Enter anywhere in the dialog accepts it, because the other buttons are not auto-default.
    BtnValider->setDefault(true);

    // Test band: the four inputs and the button on one row, the two outputs under them
    // over the whole width.
    auto* bande = new QGridLayout;
    auto etiquette = [this](const QString& texte, QWidget* pour) {
        auto* l = new QLabel(texte, this);
        l->setBuddy(pour);
        return l;
    };
    bande->addWidget(etiquette(QStringLiteral("Valeur initiale"), EditValeurInitiale), 0, 0);
    bande->addWidget(EditValeurInitiale, 0, 1);
    bande->addWidget(etiquette(QStringLiteral("Bon"), EditBon), 0, 2);
    bande->addWidget(EditBon, 0, 3);
    bande->addWidget(etiquette(QStringLiteral("Tuerie"), EditTuerie), 0, 4);
    bande->addWidget(EditTuerie, 0, 5);
    bande->addWidget(etiquette(QStringLiteral("Pesee"), EditPesee), 0, 6);
    bande->addWidget(EditPesee, 0, 7);
    bande->addWidget(BtnTester, 0, 8);
    bande->addWidget(etiquette(QStringLiteral("Résultat"), EditResultat), 1, 0);
    // The outputs span columns 1 to 8, under the four inputs and the button.
    bande->addWidget(EditResultat, 1, 1, 1, 8);
    bande->addWidget(etiquette(QStringLiteral("Erreur"), EditErreur), 2, 0);
    bande->addWidget(EditErreur, 2, 1, 1, 8);
    // Only the input columns stretch (initial value 3, Bon 1, Tuerie 1, Pesee 2). The labels and
    // the button keep their natural width.
    bande->setColumnStretch(1, 3);
    bande->setColumnStretch(3, 1);
    bande->setColumnStretch(5, 1);
    bande->setColumnStretch(7, 2);

    auto* bas = new QHBoxLayout;
    bas->addWidget(BtnExemple);
    bas->addWidget(BtnFonctions);
    bas->addStretch(1);
    bas->addWidget(BtnAnnuler);
    bas->addWidget(BtnValider);

    auto* tout = new QVBoxLayout(this);
    tout->addLayout(bande);
    tout->addWidget(separation_, 1);
    tout->addLayout(bas);
    resize(760, 540);

    connect(BtnTester, &QPushButton::clicked, this, &TFUExpE_EditDws::BtnTesterClick);
    connect(BtnExemple, &QPushButton::clicked, this, &TFUExpE_EditDws::BtnExempleClick);
    connect(BtnFonctions, &QPushButton::clicked, this, &TFUExpE_EditDws::BtnFonctionsClick);
    connect(RechercheFonction, &QLineEdit::textChanged, this, &TFUExpE_EditDws::filtrerFonctions);
    // The lambda drops the column argument that itemDoubleClicked passes.
    connect(ListeFonctions, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { fonctionChoisie(item); });
    connect(memoScript, &EditeurScript::diagnosticChange, this, &TFUExpE_EditDws::diagnosticChange);
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnValider, &QPushButton::clicked, this, &QDialog::accept);
}

TFUExpE_EditDws::~TFUExpE_EditDws() = default;

QString TFUExpE_EditDws::scriptExemple()
{
    initRessourcesConfigUi();
    QFile f(QStringLiteral(":/editeur_expression/exemple_script.txt"));
    // On failure the sample is empty, so the tooltip is empty and "Charger Script exemple" clears
    // the text.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString texte = QString::fromUtf8(f.readAll());
    // The file ends its last line like the others; the program does not.
    if (texte.endsWith(QLatin1Char('\n')))
        texte.chop(1);
    return texte;
}

void TFUExpE_EditDws::BtnTesterClick()
{
    const QString attente = QStringLiteral("...");
    EditResultat->setText(attente);
    EditErreur->setText(attente);
    // The placeholders are painted before a possibly long evaluation starts.
    platform::dialogs().processEvents();
    // A script that lets window messages run must not start a second test inside the first.
    BtnTester->setEnabled(false);
    try {
        const int tuerie = entierOuZero(EditTuerie->text());
        const QString pesee = EditPesee->text();
        const QString script = memoScript->toPlainText();
        const int bon = entierOuZero(EditBon->text());
        const QString initiale = EditValeurInitiale->text();
        QString erreur, moteur;
        QString valeur;
        {
            // What the expression writes is undone at the end of the test, as after every
            // evaluation; the editor's pending lines, typed before, are not.
            std::optional<db::Savepoint> essai;
            // A savepoint is taken only when there is a transaction and a connected database.
            // Otherwise the evaluation runs with nothing to undo. Leaving the block ends the
            // savepoint.
            if (dm_.transaction && dm_.base && dm_.base->connected())
                essai.emplace(*dm_.transaction);
            // erreur receives the evaluation's error and moteur the engine's own report.
            valeur = dm_.traitementDws(initiale, bon, tuerie, pesee, script, erreur, &moteur);
        }
        // A run-time error says what failed and where, as the engine reports it.
        if (!erreur.isEmpty() && !moteur.trimmed().isEmpty())
            erreur += QStringLiteral(": ") + moteur.trimmed();
        EditResultat->setText(valeur);
        EditResultat->setCursorPosition(0);
        // One line that starts with the beginning of the message; all of it on hover.
        EditErreur->setText(erreur.simplified());
        EditErreur->setCursorPosition(0);
        EditErreur->setToolTip(erreur.trimmed());
        // From here on the field holds the test's outcome, so the next successful check leaves it
        // alone.
        erreurDeVerification_ = false;
        // Where it failed, compiling or running: marked, and the cursor taken there.
        int ligne = 0, colonne = 0;
        // When positionDansMessage finds no position, nothing is marked or moved, and this code
        // does not clear an earlier mark.
        if (!erreur.isEmpty() && positionDansMessage(erreur, ligne, colonne)) {
            // Under the line, the engine's own message, without the evaluation's prefix.
            QString ici = moteur.trimmed();
            // With no engine report, the first line of erreur that contains "[line: " is used. If
            // there is none, ici stays empty and the mark carries no message.
            if (ici.isEmpty()) {
                for (const QString& morceau : erreur.split(QRegularExpression(QStringLiteral("[\\r\\n]+"))))
                    if (morceau.contains(QLatin1String("[line: "))) {
                        ici = morceau.trimmed();
                        break;
                    }
            }
            memoScript->marquerErreur(ligne, colonne, ici.simplified());
            memoScript->allerA(ligne, colonne);
        }
    } catch (const std::exception& e) {
        // Nothing above the button would catch it: tell the user, the placeholders stay.
        widgets::DataSetModel::showError(e);
    }
    // Reached both after the normal path and after a caught std::exception, so the button is
    // enabled again in either case.
    BtnTester->setEnabled(true);
    platform::dialogs().processEvents();
}

void TFUExpE_EditDws::BtnExempleClick()
{
    // The sample comes from the tooltip set at construction; the resource is not read again.
    memoScript->setPlainText(memoScript->toolTip());
}

void TFUExpE_EditDws::diagnosticChange(const DiagnosticScript& d)
{
    // The check speaks in "Erreur" only over its own message or an empty field: a test's
    // outcome stays until the text changes into something else to say.
    if (d.ok) {
        // The field is cleared only when the check's own message is showing there.
        if (erreurDeVerification_) {
            EditErreur->clear();
            EditErreur->setToolTip({});
        }
        erreurDeVerification_ = false;
        return;
    }
    // A failed check always writes, even over a test's outcome.
    EditErreur->setText(d.message.simplified());
    EditErreur->setCursorPosition(0);
    EditErreur->setToolTip(d.message);
    erreurDeVerification_ = true;
}

void TFUExpE_EditDws::BtnFonctionsClick()
{
    // The toggle follows the panel's real visibility. setChecked below keeps the checkable button
    // in step with it.
    const bool montrer = !panneauFonctions->isVisible();
    // The list is filled only once. An empty catalogue would be asked again on each showing.
    if (montrer && ListeFonctions->topLevelItemCount() == 0)
        remplirFonctions();
    panneauFonctions->setVisible(montrer);
    BtnFonctions->setChecked(montrer);
    if (montrer)
        RechercheFonction->setFocus();
}

void TFUExpE_EditDws::remplirFonctions()
{
    QList<QTreeWidgetItem*> items;
    for (const EntreeCatalogue& e : CatalogueScript::hote().entrees()) {
        // Members show as "class.name", while UserRole keeps the bare name that a double-click
        // inserts.
        const QString nom = e.estMembre() ? e.classe + QLatin1Char('.') + e.nom : e.nom;
        auto* item = new QTreeWidgetItem({nom, e.libelleGenre(), e.declaration});
        item->setData(0, Qt::UserRole, e.nom);
        item->setToolTip(2, e.declaration);
        items << item;
    }
    // Sorted by displayed name, ignoring case. The sort is stable, so entries with the same name
    // keep the catalogue's order.
    std::stable_sort(items.begin(), items.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0;
    });
    ListeFonctions->addTopLevelItems(items);
    ListeFonctions->resizeColumnToContents(0);
    ListeFonctions->resizeColumnToContents(1);
    // Applies any search text typed before the list was filled.
    filtrerFonctions(RechercheFonction->text());
}

void TFUExpE_EditDws::filtrerFonctions(const QString& texte)
{
    const QString t = texte.trimmed();
    for (int i = 0; i < ListeFonctions->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListeFonctions->topLevelItem(i);
        // An entry is hidden only when the trimmed text is non-empty and appears neither in the
        // name column nor in the declaration. Spaces alone show everything.
        item->setHidden(!t.isEmpty() && !item->text(0).contains(t, Qt::CaseInsensitive)
                        && !item->text(2).contains(t, Qt::CaseInsensitive));
    }
}

void TFUExpE_EditDws::fonctionChoisie(QTreeWidgetItem* item)
{
    // Guards against a null item.
    if (item)
        memoScript->insererNom(item->data(0, Qt::UserRole).toString());
}

void TFUExpE_EditDws::showEvent(QShowEvent* event)
{
    // Over the middle of the window that opened it, kept on that window's screen.
    if (QWidget* p = parentWidget()) {
        const QRect cadre = p->window()->frameGeometry();
        // For example, with the parent's frame centred at (1000, 600) and a 760×540 dialog, the
        // corner is (620, 330).
        QPoint coin = cadre.center() - QPoint(width() / 2, height() / 2);
        if (QScreen* ecran = p->window()->screen()) {
            const QRect dispo = ecran->availableGeometry();
            // With a screen spanning 0 to 1919 and a width of 760, an x of 1500 becomes min(1500,
            // 1160) = 1160. When the dialog is wider than the screen, qMax wins and the left edges
            // line up.
            coin.setX(qMax(dispo.left(), qMin(coin.x(), dispo.right() + 1 - width())));
            coin.setY(qMax(dispo.top(), qMin(coin.y(), dispo.bottom() + 1 - height())));
        }
        move(coin);
    }
    // The base handler runs after the move.
    QDialog::showEvent(event);
}

}  // namespace varen
