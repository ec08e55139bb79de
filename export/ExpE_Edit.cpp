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

}  // namespace

TFExpE_Edit::TFExpE_Edit(exportation::TDM& dm) : dm_(dm) {}

TFExpE_Edit::~TFExpE_Edit() = default;

void TFExpE_Edit::montrer()
{
    if (!fenetre_)
        fenetre_ = platform::dialogs().progress(QStringLiteral("Exportation : "));
}

QString TFExpE_Edit::LigneEntete(const QString& NFic, const QString& sep)
{
    return ligneEntete(dm_.lireDefinition(NFic), sep);
}

QString TFExpE_Edit::ligneEntete(const ExpDefinition& def, const QString& sep)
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

QString TFExpE_Edit::Edition(const QString& NFic, const QString& CHexp, const QString& PUsag, const QString& PFour,
                             const QString& PElev, const QString& PArt, const QString& PFam, const QString& PEsp,
                             const QString& DateDeb, const QString& DateFin, bool Entete, int noBon, int noTuerie,
                             const QString& noPesee, const QString& pLot, const QString& pIdf)
{
    DemandeExport d;
    d.code = NFic;
    d.fichier = CHexp;
    d.filtres = FiltresExport{PUsag, PFour, PElev, PArt, PFam, PEsp, pLot, pIdf};
    d.dateDeb = DateDeb;
    d.dateFin = DateFin;
    d.entete = Entete;
    d.debug = dm_.Debug;
    d.modeLot = modeLot;
    d.noBon = noBon;
    d.noTuerie = noTuerie;
    d.noPesee = noPesee;
    return executer(d);
}

QString TFExpE_Edit::executer(const DemandeExport& demande)
{
    exportation::TDM& dm = dm_;
    QString resultat;
    lignesEcrites = 0;

    platform::Progress* progression = nullptr;
    const QString du = QStringLiteral("Du ") + demande.dateDeb;
    const QString au = QStringLiteral("Au ") + demande.dateFin;
    QString tri;
    auto texte = [&] {
        if (progression)
            progression->setText(du + '\n' + au + (tri.isEmpty() ? QString() : '\n' + tri));
    };
    if (afficher) {
        montrer();
        progression = fenetre_.get();
        progression->setCaption(QStringLiteral("Exporation : ") + demande.code);
        texte();
        progression->setPosition(0);
    }

    const bool modeChaine = demande.modeChaine();
    const QString sep = modeChaine ? QStringLiteral("|") : QStringLiteral(";");
    FiltresExport filtres = demande.filtres;
    filtres.modeChaine = modeChaine;

    ApercuExport* const apercu = modeChaine ? nullptr : this->apercu;
    std::optional<platform::AnsiTextFile> fichier;
    if (!modeChaine && !apercu)
        fichier.emplace(demande.fichier, platform::AnsiTextFile::Mode::Rewrite);
    // The preview's line, as the file would receive it.
    auto ligneApercu = [&](const QString& texte) {
        apercu->texte += platform::fromAnsi(platform::toAnsi(texte));
        apercu->texte += QStringLiteral("\r\n");
    };
    int lignesApercu = 0;

    TRequeteExport requete(dm);
    requete.afficheTri = [&](const QString& t) {
        tri = t;
        texte();
    };
    // Read once: the statement, the header, the formats and the expressions all come from
    // this reading.
    const ExpDefinition def = dm.lireDefinition(demande.code);
    dm.Debug = demande.debug;
    requete.seulesJointuresUtiles = modeChaine && !jointuresEntieres;
    requete.sansJointuresUniques = !modeChaine && !jointuresEntieres;
    requete.colonneClassement = !modeChaine;
    requete.modeLot = demande.modeLot;
    requete.construire(def, filtres.lignes());
    if (dm.Debug)
        platform::dialogs().message(texteDebug(requete.requeteDefinition(), dm.IBQ_ExpReq.sql()));

    // The run's per-row look-ups read one row of tables: they keep no row and leave the
    // transaction as it was, so that an evaluation that ran no statement has nothing to
    // roll back (db::Transaction::rollbackRetaining).
    for (db::Query* l : {&dm.IBQ_Pesee, &dm.IBQ_Ante, &dm.IBQ_Incident, &dm.IBQ_Lesion, &dm.IBQ_Dsd}) {
        l->close();  // each look-up opens it again
        l->setReadOnlySelect(true);
        l->setUnidirectional(true);
    }

    db::Query& q = dm.IBQ_ExpReq;
    q.close();
    // The rows are written as they are fetched, one kept at a time. A statement that only
    // reads tables does not count as work of the connection, so the scripts' retaining
    // rollbacks and the classification read with the row still know when nothing changed.
    // Writes not yet committed when the run starts would be undone by the first script's
    // retaining rollback, and the rows fetched after it would no longer show them: such a
    // run reads every row first, as the data stands when it starts.
    // Under a savepoint (a preview) those rollbacks go back to it and leave the writes made
    // before it: the rows stay as they were read.
    const bool enFlux = !(dm.transaction && dm.transaction->active() && dm.transaction->pendingWrites()
                          && dm.transaction->openSavepoints() == 0);
    struct Lecture {
        db::Query& q;
        ~Lecture()
        {
            q.close();
            q.setUnidirectional(false);
            q.setReadOnlySelect(false);
        }
    } lecture{q};
    q.setUnidirectional(enFlux);
    q.setReadOnlySelect(requete.lectureSeule());
    auto lier = [&](db::DataSet& d) {
        d.paramByName(QStringLiteral("PDATEDEB")).setAsDateTime(platform::strToDateTime(demande.dateDeb));
        d.paramByName(QStringLiteral("PDATEFIN")).setAsDateTime(platform::strToDateTime(demande.dateFin));
        if (modeChaine) {
            d.paramByName(QStringLiteral("PBON")).setAsInteger(demande.noBon);
            d.paramByName(QStringLiteral("PTUERIE")).setAsInteger(demande.noTuerie);
            d.paramByName(QStringLiteral("PPESEE")).setAsString(demande.noPesee);
        }
    };
    lier(q);
    int lignes = 0;
    try {
        q.open();
        if (!enFlux) {
            q.fetchAll();
            q.first();
            lignes = q.recordCount();
        } else if (progression && progression->showsProgress() && !q.eof()) {
            // The progress bar's size: the rows counted by the server before the first is
            // written, without reading them.
            db::Query compte(dm.base, dm.transaction);
            compte.setReadOnlySelect(requete.lectureSeule());
            compte.sql() = requete.requeteCompte();
            lier(compte);
            compte.open();
            lignes = compte.eof() ? 0 : int(compte.field(0).asInteger());
            compte.close();
        }
    } catch (const EDatabaseError& e) {
        q.close();
        platform::dialogs().message(QStringLiteral("Erreur : ") + e.message());
        if (fichier)
            fichier->close();
        // An empty result would tell the host the export succeeded and it would send the
        // empty file on: the error goes back like any other that ends the run.
        if (!modeChaine)
            throw;
        return resultat;
    }
    if (apercu) {
        apercu->titres.clear();
        const int colonnesValeurs = q.fieldCount() - requete.colonnesCachees() - kColonnesCle;
        for (int n = 0; n < colonnesValeurs; ++n)
            apercu->titres << (n < int(def.exportees.size()) ? def.lignes[size_t(def.exportees[size_t(n)])].libelle
                                                             : q.field(kColonnesCle + n).fieldName());
        if (q.eof())
            return resultat;
    }
    if (q.eof() && fichier) {
        q.close();
        fichier->close();
        return resultat;
    }
    if (progression)
        progression->setRange(lignes);

    if (demande.entete) {
        if (modeChaine) {
            q.close();
            return ligneEntete(def, QStringLiteral("|"));
        }
        if (apercu) {
            ligneApercu(ligneEntete(def, QStringLiteral(";")));
            ++lignesApercu;
        } else {
            fichier->writeLine(ligneEntete(def, QStringLiteral(";")));
        }
        ++lignesEcrites;
    }

    FormateurValeur formateur(dm, def, sep);
    PartiesClassement parties;
    // The classification VerifClassement would read again by the row's key is the row's
    // own PESEE.CLASSEMENT while nothing can have changed it since the rows were read.
    const int colonnes = q.fieldCount() - requete.colonnesCachees();
    const int classement = requete.colonnesCachees() > 0 ? colonnes : colonneClassement(q, colonnes);
    const LectureInchangee inchangee(q);
    QString ligne;
    qint64 derniereSeconde = QDateTime::currentSecsSinceEpoch();
    bool premier = true;
    qint64 bonPrecedent = 0, tueriePrecedente = 0;
    int position = 0;
    std::vector<CelluleApercu> cellules;
    for (; !q.eof(); q.next()) {
        if (apercu && lignesApercu >= apercu->lignesMax) {
            apercu->tronque = true;
            break;
        }
        // A count that missed rows added since does not run the bar past its end.
        if (progression)
            progression->setPosition(std::min(++position, lignes));
        const qint64 bon = q.field(0).asInteger();
        const qint64 tuerie = q.field(1).asInteger();
        const QString pesee = q.field(2).asString();
        // A weighing VerifClassement does not find keeps the previous row's parts.
        if (classement >= 0 && inchangee())
            analyseClassement(q.field(classement).asString(), true, parties);
        else
            dm.VerifClassement(int(bon), int(tuerie), pesee, true, parties.FormatClass, parties.Couleur,
                               parties.Conformation, parties.T_Conformation, parties.Gras, parties.T_Gras);
        // Lot mode writes the first weighing of each lot; the others still run their scripts.
        const bool saute = demande.modeLot && !premier && bon == bonPrecedent && tuerie == tueriePrecedente;
        premier = false;
        bonPrecedent = bon;
        tueriePrecedente = tuerie;
        ligne.resize(0);  // keeps its storage from row to row
        cellules.clear();
        try {
            for (int i = kColonnesCle; i < colonnes; ++i) {
                bool speciale = false;
                QString valeur;
                if (apercu) {
                    // The failure goes into its cell; the preview goes on.
                    CelluleApercu cellule;
                    try {
                        valeur = formateur.valeur(q.field(i), parties, speciale);
                        if (!speciale) {
                            QString moteur;
                            valeur = dm.traitementDws(valeur, int(bon), int(tuerie), pesee, formateur.expression(i),
                                                      cellule.erreur, &moteur);
                            if (!cellule.erreur.isEmpty()) {
                                valeur.clear();
                                if (!moteur.trimmed().isEmpty())
                                    cellule.erreur += QStringLiteral(": ") + moteur.trimmed();
                            }
                        }
                    } catch (const Exception& e) {
                        valeur.clear();
                        cellule.erreur = e.message();
                    }
                    cellule.valeur = valeur;
                    if (!saute) {
                        cellules.push_back(std::move(cellule));
                        ligne += valeur;
                        ligne += sep;
                    }
                    continue;
                }
                valeur = formateur.valeur(q.field(i), parties, speciale);
                if (!speciale) {
                    QString erreur;
                    valeur = dm.traitementDws(valeur, int(bon), int(tuerie), pesee, formateur.expression(i), erreur);
                    if (!erreur.isEmpty())
                        valeur.clear();
                }
                if (!saute && modeChaine) {
                    ligne += valeur;
                    ligne += sep;
                } else if (!saute) {
                    // A file's line goes out value by value, with no line built first.
                    fichier->write(valeur);
                    fichier->write(sep);
                }
            }
        } catch (...) {
            // A value that ends the run leaves the ones before it in the file, without a line
            // end (a file's values are already there; a line being built is written).
            if (!saute && fichier && !ligne.isEmpty()) {
                try {
                    fichier->write(ligne);
                } catch (...) {
                }
            }
            throw;
        }
        if (!saute && apercu) {
            ligneApercu(ligne);
            apercu->lignes.push_back(std::move(cellules));
            cellules = {};
            ++lignesApercu;
            ++lignesEcrites;
        } else if (!saute) {
            if (modeChaine) {
                // One weighing, one line: a joined table with two matching rows (a breed
                // code known in two families) repeats the weighing, and the host would
                // print both lines run together.
                resultat += ligne;
                break;
            } else {
                fichier->writeLine();
                ++lignesEcrites;
            }
        }
        const qint64 maintenant = QDateTime::currentSecsSinceEpoch();
        if (maintenant != derniereSeconde) {
            derniereSeconde = maintenant;
            platform::dialogs().processEvents();
        }
    }
    q.close();
    if (fichier)
        fichier->close();
    return resultat;
}

}  // namespace varen
