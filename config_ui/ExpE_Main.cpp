/*
 * Fits a window to its screen and runs the export definition editor. The editor is a dialog whose
 * widgets only show and forward to LogiqueEditeur, which holds the rules and the state. Signals
 * from the buttons, the combo and the grid titles go through action, which runs a LogiqueEditeur
 * call and shows its error. LogiqueEditeur calls back through hooks set in the constructor, and
 * appliquerEtat copies its EtatEditeur onto the widgets. The window closes only through terminer,
 * once enregistrer or annuler agrees: the close box, Escape and reject are all refused.
 * calculerAjustement is the pure computation behind adapterEcran.
 */
#include "config_ui/ExpE_Main.h"

#include "config_ui/ExpE_ApercuFenetre.h"
#include "config_ui/ExpE_Corres.h"
#include "config_ui/ExpE_GestionInterfaces.h"
#include "config_ui/ExpE_ModEdition.h"
#include "config_ui/editor/EditeurScript.h"
#include "config_ui/editor/UExpE_EditDws.h"
#include "export/ContexteExport.h"
#include "export/ExpE_Mod.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/lookup_list.h"
#include "platform/widgets/navigator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace varen {

using widgets::Column;
using widgets::NavButton;

// ---- fitting the window ----

namespace {
// The screen the window sizes are designed for.
const QSize kEcranReference(1280, 1024);
}

// Example, a 1024×768 screen and a 1270×900 window, not forced: 768 < 900 and 768 ≤ 1024 give fh =
// 0.75, and 1024 < 1270 and 1024 ≤ 1280 give fw = 0.8. The size becomes 1016×675 and the scale
// 0.75.
AjustementEcran calculerAjustement(QSize ecran, QSize zoneTravail, QSize fenetre, bool maximisee, bool enfant,
                                   bool forcer)
{
    AjustementEcran a;
    // A maximized top-level window has its bounds fixed to the work area plus 16 on each side.
    // This comes before the stop test, so it applies even when nothing else changes.
    if (maximisee && !enfant) {
        a.bornesMaximisee = true;
        a.bornes = QSize(zoneTravail.width() + 16, zoneTravail.height() + 16);
    }
    // Stops on the reference screen exactly, or on a screen larger in both directions unless
    // forced.
    if (ecran == kEcranReference
        || (ecran.width() > kEcranReference.width() && ecran.height() > kEcranReference.height() && !forcer)) {
        a.arret = true;
        return a;
    }
    auto facteur = [&](int ecranCote, int fenetreCote, int reference) {
        // A side shrinks only when the screen is smaller than the window on that side and, unless
        // forced, no larger than the reference. The ratio is taken against the reference, not
        // against the window.
        return ecranCote < fenetreCote && (forcer || ecranCote <= reference) ? double(ecranCote) / reference : 1.0;
    };
    const double fh = facteur(ecran.height(), fenetre.height(), kEcranReference.height());
    const double fw = facteur(ecran.width(), fenetre.width(), kEcranReference.width());
    a.taille = QSize(int(std::lround(fenetre.width() * fw)), int(std::lround(fenetre.height() * fh)));
    // The font scale comes from the height alone.
    a.echelle = double(ecran.height()) / kEcranReference.height();
    return a;
}

bool adapterEcran(QWidget& fenetre, bool forcer)
{
    try {
        // Lets pending events settle so the size read below is current.
        QCoreApplication::processEvents();
        QScreen* ecran = fenetre.screen() ? fenetre.screen() : QGuiApplication::primaryScreen();
        if (!ecran)
            throw Exception(QStringLiteral("aucun écran"));
        const AjustementEcran a =
            calculerAjustement(ecran->geometry().size(), ecran->availableGeometry().size(), fenetre.size(),
                               fenetre.isMaximized(), fenetre.parentWidget() && !fenetre.isWindow(), forcer);
        if (a.bornesMaximisee) {
            fenetre.setMinimumSize(a.bornes);
            fenetre.setMaximumSize(a.bornes);
        }
        if (a.arret)
            return true;
        // Lifts any maximum, including one just set for a maximized window, so the new size can
        // apply.
        fenetre.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        fenetre.resize(a.taille);
        if (a.echelle != 1.0) {
            QFont f = fenetre.font();
            // The font never goes below 6 points.
            f.setPointSizeF(std::max(6.0, f.pointSizeF() * a.echelle));
            fenetre.setFont(f);
        }
        const QRect zone = ecran->availableGeometry();
        // Centred on the screen's work area.
        fenetre.move(zone.center() - QPoint(fenetre.width() / 2, fenetre.height() / 2));
        return true;
    } catch (const std::exception& e) {
        // An Exception gives its own message, any other error its what() text read in the local
        // 8-bit encoding.
        const QString texte = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).message()
                                                                 : QString::fromLocal8Bit(e.what());
        platform::dialogs().message(QStringLiteral("Erreur redimensionnement : ") + texte, platform::MsgButtons::Ok,
                                    platform::MsgKind::Error);
        // false only on an error, after the message has been shown.
        return false;
    }
}

// ---- the window ----

namespace {

QToolButton* bouton(QWidget* parent, const QString& texte, const QString& bulle, const char* nom)
{
    auto* b = new QToolButton(parent);
    b->setText(texte);
    b->setToolTip(bulle);
    b->setObjectName(QString::fromLatin1(nom));
    // The minimum keeps single-character buttons from collapsing.
    b->setMinimumSize(34, 30);
    return b;
}

// The grid's background while the definition cannot be modified.
const QColor kGrisLectureSeule(224, 224, 224);

QIcon cadenasDessine()
{
    // A 20×20 padlock: a grey shackle arc with two short legs, and a rounded gold body drawn over
    // them.
    QPixmap image(20, 20);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawArc(QRectF(5, 2, 10, 12), 0, 180 * 16);
    p.drawLine(QPointF(5, 8), QPointF(5, 10));
    p.drawLine(QPointF(15, 8), QPointF(15, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 150, 40));
    p.drawRoundedRect(QRectF(3, 9, 14, 10), 2, 2);
    return QIcon(image);
}

}  // namespace

TFExpE_Main::TFExpE_Main(ContexteExport& appel, exportation::TDM& dm, TDM_Edition& edition, TFPassword::Horloge horloge,
                         QWidget* parent)
    : QDialog(parent), appel_(appel), dm_(dm), ed_(edition), horloge_(std::move(horloge))
{
    setObjectName(QStringLiteral("FExpE_Main"));
    setWindowTitle(QStringLiteral("Choix des champs d'exportation"));
    // No close box: the editor is left through "Enregistrer" or "Annuler".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    // The editing logic works in dm's transaction, and the lambdas connected by construire and
    // colonnes call into it.
    logique_ = std::make_unique<LogiqueEditeur>(dm, edition, *dm.transaction);
    construire();
    colonnes();

    LogiqueEditeur& l = *logique_;
    l.etatChange = [this] { appliquerEtat(); };
    l.demanderMotDePasse = [this] {
        TFPassword dialogue(horloge_, this);
        // Accepted only when the password dialog is accepted and its text passes mdpValideB.
        return dialogue.exec() == QDialog::Accepted && dialogue.mdpValideB(dialogue.Password->text());
    };
    // Checked against the call's connection module each time the logic asks.
    l.gestionInterPossible = [this] { return TFExpE_GestionInterfaces::gestionInterPossible(*appel_.FConnexion_mod); };
    l.ouvrirInterfaces = [this] {
        TFExpE_GestionInterfaces interfaces(*appel_.FConnexion_mod, this);
        interfaces.exec();
    };
    l.ouvrirCorrespondances = [this](const QString& process) {
        // Created on first use and kept for later openings while this window lives.
        if (!FExpE_Corres)
            FExpE_Corres = std::make_unique<TFExpE_Corres>(appel_);
        FExpE_Corres->configCorrespondance(process);
    };
    l.editerExpression = [this](QString& expression) {
        TFUExpE_EditDws editeur(dm_, this);
        editeur.memoScript->setPlainText(expression);
        // On cancel the expression is left untouched and false is returned.
        if (editeur.exec() != QDialog::Accepted)
            return false;
        expression = editeur.memoScript->toPlainText();
        return true;
    };
    // Suspends grid painting while the logic asks, and resumes it afterwards.
    l.gelerAffichage = [this](bool gele) { JvDBGrid1->setUpdatesEnabled(!gele); };

    // Closes the help balloon (eventFilter).
    qApp->installEventFilter(this);

    // Designed for the reference screen; fitted to the one it opens on.
    resize(1270, 900);
    // Runs after the design size is set, so it measures 1270×900 against the screen and reports
    // its own errors.
    adapterEcran(*this, false);
}

TFExpE_Main::~TFExpE_Main()
{
    // Runs only when the window goes without terminer having allowed it.
    if (!sortieAutorisee_)
        logique_->fermeture();
}

void TFExpE_Main::construire()
{
    auto* racine = new QVBoxLayout(this);

    auto* haut = new QHBoxLayout;
    SFic = new QComboBox(this);
    SFic->setObjectName(QStringLiteral("SFic"));
    SFic->setEditable(false);
    SFic->setMinimumWidth(220);
    btAjouter = bouton(this, QStringLiteral("+"), QStringLiteral("Ajouter un paramétrage d'exportation"), "btAjouter");
    btSupprimer =
        bouton(this, QStringLiteral("-"), QStringLiteral("Supprimer un paramétrage d'exportation"), "btSupprimer");
    btExporter = bouton(this, QString(), QStringLiteral("Exporter le paramétrage"), "btExporter");
    btExporter->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btImporter = bouton(this, QString(), QStringLiteral("Importer un paramétrage"), "btImporter");
    btImporter->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    panelBtModif = new QFrame(this);
    panelBtModif->setObjectName(QStringLiteral("panelBtModif"));
    auto* modif = new QHBoxLayout(panelBtModif);
    modif->setContentsMargins(0, 0, 0, 0);
    // These two sit on panelBtModif, which appliquerEtat shows or hides as a whole.
    btSelectionner = bouton(panelBtModif, QStringLiteral("☑"), QStringLiteral("Sélectionner tout"), "btSelectionner");
    btDeselectionner =
        bouton(panelBtModif, QStringLiteral("☐"), QStringLiteral("Déselectionner tout"), "btDeselectionner");
    modif->addWidget(btSelectionner);
    modif->addWidget(btDeselectionner);
    btAide = bouton(this, QStringLiteral("?"), QStringLiteral("Aide"), "btAide");
    btCadenas = bouton(this, QStringLiteral("🔒"), QStringLiteral("Mode Tessamont"), "btCadenas");
    // Without a font that has the padlock, a drawn one.
    if (!QFontMetrics(btCadenas->font()).inFontUcs4(0x1F512)) {
        btCadenas->setIcon(cadenasDessine());
        btCadenas->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    btInterface = new QPushButton(QStringLiteral("Gestion Interface"), this);
    btInterface->setObjectName(QStringLiteral("btInterface"));
    // Hidden until appliquerEtat finds the state allows it.
    btInterface->setVisible(false);
    for (QWidget* w :
         {static_cast<QWidget*>(SFic), static_cast<QWidget*>(btAjouter), static_cast<QWidget*>(btSupprimer),
          static_cast<QWidget*>(btExporter), static_cast<QWidget*>(btImporter), static_cast<QWidget*>(panelBtModif)})
        haut->addWidget(w);
    haut->addStretch(1);
    haut->addWidget(btInterface);
    haut->addWidget(btCadenas);
    haut->addWidget(btAide);
    racine->addLayout(haut);

    JvDBGrid1 = new widgets::DataGrid(this);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setRowHeight(22);
    JvDBGrid1->setTitleHeight(50);
    JvDBGrid1->setAlternatingRowColors(true);
    racine->addWidget(JvDBGrid1, 1);

    navigateur = new widgets::DbNavigator(this);
    navigateur->setObjectName(QStringLiteral("navigateur"));
    racine->addWidget(navigateur, 0, Qt::AlignLeft);

    auto* bas = new QHBoxLayout;
    btCorrespondance = new QPushButton(QStringLiteral("Correspondance"), this);
    btApercu = new QPushButton(QStringLiteral("Aperçu"), this);
    btApercu->setObjectName(QStringLiteral("btApercu"));
    btApercu->setToolTip(QStringLiteral("Les 50 premières lignes du fichier, sans rien enregistrer"));
    btAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btEnregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    btCorrespondance->setObjectName(QStringLiteral("btCorrespondance"));
    btAnnuler->setObjectName(QStringLiteral("btAnnuler"));
    btEnregistrer->setObjectName(QStringLiteral("btEnregistrer"));
    for (QPushButton* b : {btCorrespondance, btApercu, btAnnuler, btEnregistrer}) {
        // None of them is auto-default, so Enter in a grid cell presses none of them.
        b->setAutoDefault(false);
        b->setMinimumSize(120, 32);
    }
    bas->addWidget(btCorrespondance);
    bas->addWidget(btApercu);
    bas->addStretch(1);
    bas->addWidget(btAnnuler);
    bas->addWidget(btEnregistrer);
    racine->addLayout(bas);

    // The help balloon: the text in a fixed-pitch font, titled "Aide" with the information icon.
    bulleAide = new QFrame(this, Qt::ToolTip);
    bulleAide->setObjectName(QStringLiteral("bulleAide"));
    bulleAide->setFrameShape(QFrame::Box);
    bulleAide->setAutoFillBackground(true);
    QPalette p = bulleAide->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    bulleAide->setPalette(p);
    auto* bulle = new QVBoxLayout(bulleAide);
    auto* titre = new QHBoxLayout;
    auto* icone = new QLabel(bulleAide);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    auto* titreTexte = new QLabel(QStringLiteral("<b>Aide</b>"), bulleAide);
    titre->addWidget(icone);
    titre->addWidget(titreTexte, 1);
    bulle->addLayout(titre);
    auto* texte = new QLabel(Aide1(), bulleAide);
    texte->setObjectName(QStringLiteral("Aide1"));
    texte->setFont(QFont(QStringLiteral("Courier"), 9));
    texte->setTextFormat(Qt::PlainText);
    bulle->addWidget(texte);

    // activated is emitted only on a user choice. The combo is refilled afterwards, so a refused
    // choice shows the current definition again.
    connect(SFic, &QComboBox::activated, this, [this](int i) {
        const QString nom = SFic->itemText(i);
        action([this, nom] { logique_->choisir(nom); });
        // A line that could not be saved keeps the definition it belongs to on show.
        remplirSFic();
    });
    connect(btAjouter, &QToolButton::clicked, this, [this] { action([this] { logique_->ajouter(); }); });
    connect(btSupprimer, &QToolButton::clicked, this, [this] { action([this] { logique_->supprimer(); }); });
    connect(btExporter, &QToolButton::clicked, this, [this] { action([this] { logique_->exporter(); }); });
    connect(btImporter, &QToolButton::clicked, this, [this] { action([this] { logique_->importer(); }); });
    connect(btSelectionner, &QToolButton::clicked, this,
            [this] { action([this] { logique_->toutSelectionner(true); }); });
    connect(btDeselectionner, &QToolButton::clicked, this,
            [this] { action([this] { logique_->toutSelectionner(false); }); });
    connect(btAide, &QToolButton::clicked, this, [this] { montrerAide(); });
    connect(btCadenas, &QToolButton::clicked, this, [this] { action([this] { logique_->cadenas(); }); });
    connect(btInterface, &QPushButton::clicked, this, [this] { action([this] { logique_->gestionInterface(); }); });
    connect(btCorrespondance, &QPushButton::clicked, this, [this] { action([this] { logique_->correspondance(); }); });
    connect(btApercu, &QPushButton::clicked, this, [this] { action([this] { apercu(); }); });
    // Closes only when enregistrer returns true without throwing.
    connect(btEnregistrer, &QPushButton::clicked, this, [this] {
        bool fermer = false;
        action([&] { fermer = logique_->enregistrer(); });
        if (fermer)
            terminer(QDialog::Accepted);
    });
    connect(btAnnuler, &QPushButton::clicked, this, [this] {
        bool fermer = false;
        action([&] { fermer = logique_->annuler(); });
        if (fermer)
            terminer(QDialog::Rejected);
    });
    // A lookup column sorts by NTABLE rather than by its field.
    connect(JvDBGrid1, &widgets::DataGrid::titleClicked, this, [this](int colonne) {
        const Column& c = JvDBGrid1->dataModel().column(colonne);
        const QString champ = c.kind == widgets::ColumnKind::Lookup ? QStringLiteral("NTABLE") : c.field;
        action([this, champ] { logique_->trierPar(champ); });
    });
}

void TFExpE_Main::colonnes()
{
    JvDBGrid1->setDataSet(&ed_.DSE_ExportDetail);
    navigateur->setDataSet(&ed_.DSE_ExportDetail);
    // Kept in tables_ so the lookup list lives as long as the window.
    tables_ = std::make_shared<widgets::LookupList>(&ed_.IBQ_ListeTable, QStringLiteral("NOMTABLE"),
                                                    QStringLiteral("NOMTABLE"));
    const QString crlf = QStringLiteral("\r\n");
    std::vector<Column> c;
    c.push_back(Column::checkBox(QStringLiteral("EXPD_EXPORT"), QStringLiteral("Actif"), 40));
    c.push_back(Column::text(QStringLiteral("EXPD_NOMFIC"), QStringLiteral("EXPD_NOMFIC")));
    c.push_back(Column::text(QStringLiteral("EXPD_POSITION"), QStringLiteral("ORDRE\nEXPORTATION"), 92));
    c.push_back(Column::text(QStringLiteral("EXPD_LIBELLE"), QStringLiteral("LIBELLE"), 163));
    c.push_back(Column::text(QStringLiteral("EXPD_TABLE"), QStringLiteral("EXPD_TABLE")));
    // Shows EXPD_TABLE as a pick list from IBQ_ListeTable, while the raw EXPD_TABLE column before
    // it is hidden.
    c.push_back(Column::lookupOf(QStringLiteral("EXPD_TABLE"), QStringLiteral("TABLE"), tables_, 30, 110));
    Column champ = Column::rowList(
        QStringLiteral("EXPD_CHAMP"), QStringLiteral("CHAMP"),
        [this](db::DataSet&) { return logique_->champsDeLaLigne(); }, 30, 140);
    champ.dropDownWidth = 300;
    c.push_back(champ);
    c.push_back(Column::text(QStringLiteral("EXPD_TRI"), QStringLiteral("ORDRE\nTRI"), 50));
    Column critere = Column::text(QStringLiteral("EXPD_CRITERE"), QStringLiteral("CRITERES\nSELECTION"), 120);
    critere.titleHint = QStringLiteral("Critères de Selection séparés par des virgules") + crlf
                        + QStringLiteral("Usagers : IN ('10','11'....)") + crlf
                        + QStringLiteral("        : LIKE ('10%')");
    c.push_back(critere);
    Column format = Column::picks(
        QStringLiteral("EXPD_FORMAT"), QStringLiteral("FORMAT"),
        {QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("?"), QStringLiteral("N"), QStringLiteral("F")}, 60);
    format.titleHint = QStringLiteral("(A)lphanumerique\n(D)ate\n(?)Heure\n(N)umerique\n(F)loat");
    c.push_back(format);
    c.push_back(
        Column::picks(QStringLiteral("EXPD_MASQUE"), QStringLiteral("MASQUE"),
                      {QStringLiteral("cadreAvecZeros"), QStringLiteral("cadreAvecX"), QStringLiteral("cadreADroite"),
                       QStringLiteral("cadreAGauche"), QStringLiteral("hh:mm"), QStringLiteral("dd/mm/yyyy")},
                      110));
    c.push_back(Column::text(QStringLiteral("EXPD_DEBUT"), QStringLiteral("DEBUT"), 50));
    c.push_back(Column::text(QStringLiteral("EXPD_LONGUEUR"), QStringLiteral("LONGUEUR"), 75));
    Column expression = Column::ellipsis(
        QStringLiteral("EXPD_EXPRESSION"), QStringLiteral("EXPRESSION"),
        [this](db::DataSet&) { action([this] { logique_->modifierExpression(); }); }, 190);
    expression.titleHint = QStringLiteral("Script à implémenter");
    c.push_back(expression);
    // Long texts are read in full from the cell's hint.
    for (Column& col : c)
        if (col.kind == widgets::ColumnKind::Text || col.kind == widgets::ColumnKind::Ellipsis) {
            const QString f = col.field;
            // f is copied into the hint, so each column reads its own field.
            col.cellHint = [f](const widgets::RecordView& r) { return r.text(f).trimmed(); };
        }
    JvDBGrid1->setColumns(std::move(c));
    // Indices follow the push order above: 1 is EXPD_NOMFIC and 4 the raw EXPD_TABLE.
    JvDBGrid1->setColumnHidden(1, true);
    JvDBGrid1->setColumnHidden(4, true);
}

QString TFExpE_Main::Aide1() const
{
    return LogiqueEditeur::texteAide().join(u'\n');
}

void TFExpE_Main::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The logic's montrer runs on the first showing only.
    if (dejaMontre_)
        return;
    dejaMontre_ = true;
    action([this] { logique_->montrer(); });
}

void TFExpE_Main::appliquerEtat()
{
    const EtatEditeur& e = logique_->etat();
    // Reached through etatChange whenever the logic's state changes.
    remplirSFic();
    panelBtModif->setVisible(e.definitionModifiable);
    JvDBGrid1->setReadOnly(e.grilleLectureSeule);
    // 5 and 6 are the TABLE lookup and the CHAMP list in colonnes' order; changing that order
    // means changing these.
    for (int colonne : {5, 6})
        JvDBGrid1->dataModel().setColumnReadOnly(colonne, !e.colonnesTableChampModifiables);
    navigateur->setVisibleButtons(e.boutonsNavigateur);
    btSupprimer->setVisible(e.boutonMoinsVisible);
    btCadenas->setVisible(e.boutonCadenasVisible);
    btInterface->setVisible(e.boutonInterfaceVisible);
    QPalette p = JvDBGrid1->palette();
    // The window's colour while the definition is modifiable, grey otherwise; alternate rows are
    // slightly darker in both cases.
    p.setColor(QPalette::Base, e.definitionModifiable ? palette().color(QPalette::Window) : kGrisLectureSeule);
    p.setColor(QPalette::AlternateBase,
               e.definitionModifiable ? palette().color(QPalette::Window).darker(106) : kGrisLectureSeule.darker(106));
    JvDBGrid1->setPalette(p);
    JvDBGrid1->viewport()->update();
    // The current line's rule runs at each keystroke's first change: the cell being
    // typed in keeps the focus.
    if (isVisible() && !JvDBGrid1->delegate().openEditor())
        JvDBGrid1->setFocus();
}

// Example: noms {A, B} and a new definition C give {C, A, B}, with C at index 0. An empty name
// selects nothing.
void TFExpE_Main::remplirSFic()
{
    const QStringList& noms = logique_->noms();
    const QString nom = logique_->SFic();
    QStringList liste = noms;
    // A new definition has no line yet: it is shown all the same.
    if (!nom.isEmpty() && !liste.contains(nom))
        liste.prepend(nom);
    QStringList actuels;
    for (int i = 0; i < SFic->count(); ++i)
        actuels << SFic->itemText(i);
    // Keeps the refill from emitting index changes.
    const QSignalBlocker bloque(SFic);
    // The items are rebuilt only when the list changed.
    if (actuels != liste) {
        SFic->clear();
        SFic->addItems(liste);
    }
    SFic->setCurrentIndex(liste.indexOf(nom));
}

void TFExpE_Main::montrerAide()
{
    // Reads and clears the flag in one step.
    if (std::exchange(aideFermeeSurBouton_, false))
        return;
    bulleAide->adjustSize();
    const QPoint sous = btAide->mapToGlobal(QPoint(btAide->width(), btAide->height()));
    // Placed under "?" with the right edges aligned.
    bulleAide->move(sous.x() - bulleAide->width(), sous.y());
    bulleAide->show();
}

void TFExpE_Main::fermerAide()
{
    bulleAide->hide();
}

bool TFExpE_Main::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* souris = static_cast<QMouseEvent*>(event);
            // One press reaches the window, then the widget under it: it counts once.
            if (souris->timestamp() == dernierAppui_)
                break;
            dernierAppui_ = souris->timestamp();
            const QPoint ou = souris->globalPosition().toPoint();
            // The button's own rectangle, in its own coordinates.
            const bool surAide = btAide->isVisible() && btAide->rect().contains(btAide->mapFromGlobal(ou));
            // The click that closes the balloon on "?" must not open it again.
            aideFermeeSurBouton_ = bulleAide->isVisible() && surAide;
            fermerAide();
            break;
        }
        case QEvent::KeyPress:
            // Escape is consumed only while the balloon is shown.
            if (bulleAide->isVisible() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                fermerAide();
                return true;
            }
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void TFExpE_Main::hideEvent(QHideEvent* event)
{
    fermerAide();
    QDialog::hideEvent(event);
}

void TFExpE_Main::action(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ERefusLigne&) {
        // already shown by the check that refused
    } catch (const std::exception& e) {
        widgets::DataSetModel::showError(e);
    }
}

void TFExpE_Main::terminer(int resultat)
{
    // Set before done, so the destructor skips fermeture.
    sortieAutorisee_ = true;
    done(resultat);
}

// Does nothing, so Escape and any other reject leave the window open.
void TFExpE_Main::reject() {}

void TFExpE_Main::keyPressEvent(QKeyEvent* event)
{
    // Escape is swallowed, so QDialog never rejects through it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFExpE_Main::closeEvent(QCloseEvent* event)
{
    // The close box is refused until terminer allows it.
    if (!sortieAutorisee_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFExpE_Main::apercu()
{
    // The line being typed is posted with its checks first; the preview reads it as it is,
    // and leaves it pending.
    logique_->quitterLigneEnCours();
    // The preview runs on the definition named in the combo.
    TFExpE_Apercu fenetre(dm_, SFic->currentText(), this);
    // Shown first, then filled, from inside its own loop.
    QTimer::singleShot(0, &fenetre, [&fenetre] { fenetre.actualiser(); });
    // exec blocks until the preview closes, so the timer's reference to the local window stays
    // valid; the timer is tied to fenetre and would not fire once it is gone.
    fenetre.exec();
}

}  // namespace varen
