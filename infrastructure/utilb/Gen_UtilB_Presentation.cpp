// The utility module's form and grid helpers (protection of centrally managed fields,
// sorting, filtering and highlighting in grids) and its presentation store
// (INI_PRESENTATION, filled once from the settings store).
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/utilb/Gen_UtilB.h"
#include "infrastructure/UTIL_API.h"
#include "platform/db/edit_statements.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/dataset_model.h"
#include "platform/widgets/field_edits.h"
#include "platform/widgets/lookup_list.h"
#include "platform/widgets/navigator.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <optional>
#include <utility>

namespace varen {

namespace {

// CENTRAL_FIELDS holds names of at most 31 characters; the server refuses a longer
// parameter rather than finding nothing.
constexpr int kLongueurNom = 31;

// The silver painted behind fields locked by PropComposant.
const QColor kArgent(0xC0, 0xC0, 0xC0);

// The filter's object name. BlocGrilleInsSupInstalle finds the filter by this name, so it is
// installed only once per grid.
const QString kNomFiltre = QStringLiteral("BlocGrilleInsSup");

bool ligneCentrale(TFConnexion_mod& module, const QString& table, const QString* champ)
{
    // An empty or over-long name gives false without any query. With a 32-character table name,
    // false is returned before the server could reject the parameter.
    if (table.isEmpty() || table.size() > kLongueurNom || (champ && (champ->isEmpty() || champ->size() > kLongueurNom)))
        return false;
    db::Query q(&module.IBDatabase1, &module.IBTransaction1);
    // The look-up only reads.
    q.setReadOnlySelect(true);
    QString sql = QStringLiteral("SELECT * FROM CENTRAL_FIELDS WHERE CENTRAL_FIELDS.TABLE_NAME = :TABLE_NAME");
    if (champ)
        sql += QStringLiteral(" AND CENTRAL_FIELDS.FIELD_NAME = :FIELD_NAME");
    q.sql() << sql;
    q.paramByName(QStringLiteral("TABLE_NAME")).setAsString(table);
    if (champ)
        q.paramByName(QStringLiteral("FIELD_NAME")).setAsString(*champ);
    q.open();
    const bool trouve = !q.isEmpty();
    q.close();
    return trouve;
}

// Whether CENTRAL_FIELDS has a row for the table / for the table and field.
bool tableCentrale(TFConnexion_mod& module, const QString& table)
{
    return ligneCentrale(module, table, nullptr);
}

bool champCentral(TFConnexion_mod& module, const QString& table, const QString& champ)
{
    // Only the field name is upper-cased here. The table name is used as given, and PropComposant
    // passes it already upper-cased.
    const QString nom = champ.toUpper();
    return ligneCentrale(module, table, &nom);
}

// The first word after FROM in the statement, in upper case; lines starting with "--"
// do not count. Empty when there is none.
QString premiereTable(const QStringList& lignes)
{
    // The pattern is built once and shared by every call.
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    QStringList mots;
    for (const QString& ligne : lignes) {
        if (ligne.trimmed().startsWith(QLatin1String("--")))
            continue;
        mots += ligne.split(blancs, Qt::SkipEmptyParts);
    }
    // {"DELETE FROM articles;", "WHERE CODE = :OLD_CODE"} gives "ARTICLES". A FROM that is the
    // last word of the statement gives an empty result.
    for (int i = 0; i + 1 < mots.size(); ++i) {
        if (mots[i].compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0) {
            QString mot = mots[i + 1];
            while (mot.endsWith(QLatin1Char(';')))
                mot.chop(1);
            return mot.toUpper();
        }
    }
    return QString();
}

// One setting a row: the workstation, the session, the application, the section and the
// field locate it.
db::EditStatements ecrituresPresentation()
{
    // The five columns are the row key. IP_VALEUR is written in addition to them.
    const QStringList cle{QStringLiteral("IP_POSTE"), QStringLiteral("IP_SESSION"), QStringLiteral("IP_APPLICATION"),
                          QStringLiteral("IP_SECTION"), QStringLiteral("IP_CHAMP")};
    return db::EditStatements(QStringLiteral("INI_PRESENTATION"), cle, cle + QStringList{QStringLiteral("IP_VALEUR")});
}

QString tableSupprimee(db::DataSet* ds)
{
    // The table is taken from the delete statement. A null dataset gives an empty name, and an
    // empty name never matches, because an empty table is never central.
    return ds ? premiereTable(ds->deleteSql()) : QString();
}

void enArgent(QWidget* w, QPalette::ColorRole role)
{
    QPalette p = w->palette();
    p.setColor(role, kArgent);
    w->setPalette(p);
}

class FiltreBlocGrille : public QObject {
public:
    // The filter is a child of the grid, so it is destroyed with it, and it carries the name that
    // is searched for.
    explicit FiltreBlocGrille(QObject* parent) : QObject(parent) { setObjectName(kNomFiltre); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* touche = static_cast<QKeyEvent*>(event);
        int key = touche->key();
        // BlocGrilleInsSup sets the key to 0 for Insert and Ctrl+Delete. Returning true then
        // swallows the press, so the grid neither inserts nor deletes. Other keys pass through.
        TDMB::BlocGrilleInsSup(watched, key, touche->modifiers());
        return key == 0;
    }
};

// The statement with its order replaced: the last line holding "ORDER BY" is cut before
// that phrase and the order appended; without one the order is a new last line.
QStringList avecOrdre(QStringList lignes, const QString& ordre)
{
    // {"SELECT * FROM T", "order by A"} with "ORDER BY B DESC" gives {"SELECT * FROM T", "ORDER BY
    // B DESC"}. On that line, whatever followed the old phrase is dropped, and later lines are
    // kept.
    const QString phrase = QStringLiteral("ORDER BY");
    for (int i = int(lignes.size()) - 1; i >= 0; --i) {
        const int at = int(lignes[i].lastIndexOf(phrase, -1, Qt::CaseInsensitive));
        if (at >= 0) {
            lignes[i] = lignes[i].left(at) + ordre;
            return lignes;
        }
    }
    lignes << ordre;
    return lignes;
}

// A value of the settings store as the text stored; nothing for binary data and other
// kinds that are not text.
std::optional<QString> texteValeur(const QVariant& v)
{
    // A string list is joined with ", ", for example {"a","b"} gives "a, b". Integers are written
    // in decimal. Byte arrays, doubles and every other type give nothing.
    switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString();
        case QMetaType::QStringList:
            return v.toStringList().join(QStringLiteral(", "));
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return v.toString();
        default:
            return std::nullopt;
    }
}

}  // namespace

// --- centrally managed fields on a form ----------------------------------------------

void TDMB::PropComposant(QWidget* Fiche, const QString& NTable)
{
    // For a table listed in CENTRAL_FIELDS, every editor of the form that is bound to it loses
    // what it manages centrally. Grid columns and line and check box fields become read-only and
    // silver. Navigators lose Insert and Delete. A grid with a locked column also gets its keys
    // blocked.
    TFConnexion_mod& m = module();
    if (!Fiche)
        return;
    const QString table = NTable.trimmed().toUpper();
    if (!tableCentrale(m, table))
        return;

    for (QWidget* w : Fiche->findChildren<QWidget*>()) {
        if (auto* grille = qobject_cast<widgets::DataGrid*>(w)) {
            auto* ds = dynamic_cast<db::EditDataSet*>(grille->dataSet());
            // Read-only grids are skipped, and so are grids whose delete statement names another
            // table.
            if (!ds || grille->isReadOnly() || tableSupprimee(ds) != table)
                continue;
            // The columns are edited on a copy and set back only when at least one column was
            // locked.
            std::vector<widgets::Column> colonnes = grille->dataModel().columns();
            bool verrou = false;
            for (widgets::Column& c : colonnes) {
                // One query per column. An empty field name gives false without a query.
                bool centrale = champCentral(m, table, c.field);
                // The article and organ look-ups show a field their own table may manage:
                // forms name them LIB_ARTOF and ORGANEREF, whatever their list reads.
                if (!centrale && c.kind == widgets::ColumnKind::Lookup && c.lookup) {
                    const QString nom = c.lookupName.toUpper();
                    const QString tableLue = nom == QLatin1String("LIB_ARTOF")   ? QStringLiteral("ARTICLES_OF")
                                             : nom == QLatin1String("ORGANEREF") ? QStringLiteral("ORGANE")
                                                                                 : QString();
                    if (!tableLue.isEmpty())
                        centrale = champCentral(m, tableLue, c.lookup->resultField());
                }
                if (centrale) {
                    c.readOnly = true;
                    c.background = kArgent;
                    verrou = true;
                }
            }
            if (verrou) {
                grille->setColumns(std::move(colonnes));
                // Insert and Ctrl+Delete are blocked only on grids that got at least one locked
                // column.
                InstallerBlocGrilleInsSup(grille);
            }
        } else if (auto* navigateur = qobject_cast<widgets::DbNavigator*>(w)) {
            // A navigator loses its buttons whenever its table is central, whatever its fields
            // are.
            if (tableSupprimee(navigateur->logic().dataSet()) != table)
                continue;
            navigateur->setVisibleButtons(
                navigateur->visibleButtons()
                & ~widgets::NavButtons(widgets::NavButton::Insert | widgets::NavButton::Delete));
        } else if (auto* edit = qobject_cast<widgets::DbLineEdit*>(w)) {
            if (tableSupprimee(edit->link().dataSet()) != table || !champCentral(m, table, edit->link().fieldName()))
                continue;
            edit->setForcedReadOnly(true);
            enArgent(edit, QPalette::Base);
        } else if (auto* boite = qobject_cast<widgets::DbCheckBox*>(w)) {
            if (tableSupprimee(boite->link().dataSet()) != table || !champCentral(m, table, boite->link().fieldName()))
                continue;
            boite->setForcedReadOnly(true);
            // A check box's Window colour is painted only when it fills its own background.
            boite->setAutoFillBackground(true);
            enArgent(boite, QPalette::Window);
        }
    }
}

void TDMB::BlocGrilleInsSup(QObject* /*Sender*/, int& Key, Qt::KeyboardModifiers Shift)
{
    // Insert is blocked with any modifiers. Delete is blocked only with Ctrl, so a plain Delete is
    // left alone.
    if (Key == Qt::Key_Insert || (Key == Qt::Key_Delete && Shift.testFlag(Qt::ControlModifier)))
        Key = 0;
}

void TDMB::InstallerBlocGrilleInsSup(QWidget* Grille)
{
    // A grid that already has the filter is not given a second one. The grid owns the filter.
    if (!Grille || BlocGrilleInsSupInstalle(Grille))
        return;
    Grille->installEventFilter(new FiltreBlocGrille(Grille));
}

bool TDMB::BlocGrilleInsSupInstalle(const QWidget* Grille)
{
    // Only a direct child with kNomFiltre as its name counts.
    return Grille && Grille->findChild<QObject*>(kNomFiltre, Qt::FindDirectChildrenOnly);
}

// --- sorting and filtering grids -------------------------------------------------------

void TDMB::prcTriGrille(db::Query* Query, db::EditDataSet* Dataset, const widgets::Column& Colonne, bool blTriDec,
                        bool blDataset)
{
    // blDataset chooses Dataset, and otherwise Query is used. A null, closed or empty one is not
    // sorted.
    db::DataSet* ds = blDataset ? static_cast<db::DataSet*>(Dataset) : static_cast<db::DataSet*>(Query);
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    db::Field* f = ds->findField(Colonne.field);
    // A calculated field is not in the statement, so the server cannot order by it.
    if (!f || f->calculated())
        return;
    switch (f->dataType()) {
        case db::FieldType::Unknown:
        case db::FieldType::Blob:
        case db::FieldType::TextBlob:
            return;
        default:
            break;
    }

    const QString nom = f->fieldName();
    const QString sens = blTriDec ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    const QString simple = QStringLiteral("ORDER BY ") + nom + sens;
    QString ordre = simple;
    // Only the current row is examined. With "42" in it, a text CODE column sorts as ORDER BY
    // CAST(CODE AS INTEGER) ASC. "A42" or a ten-character "1234567890" sorts as text.
    if (f->dataType() == db::FieldType::Text) {
        const QString valeur = f->asString();
        bool entier = false;
        valeur.toInt(&entier);
        if (entier && valeur.size() < 10)
            ordre = QStringLiteral("ORDER BY CAST(") + nom + QStringLiteral(" AS INTEGER)") + sens;
    }

    // Changing the statement must not lose what the caller bound.
    std::vector<std::pair<QString, db::Value>> valeurs;
    // The parameters are saved by name and value so they can be bound again after the statement is
    // replaced.
    for (int i = 0; i < ds->params().count(); ++i)
        valeurs.emplace_back(ds->params().at(i).name(), ds->params().at(i).value());
    // Each reopening starts from this text, so the fallback does not build on the failed order.
    const QStringList initial = ds->sql();

    auto rouvrir = [&](const QString& o) {
        ds->close();
        ds->sql() = avecOrdre(initial, o);
        for (const auto& [n, v] : valeurs) {
            if (db::Param* p = ds->params().find(n))
                p->setValue(v);
        }
        ds->open();
        // Going to the last row and back fetches every row and leaves the cursor on the first one.
        ds->last();
        ds->first();
    };
    try {
        rouvrir(ordre);
    } catch (const std::exception&) {
        // A later row that is no integer makes the cast fail: order the texts as they are.
        if (ordre == simple)
            throw;
        rouvrir(simple);
    }
}

void TDMB::prcFiltreGrille(db::DataSet& DataSet, bool& Accept, const QString& Rech)
{
    // The record is accepted when any of its fields starts with Rech, ignoring case, because both
    // sides are upper-cased. An empty Rech accepts every record of an open, non-empty dataset.
    Accept = false;
    if (!DataSet.active() || DataSet.isEmpty())
        return;
    const QString cherche = Rech.toUpper();
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        if (DataSet.field(i).asString().toUpper().startsWith(cherche)) {
            Accept = true;
            return;
        }
    }
}

bool TDMB::PrcDrawFiltreGrille(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index,
                               const QString& Rech)
{
    // Returns true when the cell has been drawn here. False leaves the drawing to the caller, for
    // example when Rech is empty or the cell does not start with it.
    if (!Painter || Rech.isEmpty())
        return false;
    const QString texte = Index.data(Qt::DisplayRole).toString();
    // Compared without changing lengths (an upper-cased text may grow), so that the
    // characters drawn in red are those that matched.
    if (!texte.startsWith(Rech, Qt::CaseInsensitive))
        return false;

    const bool choisie = Option.state.testFlag(QStyle::State_Selected);
    QBrush fond = choisie ? Option.palette.highlight() : Option.palette.base();
    const QVariant couleur = Index.data(Qt::BackgroundRole);
    // An unselected cell keeps the background colour given by its model.
    if (!choisie && couleur.canConvert<QBrush>() && couleur.isValid())
        fond = couleur.value<QBrush>();

    Painter->save();
    Painter->setClipRect(Option.rect);
    Painter->fillRect(Option.rect, fond);
    const QRect zone = Option.rect.adjusted(2, 0, -2, 0);
    const Qt::Alignment alignement = Qt::AlignLeft | Qt::AlignVCenter;
    // The prefix is taken from the cell itself, so it keeps the cell's case rather than that of
    // Rech.
    const QString debut = texte.left(Rech.size());
    QFont gras = Option.font;
    gras.setBold(true);
    Painter->setFont(gras);
    Painter->setPen(QColor(Qt::red));
    Painter->drawText(zone, int(alignement), debut);
    // The rest of the text starts after the width of the bold prefix.
    const int largeur = QFontMetrics(gras).horizontalAdvance(debut);
    Painter->setFont(Option.font);
    Painter->setPen(Option.palette.color(choisie ? QPalette::HighlightedText : QPalette::Text));
    Painter->drawText(zone.adjusted(largeur, 0, 0, 0), int(alignement), texte.mid(Rech.size()));
    Painter->restore();
    return true;
}

// --- presentation store ----------------------------------------------------------------

const QString TDMB::kBaliseClef = QStringLiteral("$*BALISECLEF*$");
// Used as tag names by baliser and extraireBalise.
const QString TDMB::kBaliseChamp = QStringLiteral("$*BALISECHAMP*$");
const QString TDMB::kBaliseValeur = QStringLiteral("$*BALISEVALEUR*$");

QString TDMB::baliser(const QString& Balise, const QString& Contenu)
{
    QString contenu = Contenu;
    // '&' is escaped before '<', so the "&" of a new "&lt;" is not escaped again. "a<b&c" becomes
    // "a&lt;b&amp;c".
    contenu.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    contenu.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    return QLatin1Char('<') + Balise + QLatin1Char('>') + contenu + QStringLiteral("</") + Balise + QLatin1Char('>');
}

QString TDMB::extraireBalise(const QString& Texte, const QString& Balise)
{
    // The first opening tag, then the first closing tag after it. If either is missing, the result
    // is empty.
    const QString ouvrante = QLatin1Char('<') + Balise + QLatin1Char('>');
    const QString fermante = QStringLiteral("</") + Balise + QLatin1Char('>');
    const qsizetype debut = Texte.indexOf(ouvrante);
    if (debut < 0)
        return QString();
    const qsizetype contenu = debut + ouvrante.size();
    const qsizetype fin = Texte.indexOf(fermante, contenu);
    if (fin < 0)
        return QString();
    QString texte = Texte.mid(contenu, fin - contenu);
    // This reverses baliser in the opposite order. A stored "&lt;" went in as "&amp;lt;", survives
    // the first replace, and comes back as "&lt;".
    texte.replace(QLatin1String("&lt;"), QLatin1String("<"));
    texte.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return texte;
}

bool TDMB::CretabPresentation()
{
    // Copies the text settings under the root key into INI_PRESENTATION, stamped with this
    // workstation and session. The table is created when missing. The copy is made only when the
    // table is empty. It returns false when the creation or the copy fails.
    TFConnexion_mod& m = module();
    // The rows to copy, read before anything is written.
    struct Reglage {
        QString application, section, champ, valeur;
    };
    const QString racine = QStringLiteral("Software\\Tessamont");
    const QString prefixe = racine + QLatin1Char('\\');
    std::vector<Reglage> reglages;
    for (const platform::RegistryValue& v : platform::readKeyTree(racine)) {
        // The database password stays in the user's own settings: every user of the
        // database could read it in the table.
        if (v.name.compare(QLatin1String("mot_passe"), Qt::CaseInsensitive) == 0)
            continue;
        const std::optional<QString> donnee = texteValeur(v.data);
        if (!donnee)
            continue;
        const QString texte =
            baliser(kBaliseClef, v.keyPath) + baliser(kBaliseChamp, v.name) + baliser(kBaliseValeur, *donnee);
        const QString cle = extraireBalise(texte, kBaliseClef);
        // A key outside the root gives an empty application and section.
        // "<root>\Appli\Grille\Colonnes" gives application "Appli" and section "Grille\Colonnes".
        // "<root>\Appli" gives "Appli" for both.
        const QString reste = cle.startsWith(prefixe, Qt::CaseInsensitive) ? cle.mid(prefixe.size()) : QString();
        const qsizetype barre = reste.indexOf(QLatin1Char('\\'));
        reglages.push_back({barre < 0 ? reste : reste.left(barre), barre < 0 ? reste : reste.mid(barre + 1),
                            extraireBalise(texte, kBaliseChamp), extraireBalise(texte, kBaliseValeur)});
    }

    db::Transaction& tr = m.IBTransaction1;
    // When CHECKTABLE reports true, the copy is made only if the table is empty and there is
    // something to copy.
    if (CHECKTABLE(QStringLiteral("INI_PRESENTATION"))) {
        // An empty table with settings to copy is a copy that failed and was undone: try
        // it again. A table holding rows is the store in use.
        if (reglages.empty())
            return true;
        db::Query vide(&m.IBDatabase1, &tr);
        // At most one row is read, which is enough to tell an empty table.
        vide.setSql(QStringLiteral("SELECT FIRST 1 1 FROM INI_PRESENTATION"));
        vide.open();
        const bool existe = !vide.eof();
        vide.close();
        if (existe)
            return true;
    } else {
        try {
            db::Query cree(&m.IBDatabase1, &tr);
            cree.sql() << QStringLiteral("CREATE TABLE INI_PRESENTATION (")
                       << QStringLiteral("  IP_POSTE VARCHAR(50) NOT NULL,")
                       << QStringLiteral("  IP_SESSION VARCHAR(50) NOT NULL,")
                       << QStringLiteral("  IP_APPLICATION VARCHAR(100) NOT NULL,")
                       << QStringLiteral("  IP_SECTION VARCHAR(500) NOT NULL,")
                       << QStringLiteral("  IP_CHAMP VARCHAR(100) NOT NULL,")
                       << QStringLiteral("  IP_VALEUR VARCHAR(500),")
                       << QStringLiteral("  CONSTRAINT PK_INI_PRESENTATION PRIMARY KEY")
                       << QStringLiteral("    (IP_POSTE, IP_SESSION, IP_APPLICATION, IP_SECTION, IP_CHAMP))");
            cree.execSql();
            // The new table is committed and a new transaction is started before any row is
            // inserted into it.
            tr.commit();
            tr.start();
        } catch (const std::exception&) {
            // A refused definition shows only when committing: leave the transaction usable.
            try {
                if (tr.active())
                    tr.rollback();
                tr.start();
            } catch (const std::exception&) {
            }
            // The user is told, and the copy is not attempted.
            platform::dialogs().message(QStringLiteral("Echec Creation Table INI_PRESENTATION"));
            return false;
        }
    }

    // A failed copy undoes its own rows and nothing else the transaction holds.
    db::Query ins(&m.IBDatabase1, &tr);
    ins.setSql(QStringLiteral("SAVEPOINT COPIE_PRESENTATION"));
    ins.execSql();
    ins.sql().clear();
    ins.sql() = ecrituresPresentation().insertSql();
    // Every copied row gets this workstation and session.
    const QString poste = GetNomPc();
    const QString session = NomSessionWindows();
    for (const Reglage& r : reglages) {
        try {
            ins.paramByName(QStringLiteral("IP_POSTE")).setAsString(poste);
            ins.paramByName(QStringLiteral("IP_SESSION")).setAsString(session);
            ins.paramByName(QStringLiteral("IP_APPLICATION")).setAsString(r.application);
            ins.paramByName(QStringLiteral("IP_SECTION")).setAsString(r.section);
            ins.paramByName(QStringLiteral("IP_CHAMP")).setAsString(r.champ);
            ins.paramByName(QStringLiteral("IP_VALEUR")).setAsString(r.valeur);
            ins.execSql();
        } catch (const std::exception& e) {
            // Rolling back to the savepoint removes only the rows this copy has inserted, and the
            // copy stops at the first failure.
            db::Query retour(&m.IBDatabase1, &tr);
            retour.setSql(QStringLiteral("ROLLBACK TO SAVEPOINT COPIE_PRESENTATION"));
            retour.execSql();
            const auto* erreur = dynamic_cast<const Exception*>(&e);
            platform::dialogs().message(QStringLiteral("Erreur Insertion INI_PRESENTATION : ")
                                        + (erreur ? erreur->message() : QString::fromUtf8(e.what())));
            return false;
        }
    }
    if (tr.active())
        tr.commitRetaining();
    return true;
}

void TDMB::OuvrirPresentation(const QString& Application, const QString& Poste, const QString& Session)
{
    module();
    // An empty workstation or session means the current one. The dataset then holds the rows of
    // one application, and StockagePresentation needs it open.
    const QString poste = Poste.isEmpty() ? GetNomPc() : Poste;
    const QString session = Session.isEmpty() ? NomSessionWindows() : Session;
    IBD_Storage.close();
    IBD_Storage.paramByName(QStringLiteral("PPOSTE")).setAsString(poste);
    IBD_Storage.paramByName(QStringLiteral("PSESSION")).setAsString(session);
    IBD_Storage.paramByName(QStringLiteral("PAPPLI")).setAsString(Application);
    IBD_Storage.open();
}

TDMB::StockagePresentation::StockagePresentation(db::DataSource& source, db::Transaction* transaction)
    : source_(source), transaction_(transaction)
{
    db::DataSet* d = source.dataSet();
    // Without a dataset nothing is set up, and every later access throws through ouvert.
    if (!d)
        return;
    d->setName(QStringLiteral("IBD_Storage"));
    d->sql() << QStringLiteral(
        "SELECT * FROM INI_PRESENTATION WHERE IP_POSTE = :PPOSTE AND IP_SESSION = :PSESSION AND IP_APPLICATION = :PAPPLI");
    // Inserts, updates and deletes go through the five-column key.
    ecrituresPresentation().applyTo(*d);
    d->refreshSql()
        << QStringLiteral("SELECT * FROM INI_PRESENTATION")
        << QStringLiteral(
               "WHERE IP_POSTE = :IP_POSTE AND IP_SESSION = :IP_SESSION AND IP_APPLICATION = :IP_APPLICATION")
        << QStringLiteral("  AND IP_SECTION = :IP_SECTION AND IP_CHAMP = :IP_CHAMP");
}

db::DataSet& TDMB::StockagePresentation::ouvert()
{
    db::DataSet* d = source_.dataSet();
    // Every read and write of the store goes through this check, so a closed store throws instead
    // of reading nothing.
    if (!d || !d->active())
        throw EDatabaseError(QStringLiteral("IBD_Storage : magasin de présentation non ouvert"));
    return *d;
}

namespace {

std::pair<QString, QString> sectionEtCle(const QString& chemin)
{
    // "Grille\Colonnes\Largeur" gives ("Grille\Colonnes", "Largeur"). "Largeur" gives an empty
    // section and "Largeur".
    const qsizetype barre = chemin.lastIndexOf(QLatin1Char('\\'));
    if (barre < 0)
        return {QString(), chemin};
    return {chemin.left(barre), chemin.mid(barre + 1)};
}

}  // namespace

bool TDMB::StockagePresentation::trouver(const QString& Path)
{
    db::DataSet& d = ouvert();
    const auto [section, cle] = sectionEtCle(Path);
    // A linear scan from the first row that compares case-sensitively. On a match the current row
    // is left on that row for the caller.
    for (d.first(); !d.eof(); d.next()) {
        if (d.fieldByName(QStringLiteral("IP_SECTION")).asString() == section
            && d.fieldByName(QStringLiteral("IP_CHAMP")).asString() == cle)
            return true;
    }
    return false;
}

QString TDMB::StockagePresentation::ReadString(const QString& Path, const QString& Default)
{
    if (!trouver(Path))
        return Default;
    db::Field& f = ouvert().fieldByName(QStringLiteral("IP_VALEUR"));
    // A row whose value is null reads as empty, not as Default.
    return f.isNull() ? QString() : f.asString();
}

void TDMB::StockagePresentation::WriteString(const QString& Path, const QString& Value)
{
    db::DataSet& d = ouvert();
    const auto [section, cle] = sectionEtCle(Path);
    try {
        if (trouver(Path)) {
            d.edit();
        } else {
            // A new row takes its workstation, session and application from the open statement's
            // parameters, so it falls within the rows already loaded.
            d.append();
            d.fieldByName(QStringLiteral("IP_POSTE")).setAsString(d.paramByName(QStringLiteral("PPOSTE")).asString());
            d.fieldByName(QStringLiteral("IP_SESSION"))
                .setAsString(d.paramByName(QStringLiteral("PSESSION")).asString());
            d.fieldByName(QStringLiteral("IP_APPLICATION"))
                .setAsString(d.paramByName(QStringLiteral("PAPPLI")).asString());
            d.fieldByName(QStringLiteral("IP_SECTION")).setAsString(section);
            d.fieldByName(QStringLiteral("IP_CHAMP")).setAsString(cle);
        }
        d.fieldByName(QStringLiteral("IP_VALEUR")).setAsString(Value);
        d.post();
    } catch (...) {
        // A failed write leaves nothing pending in the dataset and passes the error on.
        if (d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert)
            d.cancel();
        throw;
    }
    // Each successful write is committed at once, and the transaction is kept open.
    if (transaction_ && transaction_->active())
        transaction_->commitRetaining();
}

int TDMB::StockagePresentation::ReadInteger(const QString& Path, int Default)
{
    bool ok = false;
    // A missing path reads as empty, which fails to parse, so a missing value gives Default just
    // as text that is not a number does.
    const int v = ReadString(Path).trimmed().toInt(&ok);
    return ok ? v : Default;
}

void TDMB::StockagePresentation::WriteInteger(const QString& Path, int Value)
{
    WriteString(Path, QString::number(Value));
}

bool TDMB::StockagePresentation::ReadBoolean(const QString& Path, bool Default)
{
    // " yes " reads as true and "n" as false. Anything else, such as "1", gives Default.
    const QString v = ReadString(Path).trimmed().toUpper();
    for (const char* vrai : {"TRUE", "YES", "Y"}) {
        if (v == QLatin1String(vrai))
            return true;
    }
    for (const char* faux : {"FALSE", "NO", "N"}) {
        if (v == QLatin1String(faux))
            return false;
    }
    return Default;
}

void TDMB::StockagePresentation::WriteBoolean(const QString& Path, bool Value)
{
    WriteString(Path, Value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

bool TDMB::StockagePresentation::ValueStored(const QString& Path)
{
    // Like every look-up, this moves the current row.
    return trouver(Path);
}

void TDMB::StockagePresentation::DeleteValue(const QString& Path)
{
    // An absent path deletes nothing and commits nothing.
    if (!trouver(Path))
        return;
    ouvert().deleteRecord();
    if (transaction_ && transaction_->active())
        transaction_->commitRetaining();
}

}  // namespace varen
