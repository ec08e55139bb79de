/*
 * Implements the editor's logic over the edition module: it works on its datasets (the lines of
 * the current definition, the list of definition names and the list of tables) and keeps the
 * current name in sFic_. After each change it rebuilds etat_ and reports it through etatChange.
 * What needs a window (password, expression editor, correspondences, interfaces, freezing the
 * grid) goes through optional callbacks that may be left empty. Affiche is the common refresh: it
 * commits retaining, reloads the lines and names, then recomputes the state. Edits stay in one
 * transaction that enregistrer commits and annuler or fermeture roll back; parts already committed
 * retaining stay saved.
 */
#include "config_ui/ExpE_MainLogique.h"

#include "config_ui/ExpE_ModEdition.h"
#include "export/ExpE_Mod.h"
#include "platform/codepage.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"

namespace varen {

using widgets::NavButton;
using widgets::NavButtons;

namespace {

// The prompt's initial text: a reply still equal to it, or a cancelled prompt, means no new
// definition.
const QString kNomParDefaut = QStringLiteral("Tapez le nouveau format ici");
// EXPD_NOMFIC holds more, but a definition name is ten characters everywhere it is typed.
constexpr int kLongueurNom = 10;

// A one-button dialog; Information unless a kind is given.
void message(const QString& texte, platform::MsgKind genre = platform::MsgKind::Information)
{
    platform::dialogs().message(texte, platform::MsgButtons::Ok, genre);
}

// A name the database and the definition files can hold: not blank, and every character
// in the code page of the sites.
QString refusNom(const QString& nom)
{
    // Blank or whitespace-only names are refused, e.g. "   ".
    if (nom.trimmed().isEmpty())
        return QStringLiteral("Le nom du format est vide.");
    // Round trip through the ANSI code page: a character it lacks comes back different, so the
    // name is refused; an empty result means the name is accepted.
    if (platform::fromAnsi(platform::toAnsi(nom)) != nom)
        return QStringLiteral("Le nom du format contient des caractères que la base ne peut pas garder : ") + nom;
    return {};
}

}  // namespace

// The three built-in definitions, which Affiche makes read-only; the comparison is exact, with no
// trimming and no case folding.
bool LogiqueEditeur::estIntegree(const QString& nom)
{
    return nom == QLatin1String("DETAIL") || nom == QLatin1String("DETAIL_COM") || nom == QLatin1String("MCH_NORM_N");
}

// One entry per balloon line, with empty strings as blank separator lines.
QStringList LogiqueEditeur::texteAide()
{
    return {QStringLiteral("NOM EXPORTATION : Nom de paramétrage de l'exportation"),
            QString(),
            QStringLiteral("ORDRE EXPORTATION : N° d'ordre dans le fichier d'exportation"),
            QString(),
            QStringLiteral("TABLE : Nom de table dans la base VAREN"),
            QStringLiteral("        Ou liste non conformité ante mortem"),
            QStringLiteral("        Ou liste incidents"),
            QStringLiteral("        Ou liste lésions"),
            QString(),
            QStringLiteral("CHAMP : Nom du champ d'une table dans la base VAREN"),
            QStringLiteral("        Ou champ vide"),
            QStringLiteral("        Ou champ fixe (la valeur doit être mise dans EXPRESSION"),
            QString(),
            QStringLiteral("EXPORT : (OUI/NON)"),
            QString(),
            QStringLiteral("ORDRE DE TRI : Ordre de tri dans le fichier d'exportation"),
            QString(),
            QStringLiteral("CRITERES DE SELECTION : Usagers :     IN ('10','11'....) "),
            QStringLiteral("                        Fournisseur : LIKE ('10%') "),
            QString(),
            QStringLiteral("FORMAT : (A)lphanumerique, (D)ate, (?)Heure, (N)umerique, (F)loat"),
            QString(),
            QStringLiteral("MASQUE : Formattage du champ dans le fichier d'exportation"),
            QStringLiteral("         cadre         : Cadre la valeur avec espace sur x LONGUEUR"),
            QStringLiteral("         cadreAvecZero : Cadre la valeur avec des 0 sur x LONGUEUR"),
            QStringLiteral("         partie        : Partie d'une valeur (à renseigner DEBUT et LONGUEUR)"),
            QString(),
            QStringLiteral("EXPRESSION : resultat := CORRESPONDANCE(XX,XX,XX) "),
            QString(),
            QStringLiteral("Remarque : Si le nom du format est du type XXXX_LOT : Tri par bon/tuerie + une seule "
                           "ligne par tuerie")};
}

LogiqueEditeur::LogiqueEditeur(exportation::TDM& dm, TDM_Edition& edition, db::Transaction& transaction)
    : dm_(dm), ed_(edition), transaction_(transaction)
{
    // Routes the edition module's grid-state changes into etat_; the lambda captures this, hence
    // the reset in the destructor.
    ed_.onEtatGrille = [this](bool lectureSeule) { appliquerRegleLigne(lectureSeule); };
}

LogiqueEditeur::~LogiqueEditeur()
{
    // Cleared so the edition module never calls into a destroyed logic object.
    ed_.onEtatGrille = {};
}

void LogiqueEditeur::signaler()
{
    // With no etatChange set, state changes go unreported.
    if (etatChange)
        etatChange();
}

void LogiqueEditeur::commitRetaining()
{
    // Saves the edits while keeping the transaction open; does nothing when no transaction is
    // active.
    if (transaction_.active())
        transaction_.commitRetaining();
}

// The definition module's rule, run whenever the current line or its data changes.
void LogiqueEditeur::appliquerRegleLigne(bool lectureSeule)
{
    // Overrides the read-only flag Affiche set, until the next Affiche.
    etat_.grilleLectureSeule = lectureSeule;
    etat_.boutonMoinsVisible = ed_.boutonSupprimerVisible;
    signaler();
}

void LogiqueEditeur::montrer()
{
    // The editor always opens on DETAIL, a built-in definition, so it starts read-only.
    sFic_ = QStringLiteral("DETAIL");
    Affiche();
}

void LogiqueEditeur::Affiche()
{
    // Commits retaining before the datasets are closed and reopened, then derives every flag from
    // whether sFic_ is built-in.
    commitRetaining();
    RafraichirDetail();
    RafraichirFichier();
    const bool modifiable = !estIntegree(sFic_);
    etat_.definitionModifiable = modifiable;
    etat_.grilleLectureSeule = !modifiable;
    // Browsing buttons always; Insert and Delete only for a modifiable definition.
    etat_.boutonsNavigateur = NavButton::First | NavButton::Prior | NavButton::Next | NavButton::Last | NavButton::Post
                              | NavButton::Cancel | NavButton::Refresh;
    if (modifiable)
        etat_.boutonsNavigateur |= NavButton::Insert | NavButton::Delete;
    // Gates champsDeLaLigne's reload and modifierExpression.
    gestionnairesConnectes_ = modifiable;
    etat_.colonnesTableChampModifiables = modifiable;
    // The padlock shows until the password is accepted; the interface button needs both the
    // password and gestionInterPossible returning true.
    etat_.boutonCadenasVisible = !mdpFormatOk_;
    etat_.boutonInterfaceVisible = mdpFormatOk_ && gestionInterPossible && gestionInterPossible();
    signaler();
}

void LogiqueEditeur::RafraichirDetail()
{
    db::Query& tables = ed_.IBQ_ListeTable;
    tables.close();
    // Replaces the second line of the query text with the filter on ListeTables.
    tables.sql()[1] = QStringLiteral("WHERE RDB$RELATION_NAME IN ") + ed_.ListeTables;
    tables.open();
    db::EditDataSet& lignes = ed_.DSE_ExportDetail;
    lignes.close();
    ed_.nomFicCourant = sFic_;
    // nomFicCourant is set before the open, so the edition module knows the definition being
    // loaded.
    lignes.paramByName(QStringLiteral("PNOMFIC")).setAsString(sFic_);
    lignes.open();
    // Visits the last line, then leaves the cursor on the first.
    lignes.last();
    lignes.first();
}

void LogiqueEditeur::RafraichirFichier()
{
    db::Query& q = ed_.IBQ_ListFichier;
    q.close();
    noms_.clear();
    // Names are trimmed and kept in query order; supprimer falls back on the first.
    for (q.open(); !q.eof(); q.next())
        noms_ << q.field(0).asString().trimmed();
    q.close();
}

void LogiqueEditeur::quitterLigneEnCours()
{
    db::EditDataSet& lignes = ed_.DSE_ExportDetail;
    // Ends any edit or insert on the current line before the cursor or dataset moves.
    if (lignes.active())
        lignes.checkBrowseMode();
}

void LogiqueEditeur::choisir(const QString& nom)
{
    // The pending line is left while the old definition is still open.
    quitterLigneEnCours();
    sFic_ = nom;
    Affiche();
}

bool LogiqueEditeur::trierPar(const QString& champ)
{
    db::EditDataSet& lignes = ed_.DSE_ExportDetail;
    // NTABLE stands for the table column, which is sorted on EXPD_TABLE.
    const QString colonne = champ == QLatin1String("NTABLE") ? QStringLiteral("EXPD_TABLE") : champ;
    // Checked only while the lines are open; a closed dataset goes on to the sort.
    if (lignes.active() && !lignes.findField(colonne))
        return false;  // a calculated field: the database cannot sort on it
    quitterLigneEnCours();
    // The flag is shared by all columns and flips on each call: sorting A gives DESC, then sorting
    // B gives ASC.
    const QString sens = triDec_ ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    triDec_ = !triDec_;
    lignes.close();
    // The third line of the query text holds the ORDER BY; the name parameter is set again before
    // reopening.
    lignes.sql()[2] = QStringLiteral("ORDER BY ") + colonne + u' ' + sens;
    lignes.paramByName(QStringLiteral("PNOMFIC")).setAsString(sFic_);
    lignes.open();
    return true;
}

QStringList LogiqueEditeur::champsDeLaLigne()
{
    db::EditDataSet& lignes = ed_.DSE_ExportDetail;
    // The field list is reloaded for the line's table only when the definition is modifiable;
    // otherwise DSO_Champ keeps its last contents.
    if (gestionnairesConnectes_ && lignes.active())
        ed_.Charge_Champ(lignes.fieldByName(QStringLiteral("EXPD_TABLE")).asString().trimmed());
    QStringList champs;
    db::DataSet* liste = ed_.DSO_Champ.dataSet();
    // Returns an empty list when there is no open field dataset.
    if (!liste || !liste->active())
        return champs;
    for (liste->first(); !liste->eof(); liste->next())
        champs << liste->field(0).asString().trimmed();
    return champs;
}

void LogiqueEditeur::modifierExpression()
{
    db::EditDataSet& lignes = ed_.DSE_ExportDetail;
    // Does nothing on a built-in definition, without an editor callback, or with no lines open.
    if (!gestionnairesConnectes_ || !editerExpression || !lignes.active())
        return;
    QString texte = lignes.fieldByName(QStringLiteral("EXPD_EXPRESSION")).asString();
    // The callback edits texte in place and returns false on cancel.
    if (!editerExpression(texte))
        return;
    // A line already in insert keeps that state instead of switching to edit.
    if (lignes.state() != db::DataSetState::Edit && lignes.state() != db::DataSetState::Insert)
        lignes.edit();
    lignes.fieldByName(QStringLiteral("EXPD_EXPRESSION")).setAsString(texte);
}

void LogiqueEditeur::demanderSiBesoin()
{
    // Once accepted, the password holds for the object's lifetime; a refusal is not remembered, so
    // the next action asks again.
    if (mdpFormatOk_)
        return;
    // A missing callback counts as a refusal; the edition module gets the same flag.
    mdpFormatOk_ = demanderMotDePasse && demanderMotDePasse();
    ed_.motPasseFabricant = mdpFormatOk_;
}

bool LogiqueEditeur::motDePasse()
{
    demanderSiBesoin();
    // Only the actions that need the password warn; cadenas asks silently.
    if (!mdpFormatOk_)
        message(QStringLiteral("Mot de passe incorrect."), platform::MsgKind::Warning);
    return mdpFormatOk_;
}

void LogiqueEditeur::ajouter()
{
    quitterLigneEnCours();
    if (!motDePasse())
        return;
    QString reponse = kNomParDefaut;
    platform::PromptRequest demande;
    demande.caption = QStringLiteral("Nom du format");
    demande.label = QStringLiteral("Nom du format");
    if (platform::dialogs().prompt(demande, reponse) != platform::PromptOutcome::Accepted)
        reponse = kNomParDefaut;
    if (reponse == kNomParDefaut)
        return;
    // Cut to ten characters before the checks, e.g. "ABCDEFGHIJKL" becomes "ABCDEFGHIJ".
    const QString nom = reponse.left(kLongueurNom);
    // Nothing a database or a definition file could not keep becomes a definition.
    if (const QString refus = refusNom(nom); !refus.isEmpty()) {
        message(refus, platform::MsgKind::Warning);
        return;
    }
    // Set even when the name exists, so an existing definition is opened instead of created.
    sFic_ = nom;
    if (dm_.RechercheFic(nom)) {
        message(QStringLiteral("Le format existe déja."), platform::MsgKind::Warning);
    } else {
        ed_.CreeTable(nom);
        RafraichirFichier();
    }
    Affiche();
    RafraichirFichier();
}

void LogiqueEditeur::supprimer()
{
    // Enter answers No: the deletion is committed at once.
    if (platform::dialogs().message(
            QStringLiteral("Voulez vous supprimer le paramètrage : ") + sFic_ + QStringLiteral(" ?"),
            platform::MsgButtons::YesNoDefaultNo, platform::MsgKind::Confirmation)
        != platform::MsgResult::Yes)
        return;
    // Runs in the editor's transaction; the commit below makes it permanent at once, so a later
    // rollback by annuler cannot restore it.
    db::Query suppression(dm_.base, &transaction_);
    suppression.sql() << "DELETE FROM EXPORTDETAIL"
                      << "WHERE EXPD_NOMFIC = :PNOMFIC";
    suppression.paramByName(QStringLiteral("PNOMFIC")).setAsString(sFic_);
    suppression.execSql();
    commitRetaining();
    RafraichirFichier();
    // The first remaining name, or an empty string when none is left.
    sFic_ = noms_.value(0);
    Affiche();
}

void LogiqueEditeur::exporter()
{
    // The file holds the lines as the grid shows them.
    quitterLigneEnCours();
    if (!motDePasse())
        return;
    // Only an explicit No stops; any other answer goes on.
    if (platform::dialogs().message(
            QStringLiteral("Voulez vous exporter le paramètrage : ") + sFic_ + QStringLiteral(" ?"),
            platform::MsgButtons::YesNo, platform::MsgKind::Confirmation)
        == platform::MsgResult::No)
        return;
    // Offered as sFic_.csv; the dialog may change both folder and name.
    QString fichier = sFic_ + QStringLiteral(".csv");
    if (!platform::dialogs().saveFile(QStringLiteral("Non du fichier de paramètrage à exporter"),
                                      QStringLiteral("Paramétrages (*.csv);;Tous (*)"), fichier))
        return;
    try {
        // The busy state ends before any message is shown.
        platform::BusyScope occupe;
        ed_.ExportP(fichier);
    } catch (const Exception& e) {
        // A folder, a read-only place: say so instead of announcing a file that is not there.
        message(QStringLiteral("Erreur exportation : ") + e.message(), platform::MsgKind::Error);
        return;
    }
    message(QStringLiteral("Exportation paramètrage terminée"));
}

void LogiqueEditeur::importer()
{
    quitterLigneEnCours();
    if (!motDePasse())
        return;
    QString fichier;
    if (!platform::dialogs().openFile(QStringLiteral("Non du fichier de paramètrage à importer"),
                                      QStringLiteral("Paramétrages (*.csv);;Tous (*)"), fichier))
        return;
    // The edits made so far are saved apart from the import, which is all or nothing.
    commitRetaining();
    bool reussi = false;
    QString erreur;
    {
        platform::BusyScope occupe;
        // On failure ImportP fills erreur with the reason shown below.
        reussi = ed_.ImportP(fichier, &erreur);
    }
    // One message: the outcome, and why a file was refused.
    if (reussi)
        message(QStringLiteral("Importation paramètrage terminée"));
    else
        message(QStringLiteral("Erreur importation") + QStringLiteral("\n\n") + erreur, platform::MsgKind::Error);
    // Reloads after success or failure alike.
    Affiche();
}

void LogiqueEditeur::toutSelectionner(bool actif)
{
    db::EditDataSet& lignes = ed_.DSE_ExportDetail;
    if (!lignes.active())
        return;
    // The display stays frozen during the loop and is unfrozen on both the normal and the
    // exception path before rethrowing.
    if (gelerAffichage)
        gelerAffichage(true);
    const QString valeur = actif ? QStringLiteral("O") : QStringLiteral("N");
    try {
        // Each line is put in edit and set to O or N; the last edit is posted explicitly, and the
        // cursor ends past the last line.
        for (lignes.first(); !lignes.eof(); lignes.next()) {
            lignes.edit();
            lignes.fieldByName(QStringLiteral("EXPD_EXPORT")).setAsString(valeur);
        }
        if (lignes.state() == db::DataSetState::Edit)
            lignes.post();
    } catch (...) {
        if (gelerAffichage)
            gelerAffichage(false);
        throw;
    }
    if (gelerAffichage)
        gelerAffichage(false);
}

void LogiqueEditeur::cadenas()
{
    // Asks without a warning on refusal, then refreshes the padlock and interface buttons.
    quitterLigneEnCours();
    demanderSiBesoin();
    Affiche();
}

void LogiqueEditeur::gestionInterface()
{
    if (ouvrirInterfaces)
        ouvrirInterfaces();
}

void LogiqueEditeur::correspondance()
{
    // The current line is left and the edits committed retaining before the correspondences open
    // on sFic_.
    quitterLigneEnCours();
    commitRetaining();
    if (ouvrirCorrespondances)
        ouvrirCorrespondances(sFic_);
}

bool LogiqueEditeur::enregistrer()
{
    // The line being edited is part of what the user saves (a new line nobody typed
    // into is not).
    quitterLigneEnCours();
    // A duplicate export order or sort order keeps the editor open with nothing committed.
    if (ed_.VerifExpOrdre(sFic_)) {
        message(QStringLiteral("Ordre d'exporation en double"), platform::MsgKind::Warning);
        return false;
    }
    if (ed_.VerifExpOrder(sFic_)) {
        message(QStringLiteral("Ordre de tri en double"), platform::MsgKind::Warning);
        return false;
    }
    // Committing ends the transaction; true lets the window close.
    if (transaction_.active())
        transaction_.commit();
    return true;
}

bool LogiqueEditeur::annuler()
{
    // Enter stays: leaving drops the edits.
    if (platform::dialogs().message(QStringLiteral("Voulez vous quitter sans enregistrement?"),
                                    platform::MsgButtons::YesCancelDefaultCancel, platform::MsgKind::Confirmation)
        != platform::MsgResult::Yes)
        return false;
    // Drops only what was not already committed retaining by Affiche, importer or supprimer.
    if (transaction_.active())
        transaction_.rollback();
    return true;
}

void LogiqueEditeur::fermeture()
{
    // Rolls back without asking, unlike annuler.
    if (transaction_.active())
        transaction_.rollback();
}

}  // namespace varen
