#include "export/ExpE_Edit.h"

#include "export/ExpE_Demande.h"
#include "export/ExpE_Mod.h"
#include "export/ExpE_Requete.h"
#include "export/ExpE_Valeur.h"
#include "platform/ansi_text_file.h"
#include "platform/codepage.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/regional/date_text.h"

#include <QDateTime>
#include <algorithm>
#include <memory>
#include <optional>

namespace varen {

namespace {

// The index of the column PESEE.CLASSEMENT among the exported ones, -1 when absent.
int colonneClassement(db::DataSet& q, int colonnes)
{
    for (int i = kColonnesCle; i < colonnes; ++i) {
        const db::Field& f = q.field(i);
        if (f.relationName() == QLatin1String("PESEE") && f.originName() == QLatin1String("CLASSEMENT"))
            return i;
    }
    return -1;
}

// Whether the rows read still show the data as the connection sees it now: nothing but
// read-only selects run since they were read, no transaction started or ended other
// than the run's own (whose retaining rollbacks then undo nothing the rows show), and
// no pending insert, update or delete in it when they were read. Other workstations
// are not seen.
class LectureInchangee {
public:
    explicit LectureInchangee(db::DataSet& q)
        : base_(q.database()),
          tr_(q.transaction()),
          valable_(base_ && tr_ && !tr_->pendingWrites()),
          instructions_(base_ ? base_->statementCount() : 0),
          autresBornes_(autresBornes())
    {
    }
    bool operator()() const
    {
        return valable_ && base_->statementCount() == instructions_ && autresBornes() == autresBornes_;
    }

private:
    std::uint64_t autresBornes() const { return base_ && tr_ ? base_->boundaryCount() - tr_->boundaryCount() : 0; }
    db::Database* base_;
    db::Transaction* tr_;
    bool valable_;
    std::uint64_t instructions_, autresBornes_;
};

// What DEBUG shows: the statement the definition means, for its author, then the one that
// runs (without the joins that cannot change the rows, with the classification column the
// run reads), for whoever times it. Each heading is an SQL comment: the whole text can be
// pasted into an SQL tool.
QString texteDebug(const QStringList& definition, const QStringList& executee)
{
    return QStringLiteral("-- Requête de la définition :\n") + definition.join(QLatin1Char('\n'))
           + QStringLiteral("\n\n-- Requête exécutée :\n") + executee.join(QLatin1Char('\n'));
}

// The header line: each exported line's label at its length, each followed by sep.
QString ligneEntete(const ExpDefinition& def, const QString& sep)
{
    QString ligne;
    for (int index : def.exportees) {
        const ExpLigne& l = def.lignes[size_t(index)];
        if (!l.longueurNul)
            ligne += l.libelle.leftJustified(l.longueur < 0 ? 0 : l.longueur, ' ', true);
        ligne += sep;
    }
    return ligne;
}

// The progress window of a run, when it has one: the period, the sort order once the
// statement has it, and the bar over the rows.
class Avancement {
public:
    Avancement(platform::Progress* fenetre, const DemandeExport& demande)
        : fenetre_(fenetre), du_(QStringLiteral("Du ") + demande.dateDeb), au_(QStringLiteral("Au ") + demande.dateFin)
    {
        if (!fenetre_)
            return;
        fenetre_->setCaption(QStringLiteral("Exporation : ") + demande.code);
        texte();
        fenetre_->setPosition(0);
    }
    void tri(const QString& t)
    {
        tri_ = t;
        texte();
    }
    // Whether the bar wants the number of rows before the first is written.
    bool veutCompte() const { return fenetre_ && fenetre_->showsProgress(); }
    int lignes = 0;  // the bar's size, when known
    void demarrer()
    {
        if (fenetre_)
            fenetre_->setRange(lignes);
    }
    void suivante()
    {
        // A count that missed rows added since does not run the bar past its end.
        if (fenetre_)
            fenetre_->setPosition(std::min(++position_, lignes));
    }

private:
    void texte()
    {
        if (fenetre_)
            fenetre_->setText(du_ + '\n' + au_ + (tri_.isEmpty() ? QString() : '\n' + tri_));
    }
    platform::Progress* fenetre_;
    const QString du_, au_;
    QString tri_;
    int position_ = 0;
};

// Where a run writes: a file, the market line's string, or a preview. The run hands it
// the values of the rows it writes, row after row; a sink decides where they go and when
// it has had enough.
class Sortie {
public:
    explicit Sortie(QString separateur) : sep(std::move(separateur)) {}
    virtual ~Sortie() = default;
    const QString sep;  // after each value
    QString resultat;  // what the run returns

    // The statement is open: false ends the run there, before any header, when its rows
    // are not to be written.
    virtual bool ouverte(db::DataSet& q, const ExpDefinition& def, int colonnesCachees) = 0;
    // The header line; true when the run ends with it.
    virtual bool entete(const QString& ligne) = 0;
    // Before each row: false when the sink takes no more.
    virtual bool encore() { return true; }
    // Whether a value that fails goes into its cell with its message and the run goes on,
    // instead of ending the run.
    virtual bool garderEchecs() const { return false; }
    // One value of the row being written, with its failure when garderEchecs().
    virtual void valeur(const QString& v, const QString& erreur) = 0;
    // The row is written; false when the run ends with it.
    virtual bool finLigne() = 0;
    // The run ends without an error (or the statement failed to open).
    virtual void fermer() {}
};

// File mode: the file is created (or emptied) before the statement is built, and holds
// what was written when a value ends the run (without a line end).
class SortieFichier : public Sortie {
public:
    SortieFichier(const QString& chemin, int& lignesEcrites)
        : Sortie(QStringLiteral(";")), fichier_(chemin, platform::AnsiTextFile::Mode::Rewrite), lignes_(lignesEcrites)
    {
    }
    bool ouverte(db::DataSet& q, const ExpDefinition&, int) override { return !q.eof(); }
    bool entete(const QString& ligne) override
    {
        fichier_.writeLine(ligne);
        ++lignes_;
        return false;
    }
    void valeur(const QString& v, const QString&) override
    {
        // A file's line goes out value by value, with no line built first.
        fichier_.write(v);
        fichier_.write(sep);
    }
    bool finLigne() override
    {
        fichier_.writeLine();
        ++lignes_;
        return true;
    }
    void fermer() override { fichier_.close(); }

private:
    platform::AnsiTextFile fichier_;
    int& lignes_;
};

// String mode (the market line): the header or the values of one weighing, "|"-separated.
class SortieChaine : public Sortie {
public:
    SortieChaine() : Sortie(QStringLiteral("|")) {}
    // The header comes even when no row is found.
    bool ouverte(db::DataSet&, const ExpDefinition&, int) override { return true; }
    bool entete(const QString& ligne) override
    {
        resultat = ligne;
        return true;
    }
    void valeur(const QString& v, const QString&) override
    {
        resultat += v;
        resultat += sep;
    }
    // One weighing, one line: a joined table with two matching rows (a breed code known in
    // two families) repeats the weighing, and the host would print both lines run together.
    bool finLigne() override { return false; }
};

// The preview: the lines as the file would receive them, and each value with its
// failure, up to apercu.lignesMax lines without reading further rows.
class SortieApercu : public Sortie {
public:
    SortieApercu(ApercuExport& apercu, int& lignesEcrites)
        : Sortie(QStringLiteral(";")), apercu_(apercu), lignes_(lignesEcrites)
    {
    }
    bool ouverte(db::DataSet& q, const ExpDefinition& def, int colonnesCachees) override
    {
        apercu_.titres.clear();
        const int colonnesValeurs = q.fieldCount() - colonnesCachees - kColonnesCle;
        for (int n = 0; n < colonnesValeurs; ++n)
            apercu_.titres << (n < int(def.exportees.size()) ? def.lignes[size_t(def.exportees[size_t(n)])].libelle
                                                             : q.field(kColonnesCle + n).fieldName());
        return !q.eof();
    }
    bool entete(const QString& ligne) override
    {
        ajouter(ligne);
        return false;
    }
    bool encore() override
    {
        if (lignes_ < apercu_.lignesMax)
            return true;
        apercu_.tronque = true;
        return false;
    }
    bool garderEchecs() const override { return true; }
    void valeur(const QString& v, const QString& erreur) override
    {
        cellules_.push_back({v, erreur});
        ligne_ += v;
        ligne_ += sep;
    }
    bool finLigne() override
    {
        ajouter(ligne_);
        ligne_.resize(0);
        apercu_.lignes.push_back(std::move(cellules_));
        cellules_ = {};
        return true;
    }

private:
    // A line as the file would receive it (its code page applied).
    void ajouter(const QString& ligne)
    {
        apercu_.texte += platform::fromAnsi(platform::toAnsi(ligne));
        apercu_.texte += QStringLiteral("\r\n");
        ++lignes_;
    }
    ApercuExport& apercu_;
    int& lignes_;
    QString ligne_;
    std::vector<CelluleApercu> cellules_;
};

// The key of the row being read.
struct Cle {
    qint64 bon = 0, tuerie = 0;
    QString pesee;
};

// One run over its request: the statement prepared from the definition, then the rows
// read and their values computed, each written row handed to the sink.
class Execution {
public:
    Execution(exportation::TDM& dm, const DemandeExport& demande, Avancement& avancement, Sortie& sortie)
        : dm_(dm), demande_(demande), avancement_(avancement), sortie_(sortie), requete_(dm)
    {
    }
    // The statement the definition means (or its reduction) into IBQ_ExpReq, shown when
    // DEBUG asks; the per-row look-ups made ready.
    void preparer(bool jointuresEntieres);
    // The rows read and handed to the sink; whatever ends the run, the statement is closed.
    void lire();

private:
    void lier(db::DataSet& d) const;
    bool ouvrir(bool enFlux);
    int compter();
    void parcourir();
    CelluleApercu valeur(FormateurValeur& formateur, int colonne, const PartiesClassement& parties, const Cle& cle);

    exportation::TDM& dm_;
    const DemandeExport& demande_;
    Avancement& avancement_;
    Sortie& sortie_;
    TRequeteExport requete_;
    ExpDefinition def_;
};

void Execution::preparer(bool jointuresEntieres)
{
    const bool modeChaine = demande_.modeChaine();
    FiltresExport filtres = demande_.filtres;
    filtres.modeChaine = modeChaine;
    requete_.afficheTri = [this](const QString& t) { avancement_.tri(t); };
    // Read once: the statement, the header, the formats and the expressions all come from
    // this reading.
    def_ = dm_.lireDefinition(demande_.code);
    dm_.Debug = demande_.debug;
    requete_.seulesJointuresUtiles = modeChaine && !jointuresEntieres;
    requete_.sansJointuresUniques = !modeChaine && !jointuresEntieres;
    requete_.colonneClassement = !modeChaine;
    requete_.modeLot = demande_.modeLot;
    requete_.construire(def_, filtres.lignes());
    if (dm_.Debug)
        platform::dialogs().message(texteDebug(requete_.requeteDefinition(), dm_.IBQ_ExpReq.sql()));

    // The run's per-row look-ups read one row of tables: they keep no row and leave the
    // transaction as it was, so that an evaluation that ran no statement has nothing to
    // roll back (db::Transaction::rollbackRetaining).
    for (db::Query* l : {&dm_.IBQ_Pesee, &dm_.IBQ_Ante, &dm_.IBQ_Incident, &dm_.IBQ_Lesion, &dm_.IBQ_Dsd}) {
        l->close();  // each look-up opens it again
        l->setReadOnlySelect(true);
        l->setUnidirectional(true);
    }
}

void Execution::lier(db::DataSet& d) const
{
    d.paramByName(QStringLiteral("PDATEDEB")).setAsDateTime(platform::strToDateTime(demande_.dateDeb));
    d.paramByName(QStringLiteral("PDATEFIN")).setAsDateTime(platform::strToDateTime(demande_.dateFin));
    if (demande_.modeChaine()) {
        d.paramByName(QStringLiteral("PBON")).setAsInteger(demande_.noBon);
        d.paramByName(QStringLiteral("PTUERIE")).setAsInteger(demande_.noTuerie);
        d.paramByName(QStringLiteral("PPESEE")).setAsString(demande_.noPesee);
    }
}

void Execution::lire()
{
    db::Query& q = dm_.IBQ_ExpReq;
    q.close();
    // The rows are written as they are fetched, one kept at a time. A statement that only
    // reads tables does not count as work of the connection, so the scripts' retaining
    // rollbacks and the classification read with the row still know when nothing changed.
    // Writes not yet committed when the run starts would be undone by the first script's
    // retaining rollback, and the rows fetched after it would no longer show them: such a
    // run reads every row first, as the data stands when it starts.
    // Under a savepoint (a preview) those rollbacks go back to it and leave the writes made
    // before it: the rows stay as they were read.
    const bool enFlux = !(dm_.transaction && dm_.transaction->active() && dm_.transaction->pendingWrites()
                          && dm_.transaction->openSavepoints() == 0);
    // Whatever ends the run, the statement is closed and its reading switches go back.
    struct Garde {
        db::Query& q;
        ~Garde()
        {
            q.close();
            q.setUnidirectional(false);
            q.setReadOnlySelect(false);
        }
    } garde{q};
    q.setUnidirectional(enFlux);
    q.setReadOnlySelect(requete_.lectureSeule());
    if (!ouvrir(enFlux))
        return;
    if (!sortie_.ouverte(q, def_, requete_.colonnesCachees())) {
        q.close();
        sortie_.fermer();
        return;
    }
    avancement_.demarrer();
    if (demande_.entete && sortie_.entete(ligneEntete(def_, sortie_.sep)))
        return;
    parcourir();
    q.close();
    sortie_.fermer();
}

// Opens the statement. One that fails is shown ("Erreur : " and the message) and ends the
// run: false in string mode, the error raised again otherwise.
bool Execution::ouvrir(bool enFlux)
{
    db::Query& q = dm_.IBQ_ExpReq;
    lier(q);
    try {
        q.open();
        if (!enFlux) {
            q.fetchAll();
            q.first();
            avancement_.lignes = q.recordCount();
        } else if (avancement_.veutCompte() && !q.eof()) {
            avancement_.lignes = compter();
        }
    } catch (const EDatabaseError& e) {
        q.close();
        platform::dialogs().message(QStringLiteral("Erreur : ") + e.message());
        sortie_.fermer();
        // An empty result would tell the host the export succeeded and it would send the
        // empty file on: the error goes back like any other that ends the run.
        if (!demande_.modeChaine())
            throw;
        return false;
    }
    return true;
}

// The progress bar's size: the rows counted by the server before the first is written,
// without reading them.
int Execution::compter()
{
    db::Query compte(dm_.base, dm_.transaction);
    compte.setReadOnlySelect(requete_.lectureSeule());
    compte.sql() = requete_.requeteCompte();
    lier(compte);
    compte.open();
    const int lignes = compte.eof() ? 0 : int(compte.field(0).asInteger());
    compte.close();
    return lignes;
}

void Execution::parcourir()
{
    db::Query& q = dm_.IBQ_ExpReq;
    FormateurValeur formateur(dm_, def_, sortie_.sep);
    PartiesClassement parties;
    // The classification VerifClassement would read again by the row's key is the row's
    // own PESEE.CLASSEMENT while nothing can have changed it since the rows were read.
    const int colonnes = q.fieldCount() - requete_.colonnesCachees();
    const int classement = requete_.colonnesCachees() > 0 ? colonnes : colonneClassement(q, colonnes);
    const LectureInchangee inchangee(q);
    qint64 derniereSeconde = QDateTime::currentSecsSinceEpoch();
    std::optional<Cle> precedente;
    for (; !q.eof(); q.next()) {
        if (!sortie_.encore())
            break;
        avancement_.suivante();
        Cle cle{q.field(0).asInteger(), q.field(1).asInteger(), q.field(2).asString()};
        // A weighing VerifClassement does not find keeps the previous row's parts.
        if (classement >= 0 && inchangee())
            analyseClassement(q.field(classement).asString(), true, parties);
        else if (auto lues = dm_.VerifClassement(int(cle.bon), int(cle.tuerie), cle.pesee, true))
            parties = std::move(*lues);
        // Lot mode writes the first weighing of each lot; the others still run their scripts.
        const bool saute =
            demande_.modeLot && precedente && cle.bon == precedente->bon && cle.tuerie == precedente->tuerie;
        for (int i = kColonnesCle; i < colonnes; ++i) {
            const CelluleApercu v = valeur(formateur, i, parties, cle);
            if (!saute)
                sortie_.valeur(v.valeur, v.erreur);
        }
        precedente = std::move(cle);
        if (!saute && !sortie_.finLigne())
            break;
        const qint64 maintenant = QDateTime::currentSecsSinceEpoch();
        if (maintenant != derniereSeconde) {
            derniereSeconde = maintenant;
            platform::dialogs().processEvents();
        }
    }
}

// One value of the row: formatted, then through its line's script unless special. A
// script's failure gives an empty value; a failure that ends the run otherwise (a
// conversion) goes into the cell when the sink keeps failures.
CelluleApercu Execution::valeur(FormateurValeur& formateur, int colonne, const PartiesClassement& parties,
                                const Cle& cle)
{
    db::Field& champ = dm_.IBQ_ExpReq.field(colonne);
    CelluleApercu c;
    if (!sortie_.garderEchecs()) {
        bool speciale = false;
        c.valeur = formateur.valeur(champ, parties, speciale);
        if (!speciale) {
            QString erreur;
            c.valeur = dm_.traitementDws(c.valeur, int(cle.bon), int(cle.tuerie), cle.pesee,
                                         formateur.expression(colonne), erreur);
            if (!erreur.isEmpty())
                c.valeur.clear();
        }
        return c;
    }
    try {
        bool speciale = false;
        c.valeur = formateur.valeur(champ, parties, speciale);
        if (!speciale) {
            QString moteur;
            c.valeur = dm_.traitementDws(c.valeur, int(cle.bon), int(cle.tuerie), cle.pesee,
                                         formateur.expression(colonne), c.erreur, &moteur);
            if (!c.erreur.isEmpty()) {
                c.valeur.clear();
                if (!moteur.trimmed().isEmpty())
                    c.erreur += QStringLiteral(": ") + moteur.trimmed();
            }
        }
    } catch (const Exception& e) {
        c.valeur.clear();
        c.erreur = e.message();
    }
    return c;
}

std::unique_ptr<Sortie> sortiePour(const DemandeExport& demande, ApercuExport* apercu, int& lignesEcrites)
{
    if (demande.modeChaine())
        return std::make_unique<SortieChaine>();
    if (apercu)
        return std::make_unique<SortieApercu>(*apercu, lignesEcrites);
    return std::make_unique<SortieFichier>(demande.fichier, lignesEcrites);
}

}  // namespace

TFExpE_Edit::TFExpE_Edit(exportation::TDM& dm) : dm_(dm) {}

TFExpE_Edit::~TFExpE_Edit() = default;

void TFExpE_Edit::montrer()
{
    if (!fenetre_)
        fenetre_ = platform::dialogs().progress(QStringLiteral("Exportation : "));
}

QString TFExpE_Edit::Edition(const DemandeExport& demande)
{
    lignesEcrites = 0;
    if (afficher)
        montrer();
    Avancement avancement(afficher ? fenetre_.get() : nullptr, demande);
    const std::unique_ptr<Sortie> sortie = sortiePour(demande, apercu, lignesEcrites);
    Execution run(dm_, demande, avancement, *sortie);
    run.preparer(jointuresEntieres);
    run.lire();
    return sortie->resultat;
}

}  // namespace varen
