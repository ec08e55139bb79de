// The utility module's rights per menu item (DROIT_PROG), the mail settings, the
// complementary messages of a carcass and the display of the ACTIF flags.
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/utilb/Gen_UtilB.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/regional/date_time.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/field_edits.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace varen {

namespace {

// Menus are walked this deep; deeper items take no part in the rights.
constexpr int kNiveauxMenu = 4;

// Where LierBouton records a button's action.
constexpr char kProprieteClic[] = "ActionClic";

// Each ".EXE" in the name is removed, in upper case only: "PAIE.EXE" gives "PAIE", while
// "paie.exe" stays as it is.
QString sansExe(const QString& prog)
{
    QString p = prog;
    return p.remove(QStringLiteral(".EXE"));
}

// The action's "Tag" property as an integer. A missing or non-numeric property gives 0, which the
// walks below take as an item that has no rights.
int tagDe(const QAction* action)
{
    bool ok = false;
    const int tag = action->property("Tag").toInt(&ok);
    return ok ? tag : 0;
}

// The Tag in decimal, made of an even number of characters: two per menu level.
QString codeMenu(int tag)
{
    // Tag 10203 gives "10203", five characters, so a zero is put in front to make "010203". Tag
    // 1020 stays "1020".
    QString code = QString::number(tag);
    if (code.size() % 2 != 0)
        code.prepend(u'0');
    return code;
}

// Calls visite on each item down to the fourth level; the children of an item are
// visited when visite returns true for it.
void parcourir(const QList<QAction*>& actions, int niveau, const std::function<bool(QAction*)>& visite)
{
    // The top items are level 1, so a call at level 5 visits nothing.
    if (niveau > kNiveauxMenu)
        return;
    for (QAction* action : actions) {
        // visite runs before the submenu, so an item it refuses hides its whole subtree from the
        // walk.
        if (visite(action) && action->menu())
            parcourir(action->menu()->actions(), niveau + 1, visite);
    }
}

void parcourirMenu(const QWidget* menu, const std::function<bool(QAction*)>& visite)
{
    // A null menu visits nothing, so the callers then see no items.
    if (menu)
        parcourir(menu->actions(), 1, visite);
}

// Only sets the key of one right. The dataset is closed first so that the new values are used when
// the caller opens or prepares it again.
void selectionnerDroit(db::DataSet& ds, const QString& util, const QString& prog, const QString& code)
{
    ds.close();
    ds.paramByName(QStringLiteral("PUTIL")).setAsString(util);
    ds.paramByName(QStringLiteral("PPROG")).setAsString(prog);
    ds.paramByName(QStringLiteral("PCODE")).setAsString(code);
}

bool tropLong(db::DataSet& ds, const char* champ, const QString& valeur)
{
    const db::Field* f = ds.findField(QLatin1String(champ));
    // A field that is not found, or that has no declared size, is never too long. With a size of
    // 8, a nine-character "ABCDEFGHI" is too long.
    return f && f->size() > 0 && valeur.size() > f->size();
}

}  // namespace

// DSE_DROIT_PROG reads and writes the single right of one user, program and menu code, and updates
// and deletes go through the old key values. IBQ_DROIT_PROG lists one user's rights for a program,
// ordered by code. Without a connection, both are left with no database.
void TDMB::initDroits()
{
    db::Database* base = connexion_ ? &connexion_->IBDatabase1 : nullptr;
    db::Transaction* tr = connexion_ ? &connexion_->IBTransaction1 : nullptr;

    DSE_DROIT_PROG.setName(QStringLiteral("DSE_DROIT_PROG"));
    DSE_DROIT_PROG.setDatabase(base);
    DSE_DROIT_PROG.setTransaction(tr);
    DSE_DROIT_PROG.sql() << QStringLiteral("SELECT * FROM DROIT_PROG")
                         << QStringLiteral("WHERE DRPUTIL = :PUTIL AND DRPPROG = :PPROG AND DRPCODE = :PCODE");
    DSE_DROIT_PROG.insertSql()
        << QStringLiteral("INSERT INTO DROIT_PROG (DRPCODE, DRPDATEM, DRPDROIT, DRPLIBE, DRPPROG, DRPUTIL)")
        << QStringLiteral("VALUES (:DRPCODE, :DRPDATEM, :DRPDROIT, :DRPLIBE, :DRPPROG, :DRPUTIL)");
    DSE_DROIT_PROG.modifySql()
        << QStringLiteral("UPDATE DROIT_PROG SET")
        << QStringLiteral("DRPCODE = :DRPCODE, DRPDATEM = :DRPDATEM, DRPDROIT = :DRPDROIT, DRPLIBE = :DRPLIBE,")
        << QStringLiteral("DRPPROG = :DRPPROG, DRPUTIL = :DRPUTIL")
        << QStringLiteral("WHERE DRPCODE = :OLD_DRPCODE AND DRPPROG = :OLD_DRPPROG AND DRPUTIL = :OLD_DRPUTIL");
    DSE_DROIT_PROG.deleteSql()
        << QStringLiteral("DELETE FROM DROIT_PROG")
        << QStringLiteral("WHERE DRPCODE = :OLD_DRPCODE AND DRPPROG = :OLD_DRPPROG AND DRPUTIL = :OLD_DRPUTIL");

    IBQ_DROIT_PROG.setName(QStringLiteral("IBQ_DROIT_PROG"));
    IBQ_DROIT_PROG.setDatabase(base);
    IBQ_DROIT_PROG.setTransaction(tr);
    IBQ_DROIT_PROG.sql() << QStringLiteral("SELECT * FROM DROIT_PROG")
                         << QStringLiteral("WHERE DRPUTIL = :PUTIL AND DRPPROG = :PPROG")
                         << QStringLiteral("ORDER BY DRPUTIL,DRPPROG,DRPCODE");
}

// Makes sure every user in UTILISER has a row for each tagged item of the menu. Missing rows are
// inserted with right "O". Rows that already exist are left untouched, so rights already granted
// or withdrawn are kept.
void TDMB::CreDroitProg(const QString& Prog, const QWidget* Menu)
{
    TFConnexion_mod& m = module();
    const QString programme = sansExe(Prog);

    // Each call starts from an empty list: entries left by an earlier menu must not be
    // given to this program's users.
    for (RecordProg& entree : ListeProg)
        entree = RecordProg{};
    // The number of entries filled by this call. ListeProg keeps its size between calls and only
    // grows, so only the first nombre entries count.
    size_t nombre = 0;
    parcourirMenu(Menu, [&](QAction* action) {
        const int tag = tagDe(action);
        // An untagged item is not recorded, and its submenu is not walked.
        if (tag == 0)
            return false;
        // Each '&' is removed from the label, so "&Fichier" is stored as "Fichier".
        RecordProg entree{programme, codeMenu(tag), action->text().remove(u'&').trimmed()};
        if (nombre < ListeProg.size())
            ListeProg[nombre] = std::move(entree);
        else
            ListeProg.push_back(std::move(entree));
        ++nombre;
        return true;
    });

    // The user codes are read in full before any right is written.
    QStringList utilisateurs;
    {
        db::Query q(&m.IBDatabase1, &m.IBTransaction1);
        q.sql() << QStringLiteral("SELECT * FROM UTILISER ORDER BY CODE");
        q.open();
        for (; !q.eof(); q.next())
            utilisateurs << q.fieldByName(QStringLiteral("CODE")).asString();
        q.close();
    }

    db::EditDataSet& ds = DSE_DROIT_PROG;
    for (const QString& util : utilisateurs) {
        for (size_t i = 0; i < nombre; ++i) {
            const RecordProg& entree = ListeProg[i];
            // An entry made for an empty program name is skipped.
            if (entree.NomProg.isEmpty())
                continue;
            try {
                selectionnerDroit(ds, util, entree.NomProg, entree.Numero);
                ds.open();
                if (ds.isEmpty()) {
                    ds.insert();
                    ds.fieldByName(QStringLiteral("DRPUTIL")).setAsString(util);
                    ds.fieldByName(QStringLiteral("DRPPROG")).setAsString(entree.NomProg);
                    ds.fieldByName(QStringLiteral("DRPCODE")).setAsString(entree.Numero);
                    ds.fieldByName(QStringLiteral("DRPLIBE")).setAsString(entree.Libelle);
                    ds.fieldByName(QStringLiteral("DRPDROIT")).setAsString(QStringLiteral("O"));
                    ds.fieldByName(QStringLiteral("DRPDATEM")).setAsDateTime(platform::now());
                    ds.post();
                }
                ds.close();
            } catch (const Exception& e) {
                // A failing pair drops its pending insert, is reported, and the loop goes on with
                // the next pair. The commit below still keeps the rows that were written.
                if (ds.state() == db::DataSetState::Insert)
                    ds.cancel();
                ds.close();
                platform::dialogs().message(QStringLiteral("Erreur Maj DROIT_PROG : ") + e.message(),
                                            platform::MsgButtons::Ok, platform::MsgKind::Error);
            }
        }
    }
    // Retaining keeps the shared transaction open for the other datasets.
    m.IBTransaction1.commitRetaining();
}

bool TDMB::RechDroitProg(const QString& Util, const QString& Prog, const QString& Numero)
{
    // The result is true only when a row exists and its DRPDROIT is exactly "O". A missing row
    // means no right.
    module();
    db::EditDataSet& ds = DSE_DROIT_PROG;
    selectionnerDroit(ds, Util, Prog, Numero);
    // The server refuses a value longer than its column instead of finding nothing; such
    // a value has no row.
    ds.prepare();
    // Preparing first gives tropLong the column sizes before the server could reject an oversized
    // parameter.
    if (tropLong(ds, "DRPUTIL", Util) || tropLong(ds, "DRPPROG", Prog) || tropLong(ds, "DRPCODE", Numero))
        return false;
    ds.open();
    const bool droit = !ds.isEmpty() && ds.fieldByName(QStringLiteral("DRPDROIT")).asString() == QLatin1String("O");
    ds.close();
    return droit;
}

// Only disables items. An item that is enabled and has a right is set to enabled again. Items
// already disabled are not looked up, and neither is their subtree. An item that has just been
// disabled still has its submenu checked.
void TDMB::AffMenuDroitUtil(const QString& Util, const QString& Prog, const QWidget* Menu)
{
    module();
    const QString programme = sansExe(Prog);
    parcourirMenu(Menu, [&](QAction* action) {
        const int tag = tagDe(action);
        if (tag == 0 || !action->isEnabled())
            return false;
        action->setEnabled(RechDroitProg(Util, programme, codeMenu(tag)));
        return true;
    });
}

bool TDMB::AffBoutonDroitUtil(const QWidget* Menu, const QAction* Evt)
{
    // A null action, or one that is not found in the menu's first four levels, gives false.
    if (!Evt)
        return false;
    bool trouve = false;
    bool actif = false;
    parcourirMenu(Menu, [&](QAction* action) {
        if (!trouve && action == Evt) {
            trouve = true;
            actif = action->isEnabled();
        }
        // Once the action is found, no further item is descended into, and its enabled state is
        // the answer.
        return !trouve;
    });
    return actif;
}

void TDMB::affDroitBouton(const QWidget* Menu, QWidget* CPanel)
{
    if (!CPanel)
        return;
    // Only direct child push buttons are checked. A button linked to no action is disabled,
    // because AffBoutonDroitUtil gets null for it.
    for (QPushButton* bouton : CPanel->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        bouton->setEnabled(AffBoutonDroitUtil(Menu, ClicBouton(bouton)));
}

void TDMB::LierBouton(QAbstractButton* bouton, QAction* action)
{
    if (!bouton)
        return;
    // A tool button links through its default action. ClicBouton reads that action back, so no
    // property is needed.
    if (auto* outil = qobject_cast<QToolButton*>(bouton)) {
        outil->setDefaultAction(action);
        return;
    }
    // For other buttons, the link is the recorded property, the action added to the button, and
    // the clicked-to-trigger connection. Relinking first undoes all three for the previous action.
    QAction* ancienne = ClicBouton(bouton);
    if (ancienne == action)
        return;
    if (ancienne) {
        QObject::disconnect(bouton, &QAbstractButton::clicked, ancienne, &QAction::trigger);
        bouton->removeAction(ancienne);
    }
    // A null action is still recorded, and that clears the link.
    bouton->setProperty(kProprieteClic, QVariant::fromValue(static_cast<QObject*>(action)));
    if (action) {
        bouton->addAction(action);
        QObject::connect(bouton, &QAbstractButton::clicked, action, &QAction::trigger);
    }
}

QAction* TDMB::ClicBouton(const QAbstractButton* bouton)
{
    if (!bouton)
        return nullptr;
    if (const auto* outil = qobject_cast<const QToolButton*>(bouton))
        return outil->defaultAction();
    // The recorded pointer is only compared: an action that was destroyed has left the
    // button's actions and is not found.
    const QObject* marque = bouton->property(kProprieteClic).value<QObject*>();
    if (!marque)
        return nullptr;
    for (QAction* action : bouton->actions()) {
        if (static_cast<const QObject*>(action) == marque)
            return action;
    }
    return nullptr;
}

bool TDMB::RechInfoMail()
{
    TFConnexion_mod& m = module();
    db::Query q(&m.IBDatabase1, &m.IBTransaction1);
    q.sql() << QStringLiteral("SELECT * FROM MAIL_PARAM");
    q.open();
    // Only the first row is read. With no row, ParamMail keeps its earlier value.
    if (q.isEmpty())
        return false;
    InfoMail lu;
    lu.Hote = q.fieldByName(QStringLiteral("MLP_SMTP")).asString();
    const db::Field& port = q.fieldByName(QStringLiteral("MLP_PORT"));
    // A null port is read as 0. TLS is on only for exactly "O".
    lu.Port = port.isNull() ? 0 : int(port.asInteger());
    lu.Utilisateur = q.fieldByName(QStringLiteral("MLP_USER")).asString();
    lu.MotDePasse = q.fieldByName(QStringLiteral("MLP_PASSWD")).asString();
    lu.TLS = q.fieldByName(QStringLiteral("MLP_TLS")).asString() == QLatin1String("O");
    q.close();
    // The settings are replaced only after every column has been read, so a failed read leaves the
    // previous ones in place.
    ParamMail = std::move(lu);
    return true;
}

// In mode "BE", rows (P1, "abc") and (P2, "def") give "P1 : abc / P2 : def". Other modes give only
// the labels, one per line with CRLF between them. With no matching row the result is empty.
QString TDMB::RechInfoMessComp(double Pdate, int PBon, int PTuerie, const QString& PMode)
{
    TFConnexion_mod& m = module();
    db::Query q(&m.IBDatabase1, &m.IBTransaction1);
    q.sql() << QStringLiteral("SELECT SI_SPECIFE_PROCESS,SI_SPECIFE_LIBELLE FROM SI_SPECIFE S")
            << QStringLiteral("INNER JOIN SI_PARAM P ON (P.SI_PARAM_PROCESS = S.SI_SPECIFE_PROCESS)")
            << QStringLiteral("WHERE S.SI_SPECIFE_DATEE = :P1") << QStringLiteral("AND   S.SI_SPECIFE_NOBON = :P2")
            << QStringLiteral("AND   S.SI_SPECIFE_NOTUERIE = :P3") << QStringLiteral("AND   P.SI_PARAM_MODE = :P4");
    q.paramByName(QStringLiteral("P1")).setAsDateTime(Pdate);
    q.paramByName(QStringLiteral("P2")).setAsInteger(PBon);
    q.paramByName(QStringLiteral("P3")).setAsInteger(PTuerie);
    q.paramByName(QStringLiteral("P4")).setAsString(PMode);
    q.open();
    const bool paires = PMode == QLatin1String("BE");
    QStringList morceaux;
    for (; !q.eof(); q.next()) {
        const QString libelle = q.fieldByName(QStringLiteral("SI_SPECIFE_LIBELLE")).asString().trimmed();
        if (paires)
            morceaux << q.fieldByName(QStringLiteral("SI_SPECIFE_PROCESS")).asString().trimmed() + QStringLiteral(" : ")
                            + libelle;
        else
            morceaux << libelle;
    }
    q.close();
    return morceaux.join(paires ? QStringLiteral(" / ") : QStringLiteral("\r\n"));
}

void TDMB::AffichageActif(QObject* Obj)
{
    // On a grid, the ACTIF column is hidden unless ActifVisible is set. It is made read-only
    // unless ActifModifiable is set, but only when the grid itself is editable. Its title turns
    // red whenever the column ends up read-only. Objects that are neither a grid nor a check box
    // are left alone.
    if (auto* grille = qobject_cast<widgets::DataGrid*>(Obj)) {
        widgets::DataSetModel& modele = grille->dataModel();
        const int colonne = modele.columnOfField(QStringLiteral("ACTIF"));
        // A grid without an ACTIF column is left unchanged.
        if (colonne < 0)
            return;
        grille->setColumnHidden(colonne, !ActifVisible);
        if (!grille->isReadOnly())
            modele.setColumnReadOnly(colonne, !ActifModifiable);
        modele.setColumnTitleColor(
            colonne, modele.column(colonne).readOnly ? QColor(Qt::red) : grille->palette().color(QPalette::WindowText));
    } else if (auto* coche = qobject_cast<widgets::DbCheckBox*>(Obj)) {
        coche->setVisible(ActifVisible);
        coche->setEnabled(ActifModifiable);
    }
}

}  // namespace varen
