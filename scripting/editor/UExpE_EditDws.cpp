#include "scripting/editor/UExpE_EditDws.h"

#include "export/ExpE_Mod.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/widgets/dataset_model.h"

#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>
#include <optional>

// The windows' resources live in a static library: nothing would pull them into the
// program unless a window registers them. Q_INIT_RESOURCE must be used outside namespaces.
static void initRessourcesConfigUi()
{
    Q_INIT_RESOURCE(editeur_expression);
}

namespace varen {

namespace {

// Bon and Tuerie as the test reads them: anything but an integer is 0, without a word.
int entierOuZero(const QString& texte)
{
    bool ok = false;
    const int n = texte.toInt(&ok);
    return ok ? n : 0;
}

QLineEdit* champ(QWidget* parent, const char* nom, const QString& texte = {})
{
    auto* e = new QLineEdit(texte, parent);
    e->setObjectName(QString::fromLatin1(nom));
    return e;
}

QPushButton* bouton(QWidget* parent, const char* nom, const QString& texte)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TFUExpE_EditDws::TFUExpE_EditDws(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm)
{
    setObjectName(QStringLiteral("FUExpE_EditDws"));
    setWindowTitle(QStringLiteral("Modification Expression"));

    EditValeurInitiale = champ(this, "EditValeurInitiale");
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

    memoScript = new QPlainTextEdit(this);
    memoScript->setObjectName(QStringLiteral("memoScript"));
    memoScript->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoScript->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoScript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont police = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    police.setPixelSize(15);
    memoScript->setFont(police);
    QPalette palette = memoScript->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 225));
    memoScript->setPalette(palette);
    memoScript->setToolTip(scriptExemple());

    BtnExemple = bouton(this, "BtnExemple", QStringLiteral("Charger Script exemple"));
    BtnAnnuler = bouton(this, "BtnAnnuler", QStringLiteral("Annuler"));
    BtnValider = bouton(this, "BtnValider", QStringLiteral("Valider"));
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
    bande->addWidget(EditResultat, 1, 1, 1, 8);
    bande->addWidget(etiquette(QStringLiteral("Erreur"), EditErreur), 2, 0);
    bande->addWidget(EditErreur, 2, 1, 1, 8);
    bande->setColumnStretch(1, 3);
    bande->setColumnStretch(3, 1);
    bande->setColumnStretch(5, 1);
    bande->setColumnStretch(7, 2);

    auto* bas = new QHBoxLayout;
    bas->addWidget(BtnExemple);
    bas->addStretch(1);
    bas->addWidget(BtnAnnuler);
    bas->addWidget(BtnValider);

    auto* tout = new QVBoxLayout(this);
    tout->addLayout(bande);
    tout->addWidget(memoScript, 1);
    tout->addLayout(bas);
    resize(760, 540);

    connect(BtnTester, &QPushButton::clicked, this, &TFUExpE_EditDws::BtnTesterClick);
    connect(BtnExemple, &QPushButton::clicked, this, &TFUExpE_EditDws::BtnExempleClick);
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnValider, &QPushButton::clicked, this, &QDialog::accept);
}

TFUExpE_EditDws::~TFUExpE_EditDws() = default;

QString TFUExpE_EditDws::scriptExemple()
{
    initRessourcesConfigUi();
    QFile f(QStringLiteral(":/editeur_expression/exemple_script.txt"));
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
            if (dm_.transaction && dm_.base && dm_.base->connected())
                essai.emplace(*dm_.transaction);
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
    } catch (const std::exception& e) {
        // Nothing above the button would catch it: tell the user, the placeholders stay.
        widgets::DataSetModel::showError(e);
    }
    BtnTester->setEnabled(true);
    platform::dialogs().processEvents();
}

void TFUExpE_EditDws::BtnExempleClick()
{
    memoScript->setPlainText(memoScript->toolTip());
}

void TFUExpE_EditDws::showEvent(QShowEvent* event)
{
    // Over the middle of the window that opened it, kept on that window's screen.
    if (QWidget* p = parentWidget()) {
        const QRect cadre = p->window()->frameGeometry();
        QPoint coin = cadre.center() - QPoint(width() / 2, height() / 2);
        if (QScreen* ecran = p->window()->screen()) {
            const QRect dispo = ecran->availableGeometry();
            coin.setX(qMax(dispo.left(), qMin(coin.x(), dispo.right() + 1 - width())));
            coin.setY(qMax(dispo.top(), qMin(coin.y(), dispo.bottom() + 1 - height())));
        }
        move(coin);
    }
    QDialog::showEvent(event);
}

}  // namespace varen
