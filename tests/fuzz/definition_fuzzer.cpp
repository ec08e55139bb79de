// libFuzzer target: any bytes as a definition file, read and checked as the editor's
// import reads it before anything reaches the database. Besides crashes, hangs and
// sanitizer reports, a file accepted with a statement that the server would read as
// anything but a definition statement is a bug: each accepted statement is read again
// here, token by token as the server's lexer cuts it (comments, both quotes, names,
// numbers), and must be INSERT INTO EXPORTDETAIL [(names)] VALUES (constants), DELETE
// FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'text', or COMMIT [WORK].
#include "config_ui/FichierParametrage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

using namespace varen;

namespace {

[[noreturn]] void echec(const char* pourquoi, const QString& instruction)
{
    std::fprintf(stderr, "definition_fuzzer: %s: %s\n", pourquoi, instruction.toUtf8().constData());
    std::abort();
}

// The tokens of a statement as the server cuts them: "'" a text, "9" a number, "A" a
// name (upper case), "-" a comment (which must not be there), else the character.
struct Jeton {
    QChar genre;
    QString texte;
};

std::vector<Jeton> jetons(const QString& s)
{
    std::vector<Jeton> r;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if ((c == u'-' && i + 1 < n && s[i + 1] == u'-') || (c == u'/' && i + 1 < n && s[i + 1] == u'*')) {
            r.push_back({u'-', QString()});
            return r;
        } else if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    return r.push_back({u'?', QString()}), r;  // unterminated
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            r.push_back({u'\'', s.mid(i, j + 1 - i)});
            i = j + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            r.push_back({u'9', s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'$'))
                ++j;
            r.push_back({u'A', s.mid(i, j - i).toUpper()});
            i = j;
        } else {
            r.push_back({c, QString(c)});
            ++i;
        }
    }
    return r;
}

class Suite {
public:
    explicit Suite(std::vector<Jeton> j) : j_(std::move(j)) {}
    bool mot(const char* m)
    {
        if (i_ < j_.size() && j_[i_].genre == u'A' && j_[i_].texte == QLatin1String(m))
            return ++i_, true;
        return false;
    }
    bool de(QChar g)
    {
        if (i_ < j_.size() && j_[i_].genre == g)
            return ++i_, true;
        return false;
    }
    bool constante()
    {
        if (de(u'\'') || mot("NULL"))
            return true;
        (void)(de(u'+') || de(u'-'));
        return de(u'9');
    }
    bool fin() const { return i_ == j_.size(); }

private:
    std::vector<Jeton> j_;
    size_t i_ = 0;
};

bool instructionDeParametrage(const QString& texte)
{
    Suite s(jetons(texte));
    if (s.mot("COMMIT")) {
        s.mot("WORK");
        return s.fin();
    }
    if (s.mot("DELETE"))
        return s.mot("FROM") && s.mot("EXPORTDETAIL") && s.mot("WHERE") && s.mot("EXPD_NOMFIC") && s.de(u'=')
               && s.de(u'\'') && s.fin();
    if (!s.mot("INSERT") || !s.mot("INTO") || !s.mot("EXPORTDETAIL"))
        return false;
    if (s.de(u'(')) {
        do {
            if (!s.de(u'A'))
                return false;
        } while (s.de(u','));
        if (!s.de(u')'))
            return false;
    }
    if (!s.mot("VALUES") || !s.de(u'('))
        return false;
    do {
        if (!s.constante())
            return false;
    } while (s.de(u','));
    return s.de(u')') && s.fin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contenu(reinterpret_cast<const char*>(data), qsizetype(size));
    const AnalyseParametrage a = analyserFichierParametrage(contenu);
    if (!a.valide()) {
        if (!a.instructions.empty())
            echec("a refused file still holds statements to run", a.erreur);
        return 0;
    }
    const int lignes = int(contenu.count('\n') + contenu.count('\r')) + 1;
    for (const InstructionParametrage& i : a.instructions) {
        if (!instructionDeParametrage(i.texte))
            echec("accepted a statement that is not a definition statement", i.texte);
        if (i.ligne < 1 || i.ligne > lignes)
            echec("statement line outside the file", QString::number(i.ligne));
    }
    return 0;
}
