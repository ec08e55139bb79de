// libFuzzer target: any bytes as a settings file, read the ways the libraries read them.
// - As "VAREN.INI" through the parameter facade in file mode (TGestionParam) and the INI
//   file object: every section and key listed must read back as listed, and a write of
//   one key must read back as written and leave every other key as it read before.
// - As the registry stand-in's file of the key "\Software\Tessamont\Varen Dizorira":
//   the database location the connection module reads, the walk of the key's tree, and a
//   write that must read back as written.
// The last bytes of the input choose the key and the value written (so that a seed file
// stays a plain settings file). Crashes, hangs, sanitizer reports and a broken read-back
// are bugs; a write refused with EInOutError is an answer.
#include "infrastructure/Gest_UGestionParam.h"
#include "platform/codepage.h"
#include "platform/database_location.h"
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

using namespace varen;

namespace {

[[noreturn]] void echec(const char* pourquoi, const QString& detail)
{
    std::fprintf(stderr, "ini_fuzzer: %s: %s\n", pourquoi, detail.toUtf8().constData());
    std::abort();
}

// Values a write may be asked to keep: empty, blanks, quotes, "=", accents, the euro
// sign, characters Windows-1252 lacks, a NUL, a very long one.
QString valeurEcrite(unsigned choix)
{
    switch (choix % 9) {
        case 0:
            return QString();
        case 1:
            return QStringLiteral("  valeur avec blancs  ");
        case 2:
            return QStringLiteral("'entre apostrophes'");
        case 3:
            return QStringLiteral("a=b;c");
        case 4:
            return QStringLiteral("Éléments à 5 €");
        case 5:
            return QStringLiteral("Ω ≠ ∞");
        case 6:
            return QStringLiteral("avant") + QChar(0) + QStringLiteral("après");
        case 7:
            return QString(5000, u'x');
        default:
            return QStringLiteral("C:\\Varen\\base.fdb");
    }
}

// What a key holding v reads back as: the file keeps Windows-1252, and a read trims the
// value and takes one pair of matching quotes off.
QString relu(const QString& v)
{
    QString t = platform::fromAnsi(platform::toAnsi(v)).trimmed();
    if (t.size() >= 2 && (t.front() == u'"' || t.front() == u'\'') && t.back() == t.front())
        t = t.mid(1, t.size() - 2);
    return t;
}

void ecrireFichier(const QString& chemin, const QByteArray& contenu)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(contenu) != contenu.size())
        echec("cannot write the input file", chemin);
}

// Sections and keys match without regard to case: a key's name is its case-folded form.
using Nom = std::pair<QString, QString>;
struct Lue {
    QString section, cle, valeur;
};
using Valeurs = std::map<Nom, Lue>;
Nom nom(const QString& section, const QString& cle)
{
    return {section.toCaseFolded(), cle.toCaseFolded()};
}

// Every (section, key) the file lists, with the value each reads as.
Valeurs toutLire(const platform::IniFile& ini)
{
    Valeurs v;
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& s : sections) {
        QStringList cles, paires;
        ini.ReadSection(s, cles);
        ini.ReadSectionValues(s, paires);
        if (cles.size() != paires.size())
            echec("ReadSection and ReadSectionValues disagree", s);
        for (qsizetype i = 0; i < cles.size(); ++i) {
            const QString valeur = ini.ReadString(s, cles[i], QStringLiteral("<absent>"));
            if (!ini.ValueExists(s, cles[i]) || paires[i] != cles[i] + u'=' + valeur)
                echec("a listed key does not read as listed", s + u'/' + cles[i]);
            ini.ReadInteger(s, cles[i], 0);
            ini.ReadFloat(s, cles[i], 0);
            v[nom(s, cles[i])] = {s, cles[i], valeur};
        }
        if (!cles.isEmpty() && !ini.SectionExists(s))
            echec("a section with keys does not exist", s);
    }
    return v;
}

void fichierIni(const QByteArray& contenu, unsigned choixCle, unsigned choixValeur)
{
    const QString chemin = platform::iniFolder() + QStringLiteral("/VAREN.INI");
    ecrireFichier(chemin, contenu);

    // The facade as the definition module and the script function use it.
    {
        TGestionParam param(QStringLiteral("Varen.ini"), QStringLiteral("INI_CONFIG"), nullptr);
        // What the definition module and the script host read at every call.
        param.ReadString(QStringLiteral("VAREN"), QStringLiteral("NOUVCCC"), QStringLiteral("FAUX"));
        param.ReadString(QStringLiteral("BORDEREAUX"), QStringLiteral("CLASTENG"), QStringLiteral("VRAI"));
        param.ReadString(QStringLiteral("INIPESEE"), QStringLiteral("MACH_CLAS"), QStringLiteral("FAUX"));
        param.ReadString(QStringLiteral("VAREN"), QStringLiteral("DUREE_MAX_EXPRESSION"), QStringLiteral("0"));
        param.ReadInteger(QStringLiteral("VAREN"), QStringLiteral("DUREE_MAX_EXPRESSION"), 0);
        param.ReadFloat(QStringLiteral("VAREN"), QStringLiteral("DUREE_MAX_EXPRESSION"), 0);
        QStringList sections;
        param.ReadSections(sections);
        for (const QString& s : sections) {
            if (!param.SectionExists(s) && param.ValueExists(s, QStringLiteral("NOUVCCC")))
                echec("a key of a section that does not exist", s);
        }
    }

    platform::IniFile ini(chemin);
    const Valeurs avant = toutLire(ini);
    // The key written: one of the file's (its section and key as listed) or a new one.
    QString section = QStringLiteral("EXPORTVAREN"), cle = QStringLiteral("NOUVELLE_CLE");
    if (!avant.empty() && choixCle % 4 != 0) {
        auto it = avant.begin();
        std::advance(it, std::ptrdiff_t(choixCle % avant.size()));
        section = it->second.section;
        cle = it->second.cle;
    }
    const QString valeur = valeurEcrite(choixValeur);
    try {
        ini.WriteString(section, cle, valeur);
    } catch (const EInOutError&) {
        return;  // a name the file cannot hold
    }
    const QString lu = ini.ReadString(section, cle, QStringLiteral("<absent>"));
    if (lu != relu(valeur))
        echec("a written key does not read back", section + u'/' + cle + QStringLiteral(": ") + lu);
    const Valeurs apres = toutLire(ini);
    for (const auto& [n, v] : avant) {
        if (n == nom(section, cle))
            continue;
        const auto it = apres.find(n);
        if (it == apres.end() || it->second.valeur != v.valeur)
            echec("a write changed another key", v.section + u'/' + v.cle);
    }
}

void registre(const QByteArray& contenu, unsigned choixValeur)
{
    const QString cle = QString::fromLatin1(platform::kVarenRegistryKey);
    ecrireFichier(QDir::homePath() + QStringLiteral("/.config/Tessamont/Varen Dizorira.conf"), contenu);
    // What the connection module reads at every call.
    platform::registeredDatabase();
    platform::readKeyTree(cle);
    platform::RegistryKey k;
    if (!k.openKey(cle, false))
        echec("the key's file is there but the key does not open", cle);
    for (const char* nom : {"nom_base", "nom_user", "mot_passe"})
        k.readString(QString::fromLatin1(nom));
    const QString valeur = valeurEcrite(choixValeur);
    try {
        k.writeString(QStringLiteral("nom_base"), valeur);
    } catch (const EInOutError&) {
        return;
    }
    if (k.readString(QStringLiteral("nom_base")) != valeur)
        echec("a registry value does not read back", k.readString(QStringLiteral("nom_base")));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every file this target writes lives in a folder of its own, which is its home and
    // configuration folder.
    // In memory where there is such a folder: each write is synced to disk otherwise.
    const QString parent =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dossier(parent + QStringLiteral("/ini_fuzzer-XXXXXX"));
    if (!dossier.isValid())
        echec("no temporary folder", QDir::tempPath());
    qputenv("HOME", dossier.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dossier.path() + QStringLiteral("/.config")).toLocal8Bit());
    // Qt's warnings on odd names ("Broken filename", "Empty key") would drown the log.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned choixCle = 0, choixValeur = 0;
    if (size >= 2) {
        choixCle = data[size - 1];
        choixValeur = data[size - 2];
    }
    const QByteArray contenu(reinterpret_cast<const char*>(data), qsizetype(size));
    fichierIni(contenu, choixCle, choixValeur);
    registre(contenu, choixValeur);
    return 0;
}
