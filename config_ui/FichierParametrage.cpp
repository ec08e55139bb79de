#include "config_ui/FichierParametrage.h"

#include "platform/codepage.h"
#include "platform/db/sql_script.h"
#include "platform/errors.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace varen {
namespace {

const QString kRefus = QStringLiteral(
    "Instruction refusée : un fichier de paramétrage ne contient que des INSERT INTO EXPORTDETAIL, "
    "des COMMIT et des DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = '...'");

QString extrait(const QString& instruction)
{
    const QString plat = instruction.simplified();
    return plat.size() > 200 ? plat.left(200) + QStringLiteral("...") : plat;
}

// The line of a place in a text that starts at line premiere.
int ligneDe(const QString& texte, int position, int premiere)
{
    return premiere + int(QStringView(texte).left(position).count(u'\n'));
}

// Reads one statement token by token. Keywords and names are compared without case, as
// the server does for names that are not quoted.
class Lecteur {
public:
    explicit Lecteur(const QString& texte) : t_(texte) {}

    int position() const { return pos_; }
    bool fin()
    {
        blancs();
        return pos_ >= t_.size();
    }
    bool mot(QLatin1String attendu)
    {
        blancs();
        const int debut = pos_;
        QString lu;
        if (!nom(&lu) || lu.compare(attendu, Qt::CaseInsensitive) != 0) {
            pos_ = debut;
            return false;
        }
        return true;
    }
    bool symbole(QChar c)
    {
        blancs();
        if (pos_ < t_.size() && t_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool nom(QString* lu = nullptr)
    {
        blancs();
        int i = pos_;
        if (i >= t_.size() || !(t_[i].isLetter() || t_[i] == u'_'))
            return false;
        while (i < t_.size() && (t_[i].isLetterOrNumber() || t_[i] == u'_' || t_[i] == u'$'))
            ++i;
        if (lu)
            *lu = t_.mid(pos_, i - pos_);
        pos_ = i;
        return true;
    }
    // A text between quotes (' or ", a doubled quote standing for itself).
    bool chaine()
    {
        blancs();
        if (pos_ >= t_.size() || (t_[pos_] != u'\'' && t_[pos_] != u'"'))
            return false;
        const QChar q = t_[pos_];
        int i = pos_ + 1;
        for (;;) {
            if (i >= t_.size())
                return false;
            if (t_[i] == q) {
                if (i + 1 < t_.size() && t_[i + 1] == q) {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        pos_ = i + 1;
        return true;
    }
    // A constant: a text, a number or NULL; no expression, so that nothing but the
    // values themselves reaches the table.
    bool constante()
    {
        if (chaine() || mot(QLatin1String("NULL")))
            return true;
        blancs();
        static const QRegularExpression nombre(QStringLiteral("[+-]?(\\d+(\\.\\d*)?|\\.\\d+)(?![\\w.])"));
        const QRegularExpressionMatch m =
            nombre.match(t_, pos_, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return false;
        pos_ = int(m.capturedEnd());
        return true;
    }

private:
    void blancs()
    {
        while (pos_ < t_.size() && t_[pos_].isSpace())
            ++pos_;
    }
    const QString& t_;
    int pos_ = 0;
};

// INSERT INTO EXPORTDETAIL [(name, ...)] VALUES (constant, ...), read after its first
// three words; false with the place where it stops being that.
bool insertionBienFormee(Lecteur& l)
{
    if (l.symbole(u'(')) {
        do {
            if (!l.nom())
                return false;
        } while (l.symbole(u','));
        if (!l.symbole(u')'))
            return false;
    }
    if (!l.mot(QLatin1String("VALUES")) || !l.symbole(u'('))
        return false;
    do {
        if (!l.constante())
            return false;
    } while (l.symbole(u','));
    return l.symbole(u')') && l.fin();
}

bool estCommit(const QString& instruction)
{
    Lecteur l(instruction);
    if (!l.mot(QLatin1String("COMMIT")))
        return false;
    l.mot(QLatin1String("WORK"));
    return l.fin();
}

AnalyseParametrage refus(QString erreur, int ligne = 0, const QString& instruction = {})
{
    AnalyseParametrage a;
    a.erreur = std::move(erreur);
    a.ligne = ligne;
    a.instruction = extrait(instruction);
    return a;
}

// Bytes that a text file in Windows-1252 does not hold: control characters other than
// tabs, line and page breaks.
int premierOctetBinaire(const QByteArray& contenu)
{
    for (int i = 0; i < contenu.size(); ++i) {
        const auto c = static_cast<unsigned char>(contenu[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return i;
    }
    return -1;
}

// The first byte of a character written in UTF-8 over several bytes, when the whole
// file reads as UTF-8; -1 otherwise (ASCII alone, or Windows-1252).
int premierCaractereUtf8(const QByteArray& contenu)
{
    int premier = -1;
    for (int i = 0; i < contenu.size(); ++i) {
        if (static_cast<unsigned char>(contenu[i]) >= 0x80) {
            premier = i;
            break;
        }
    }
    if (premier < 0)
        return -1;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString lu = utf8.decode(contenu);
    (void)lu;
    return utf8.hasError() ? -1 : premier;
}

int ligneOctet(const QByteArray& contenu, int position)
{
    return 1 + int(contenu.left(position).count('\n'));
}

}  // namespace

AnalyseParametrage analyserFichierParametrage(const QByteArray& contenu)
{
    if (contenu.trimmed().isEmpty())
        return refus(QStringLiteral("Le fichier est vide : il ne contient aucune ligne de paramétrage"));
    if (const int i = premierOctetBinaire(contenu); i >= 0)
        return refus(QStringLiteral("Le fichier n'est pas un fichier texte (caractère de contrôle à la ligne %1)")
                         .arg(ligneOctet(contenu, i)));
    if (const int i = premierCaractereUtf8(contenu); i >= 0)
        return refus(QStringLiteral("Le fichier est écrit en UTF-8 : un fichier de paramétrage est en Windows-1252, "
                                    "comme l'exportation l'écrit (premier caractère accentué à la ligne %1)")
                         .arg(ligneOctet(contenu, i)));

    db::SqlScript script;
    script.setScript(platform::fromAnsi(contenu));
    std::vector<db::ScriptStatement> lues;
    try {
        lues = script.statements();
    } catch (const Exception& e) {
        const QString cause = e.message().startsWith(QLatin1String("Unterminated comment"))
                                  ? QStringLiteral("Commentaire non terminé")
                                  : QStringLiteral("Texte entre apostrophes non terminé");
        return refus(cause + QStringLiteral(" : le fichier est coupé ou mal formé"), script.errorLine(),
                     script.errorStatement());
    }

    AnalyseParametrage a;
    bool ligneParametrage = false;
    for (const db::ScriptStatement& s : lues) {
        Lecteur l(s.text);
        InstructionParametrage i;
        i.texte = s.text;
        i.ligne = s.line;
        // The last statement of a whole file ends with its ";" (a last COMMIT may do
        // without): one that does not is where the file was cut.
        if (!s.terminated && !estCommit(s.text)) {
            return refus(QStringLiteral("Le fichier s'arrête au milieu d'une instruction (sans son « ; ») : il "
                                        "est coupé"),
                         s.line, s.text);
        }
        if (l.mot(QLatin1String("INSERT"))) {
            if (!l.mot(QLatin1String("INTO")) || !l.mot(QLatin1String("EXPORTDETAIL")))
                return refus(kRefus, s.line, s.text);
            if (!insertionBienFormee(l))
                return refus(QStringLiteral("Erreur de syntaxe dans l'insertion de la ligne de paramétrage"),
                             ligneDe(s.text, l.position(), s.line), s.text);
            i.genre = InstructionParametrage::Genre::Insertion;
        } else if (l.mot(QLatin1String("DELETE"))) {
            if (!l.mot(QLatin1String("FROM")) || !l.mot(QLatin1String("EXPORTDETAIL")) || !l.mot(QLatin1String("WHERE"))
                || !l.mot(QLatin1String("EXPD_NOMFIC")) || !l.symbole(u'=') || !l.chaine() || !l.fin())
                return refus(kRefus, s.line, s.text);
            i.genre = InstructionParametrage::Genre::Suppression;
        } else if (estCommit(s.text)) {
            i.genre = InstructionParametrage::Genre::Validation;
        } else {
            return refus(kRefus, s.line, s.text);
        }
        ligneParametrage = ligneParametrage || i.genre != InstructionParametrage::Genre::Validation;
        a.instructions.push_back(std::move(i));
    }
    if (!ligneParametrage)
        return refus(QStringLiteral("Le fichier ne contient aucune ligne de paramétrage"));
    return a;
}

}  // namespace varen
