// Renders the windows of the libraries on a fresh demonstration database into PNG files,
// for the README: the definition editor on DETAIL and on DEMO_EXPORT, the expression
// editor after a test and after a failed one, with its highlighting, a fault marked while
// typing and the completion list open, the preview of DEMO_EXPORT, the correspondences, the interfaces and the password dialog; the
// consignment reasons form and both pages of the on-screen keyboard.
//   varen_screens OUTDIR DEMODIR
// Run it offscreen on a 1280 x 1024 screen (scripts/screenshots.sh does).
#include "app/demo/demo_database.h"
#include "config_ui/ContexteEdition.h"
#include "config_ui/ExpE_ApercuFenetre.h"
#include "config_ui/ExpE_Corres.h"
#include "config_ui/ExpE_GestionInterfaces.h"
#include "config_ui/ExpE_Main.h"
#include "config_ui/ExpE_ModEdition.h"
#include "config_ui/PASSWORD.h"
#include "config_ui/editor/EditeurScript.h"
#include "config_ui/editor/UExpE_EditDws.h"
#include "export/ExpE_Mod.h"
#include "infrastructure/Connexion_mod.h"
#include "inspection/Clavier.h"
#include "inspection/ContexteInspection.h"
#include "inspection/ISConsignes.h"
#include "inspection/ISIncidents.h"
#include "inspection/ISLesions.h"
#include "inspection/ISNotif.h"
#include "inspection/IS_post_mod.h"
#include "platform/db/dataset.h"
#include "platform/widgets/data_grid.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace varen;

namespace {

// A call's connection module on the demonstration file, as SYSDBA, its transaction started.
TFConnexion_mod& connecter(Appel& appel, const QString& base)
{
    appel.FConnexion_mod = std::make_unique<TFConnexion_mod>(appel);
    TFConnexion_mod& m = *appel.FConnexion_mod;
    m.IBDatabase1.setDatabaseName(base);
    m.IBDatabase1.params() = QStringList{QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey")};
    m.IBDatabase1.connect();
    m.IBTransaction1.start();
    return m;
}

QString sortie;
// After each picture's name (the screen's size), when only the inspection is pictured.
QString suffixe;

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void photo(QWidget* w, const char* nom)
{
    settle();
    const QString chemin = sortie + u'/' + QString::fromLatin1(nom) + suffixe + QStringLiteral(".png");
    QPixmap image = w->grab();
    if (!suffixe.isEmpty()) {
        // The whole screen, the window where it opened: what fits and what does not shows.
        const QRect ecran = QGuiApplication::primaryScreen()->geometry();
        QPixmap fond(ecran.size());
        fond.fill(QColor(0x3A, 0x4A, 0x5A));
        QPainter p(&fond);
        p.drawPixmap(w->frameGeometry().topLeft() - ecran.topLeft(), image);
        p.end();
        image = fond;
    }
    if (!image.save(chemin))
        std::fprintf(stderr, "varen_screens: cannot write %s\n", qPrintable(chemin));
    else
        std::printf("%s\n", qPrintable(chemin));
}

// A window with its pop-ups over it (the completion list, a call tip), as the eye sees them.
void photoAvecPopups(QWidget* w, const char* nom)
{
    settle();
    QPixmap image = w->grab();
    {
        QPainter p(&image);
        for (QWidget* haut : QApplication::topLevelWidgets()) {
            if (haut == w->window() || !haut->isVisible()
                || (haut->windowType() != Qt::Popup && haut->windowType() != Qt::ToolTip
                    && haut->windowType() != Qt::Tool))
                continue;
            p.drawPixmap(haut->geometry().topLeft() - w->mapToGlobal(QPoint(0, 0)), haut->grab());
        }
    }
    const QString chemin = sortie + u'/' + QString::fromLatin1(nom) + QStringLiteral(".png");
    if (!image.save(chemin))
        std::fprintf(stderr, "varen_screens: cannot write %s\n", qPrintable(chemin));
    else
        std::printf("%s\n", qPrintable(chemin));
}

// Acts on the modal window once it shows.
void quandModal(std::function<void(QWidget*)> action)
{
    auto* t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, action] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        t->stop();
        t->deleteLater();
        action(w);
    });
    t->start();
}

void executer(TFConnexion_mod& m, const QString& sql)
{
    db::Query q(&m.IBDatabase1, &m.IBTransaction1);
    q.setSql(sql);
    q.execSql();
}

void editeur(const QString& base, const QString& demo);
void stationInspection(const QString& base);

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3 && !(argc == 5 && QByteArray(argv[3]) == "inspection")) {
        std::fprintf(stderr, "usage: varen_screens OUTDIR DEMODIR [inspection SUFFIX]\n");
        return 2;
    }
    sortie = QString::fromLocal8Bit(argv[1]);
    const bool inspectionSeule = argc == 5;
    if (inspectionSeule)
        suffixe = QString::fromLocal8Bit(argv[4]);
    const QString demo = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(sortie);
    QTemporaryDir dossier;
    const QString base = dossier.filePath(QStringLiteral("ecrans.fdb"));
    demo::DemoOptions options;
    options.weighings = 200;
    demo::createDemoDatabase(base, options);

    if (!inspectionSeule)
        editeur(base, demo);
    stationInspection(base);
    return 0;
}

namespace {

void editeur(const QString& base, const QString& demo)
{
    ContexteEdition appel;
    TFConnexion_mod& m = connecter(appel, base);
    appel.DM = std::make_unique<exportation::TDM>(appel);
    appel.DME = std::make_unique<TDM_Edition>(*appel.DM);
    appel.DME->CreeTable(QStringLiteral("DETAIL"));
    for (const char* f : {"DEMO_EXPORT.sql", "DEMO_EXPORT_LOT.sql"})
        appel.DME->ImportP(demo + u'/' + QString::fromLatin1(f));
    // The demonstration database has correspondences for DETAIL, and no interface.
    executer(
        m,
        QStringLiteral(
            "INSERT INTO EXPORTDETAIL_INTERFACE (EDI_LIB, EDI_NOMFIC, EDI_COMMENTAIRE, EDI_STANDARD) VALUES ('Marché au cadran', 'DEMO_EXPORT', "
            "'Fichier quotidien des pesées', 'O')"));
    executer(
        m,
        QStringLiteral(
            "INSERT INTO EXPORTDETAIL_INTERFACE (EDI_LIB, EDI_NOMFIC, EDI_COMMENTAIRE, EDI_STANDARD) VALUES ('Coopérative', 'DEMO_EXPO', "
            "'Lots par tuerie', 'N')"));
    m.IBTransaction1.commitRetaining();

    const QDate jour = QDate::currentDate();
    appel.FExpE_Main = std::make_unique<TFExpE_Main>(appel, *appel.DM, *appel.DME, [jour] { return jour; });
    TFExpE_Main& editeur = *appel.FExpE_Main;
    editeur.show();
    settle();
    photo(&editeur, "editeur_detail");
    editeur.logique().choisir(QStringLiteral("DEMO_EXPORT"));
    photo(&editeur, "editeur_demo_export");

    {
        TFUExpE_EditDws expression(*appel.DM, &editeur);
        expression.show();
        expression.BtnExempleClick();
        expression.EditValeurInitiale->setText(QStringLiteral("M"));
        expression.BtnTesterClick();
        photo(&expression, "editeur_expression");
        // A run-time error: the engine's message, from its beginning.
        expression.memoScript->setPlainText(QStringLiteral("Resultat := IntToStr(StrToInt(ValeurInit) * 2);"));
        expression.EditValeurInitiale->setText(QStringLiteral("douze"));
        expression.BtnTesterClick();
        photo(&expression, "editeur_expression_erreur");
        // The language highlighted.
        expression.memoScript->setPlainText(
            QStringLiteral("// Poids arrondi, et la catégorie en clair\n"
                           "var poids : Float;\n"
                           "begin\n"
                           "   poids := StrToFloatDef(ValeurInit, 0);\n"
                           "   if poids > 350 then\n"
                           "      Resultat := cadre(formatfloat('0.0', poids), ' ', 8) + ';LOURD'\n"
                           "   else\n"
                           "      Resultat := correspondance('DETAIL', 'CATEG', IntToStr(Round(poids)));\n"
                           "end;"));
        expression.EditValeurInitiale->setText(QStringLiteral("412,5"));
        expression.BtnTesterClick();
        photo(&expression, "editeur_expression_couleurs");
        // A fault marked while typing: an unknown name.
        expression.memoScript->setPlainText(
            QStringLiteral("var poids : Float;\nbegin\n   poids := StrToFloatDef(ValeurInit, 0);\n"
                           "   Resultat := formatfloat('0.0', poid);\nend;"));
        expression.memoScript->verifierMaintenant();
        photo(&expression, "editeur_expression_verification");
        // The completion list after "ibt.", with the list of functions open.
        expression.BtnFonctionsClick();
        QTest::keyClicks(expression.RechercheFonction, QStringLiteral("TQuery."));
        // The list is asked while "ibt." is being typed into a correct program.
        expression.memoScript->setPlainText(QStringLiteral(
            "var ibt : TQuery;\nbegin\n   ibt := TQuery.Create('select * from PESEE');\n   ibt.First;\nend;"));
        expression.memoScript->verifierMaintenant();
        expression.memoScript->setCursorPosition(3, 7);
        expression.memoScript->setFocus();
        expression.memoScript->proposerCompletion(true);
        photoAvecPopups(&expression, "editeur_expression_completion");
    }
    {
        // The preview of DEMO_EXPORT on the last 7 days, both tabs.
        TFExpE_Apercu apercu(*appel.DM, QStringLiteral("DEMO_EXPORT"), &editeur);
        apercu.show();
        apercu.actualiser();
        photo(&apercu, "editeur_apercu_tableau");
        apercu.onglets->setCurrentIndex(1);
        photo(&apercu, "editeur_apercu_texte");
    }
    {
        TFPassword motDePasse({}, &editeur);
        motDePasse.show();
        QTest::keyClicks(motDePasse.Password, QStringLiteral("12345678"));
        photo(&motDePasse, "editeur_mot_de_passe");
    }
    {
        TFExpE_GestionInterfaces interfaces(m, &editeur);
        interfaces.show();
        interfaces.activateWindow();
        interfaces.FormActivate();
        photo(&interfaces, "editeur_interfaces");
        interfaces.BtnAnnulerClick();
    }
    quandModal([&](QWidget* w) {
        photo(w, "editeur_correspondances");
        editeur.FExpE_Corres->BtnAnnulerClick();
    });
    // The correspondences of DETAIL (a process name holds ten characters).
    editeur.logique().choisir(QStringLiteral("DETAIL"));
    editeur.logique().correspondance();
    appel.terminer(false);
}

void stationInspection(const QString& base)
{
    // The inspection station, on a carcass of the demonstration that has lesions.
    insp::AppelInspection inspection;
    TFConnexion_mod& mi = connecter(inspection, base);
    {
        db::Query q(&mi.IBDatabase1, &mi.IBTransaction1);
        q.setSql(
            QStringLiteral("SELECT FIRST 1 L.ESPECE_CODE, L.ENTREE_TUERIE, L.ENTREE_DATE, L.ANIM_PAYS, L.ANIM_NO_IDENT,"
                           " (SELECT FIRST 1 CODE FROM TECHNIC) OPER FROM CARCASSE_LESIONS L"
                           " ORDER BY L.ENTREE_DATE DESC"));
        q.open();
        insp::ContexteInspection& c = inspection.contexte;
        c.EspeceCode = q.field(0).asString();
        c.EntreeTuerie = int(q.field(1).asInteger());
        c.EntreeDate = q.field(2).asDateTime();
        c.AnimPays = q.field(3).asString();
        c.AnimNoIdent = q.field(4).asString();
        c.OperCode = q.field(5).asString();
        c.PosteNumero = QStringLiteral("P01");
    }
    inspection.DM = std::make_unique<insp::TDM>(inspection);
    {
        insp::TFISLesions lesions(inspection);
        lesions.show();
        photo(&lesions, "inspection_lesions");
    }
    for (const char* mode : {"I", "N"}) {
        inspection.contexte.ModeInsp = QString::fromLatin1(mode);
        std::unique_ptr<insp::FormulaireSaisie> forme;
        if (*mode == 'I')
            forme = std::make_unique<insp::TFISIncidents>(inspection);
        else
            forme = std::make_unique<insp::TFISNotif>(inspection);
        forme->show();
        photo(forme.get(), *mode == 'I' ? "inspection_incidents" : "inspection_notif");
    }
    {
        db::EditDataSet& consigne = inspection.DM->DSE_Carcasse_Consigne;
        consigne.open();
        consigne.append();
        insp::TFISConsignes motifs(*inspection.DM);
        motifs.show();
        consigne.fieldByName(QStringLiteral("CARCO_COMMENTAIRE1")).setAsString(QStringLiteral("Abcès du foie"));
        photo(&motifs, "inspection_motifs");
        insp::TFormClavier clavier(&motifs);
        clavier.show();
        clavier.Ecran->setText(QStringLiteral("Abcès du foie"));
        photo(&clavier, "inspection_clavier");
        clavier.ClavierNumerique();
        clavier.Ecran->setText(QStringLiteral("12,5"));
        photo(&clavier, "inspection_clavier_numerique");
        consigne.cancel();
    }
    inspection.DM.reset();
    mi.IBTransaction1.rollback();
    mi.IBDatabase1.disconnect();
}

}  // namespace
