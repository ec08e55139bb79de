#pragma once
// What the definition editor decides, without widgets: which definition is shown and
// in which mode, the current-row rule's effect, the title-click sort, the password that
// guards the maker's operations, and every button's action with its questions and
// messages (through platform::dialogs()). The window TFExpE_Main only presents the
// state (EtatEditeur) and forwards clicks; tests drive this class directly.
#include "platform/widgets/navigator.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace varen {

namespace exportation {
class TDM;
}
class TDM_Edition;

namespace db {
class Transaction;
}

// What the window shows; etatChange tells it to look again.
struct EtatEditeur {
    // Any definition but the built-in ones: select-all panel, full navigator, table
    // drop-downs, the CHAMP and EXPRESSION handlers, the window's colour.
    bool definitionModifiable = false;
    widgets::NavButtons boutonsNavigateur;
    // The grid's read-only flag: the current-row rule sets it, the display of a
    // definition then overrides it until the current line next changes.
    bool grilleLectureSeule = true;
    bool boutonMoinsVisible = false;
    bool boutonCadenasVisible = true;
    bool boutonInterfaceVisible = false;
    // The TABLE and CHAMP columns offer their drop-downs (ordinary definitions only: a
    // built-in definition's tables and fields are not chosen again).
    bool colonnesTableChampModifiables = false;
};

class LogiqueEditeur {
public:
    // The built-in definitions, first shown read-only.
    static bool estIntegree(const QString& nom);
    // The help text of the "?" button, one line per entry.
    static QStringList texteAide();

    LogiqueEditeur(exportation::TDM& dm, TDM_Edition& edition, db::Transaction& transaction);
    ~LogiqueEditeur();
    LogiqueEditeur(const LogiqueEditeur&) = delete;
    LogiqueEditeur& operator=(const LogiqueEditeur&) = delete;

    // What the window provides: the password question (true when accepted), whether the
    // interface table exists, the interface and correspondence windows, the expression
    // editor (true and the new text when it closed with OK), and a freeze of the grid's
    // display while a select-all walks the lines.
    std::function<bool()> demanderMotDePasse;
    std::function<bool()> gestionInterPossible;
    std::function<void()> ouvrirInterfaces;
    std::function<void(const QString& process)> ouvrirCorrespondances;
    std::function<bool(QString& expression)> editerExpression;
    std::function<void(bool gele)> gelerAffichage;
    // The state changed (a definition displayed, the current line moved...).
    std::function<void()> etatChange;

    const EtatEditeur& etat() const { return etat_; }
    // The definition shown (the text of SFic) and the names the list offers.
    const QString& SFic() const { return sFic_; }
    const QStringList& noms() const { return noms_; }
    bool Tri_Dec() const { return triDec_; }
    bool mdpFormatOk() const { return mdpFormatOk_; }

    // The window's showing: DETAIL, displayed.
    void montrer();
    // Commits pending work and displays SFic in the mode its name calls for.
    void Affiche();
    void RafraichirDetail();
    void RafraichirFichier();
    // A name chosen in SFic.
    void choisir(const QString& nom);
    // A title click on the column of field (NTABLE sorts by EXPD_TABLE); false when the
    // field is not sortable.
    bool trierPar(const QString& champ);
    // The field list the CHAMP drop-down offers for the current line's table (loaded
    // only while the definition's handlers are connected).
    QStringList champsDeLaLigne();
    // The ellipsis of the EXPRESSION column.
    void modifierExpression();

    // Buttons.
    void ajouter();  // "+"
    void supprimer();  // "-"
    void exporter();
    void importer();
    void toutSelectionner(bool actif);
    void cadenas();  // the lock
    void gestionInterface();
    void correspondance();
    // True when the window may close with OK, resp. Cancel.
    bool enregistrer();
    bool annuler();
    // Whatever way the window closes: uncommitted work goes.
    void fermeture();

    // The line being typed is posted with its checks (an insert nobody typed into is
    // dropped) before anything moves away from it; a refused post raises, the user
    // staying where they are.
    void quitterLigneEnCours();

private:
    // Asks the password unless it was accepted already in this window.
    void demanderSiBesoin();
    // The guard of the maker's buttons: "Mot de passe incorrect." when refused.
    bool motDePasse();
    void appliquerRegleLigne(bool lectureSeule);
    void signaler();
    void commitRetaining();

    exportation::TDM& dm_;
    TDM_Edition& ed_;
    db::Transaction& transaction_;
    EtatEditeur etat_;
    QString sFic_;
    QStringList noms_;
    bool triDec_ = false;
    bool mdpFormatOk_ = false;
    bool gestionnairesConnectes_ = false;
};

}  // namespace varen
