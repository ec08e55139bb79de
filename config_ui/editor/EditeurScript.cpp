/*
 * A QScintilla editor for scripts that checks the text as it changes and offers help from the host
 * catalogue. Each edit restarts a single-shot timer; when it fires, verifierMaintenant compiles
 * the text, marks the first fault with a squiggle and a boxed annotation, and emits
 * diagnosticChange when the outcome differs. Typed characters drive completion lists and call tips
 * through caractereAjoute, except inside comments and strings, and hovering a marked word shows
 * the fault's message. Scintilla counts UTF-8 bytes while the catalogue counts characters, so
 * positions are converted before each query.
 */
#include "config_ui/editor/EditeurScript.h"

#include "scripting/engine/lexer.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscistyle.h>

#include <QFontDatabase>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cctype>

namespace varen {

namespace {

const QColor kFondPage(255, 255, 225);

// The Pascal lexer with this language's reserved words, so that what is highlighted is
// what the compiler reserves.
class LexerScript : public QsciLexerPascal {
public:
    using QsciLexerPascal::QsciLexerPascal;
    const char* keywords(int set) const override
    {
        // Built once; Scintilla takes keyword lists as space-separated bytes. Only set 1 is
        // replaced; the Pascal lexer keeps its other sets.
        static const QByteArray mots = script::Lexer::keywords().join(QLatin1Char(' ')).toLatin1();
        return set == 1 ? mots.constData() : QsciLexerPascal::keywords(set);
    }
};

// A sober palette over the page: keywords dark blue and bold, strings dark red, numbers
// teal, comments grey-green.
void colorer(QsciLexerPascal& l, const QFont& police)
{
    // The calls without a style set every style; the per-style overrides below must come after
    // them or they would be overwritten.
    l.setDefaultFont(police);
    l.setFont(police);
    l.setDefaultPaper(kFondPage);
    l.setPaper(kFondPage);
    l.setDefaultColor(Qt::black);
    l.setColor(Qt::black);
    QFont gras = police;
    gras.setBold(true);
    l.setFont(gras, QsciLexerPascal::Keyword);
    l.setColor(QColor(0, 0, 140), QsciLexerPascal::Keyword);
    for (int s : {QsciLexerPascal::SingleQuotedString, QsciLexerPascal::UnclosedString, QsciLexerPascal::Character})
        l.setColor(QColor(150, 20, 20), s);
    for (int s : {QsciLexerPascal::Number, QsciLexerPascal::HexNumber})
        l.setColor(QColor(0, 120, 120), s);
    QFont italique = police;
    italique.setItalic(true);
    for (int s : {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis, QsciLexerPascal::CommentLine}) {
        l.setColor(QColor(90, 120, 90), s);
        l.setFont(italique, s);
    }
    l.setColor(QColor(60, 60, 60), QsciLexerPascal::Operator);
}

bool caractereDeNom(int c)
{
    // std::isalnum is called only below 128, where its argument is in range; any code of 128 or
    // above is taken as part of a name.
    return c == '_' || (c < 128 && std::isalnum(c)) || c >= 128;
}

}  // namespace

EditeurScript::EditeurScript(QWidget* parent) : QsciScintilla(parent), minuterie_(new QTimer(this))
{
    // In UTF-8 mode Scintilla positions are byte offsets, which positionCurseur turns back into
    // characters.
    setUtf8(true);
    setEolMode(EolUnix);
    // The page of a plain memo: a proportional font of 15 pixels on pale yellow. Scintilla
    // sizes its styles in points: the pixels are said in points of this screen.
    auto pixels = [this](QFont f, int px) {
        // 15 px at 96 dpi gives 15 × 72 / 96 = 11.25 pt; the max avoids a division by zero.
        f.setPointSizeF(px * 72.0 / std::max(1, logicalDpiY()));
        return f;
    };
    const QFont police = pixels(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 15);
    setFont(police);
    auto* lexer = new LexerScript(this);
    colorer(*lexer, police);
    setLexer(lexer);
    setPaper(kFondPage);
    setCaretLineVisible(false);
    setWrapMode(WrapNone);
    setTabWidth(3);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    setMarginsFont(pixels(police, 12));
    setMarginLineNumbers(0, true);
    // Wide enough for four digits of line numbers.
    setMarginWidth(0, QStringLiteral("0000"));
    setMarginsBackgroundColor(QColor(238, 238, 228));
    setMarginsForegroundColor(QColor(120, 120, 120));
    setMarginWidth(1, 4);

    // The number returned is what every later fill, clear and value query uses.
    indicateur_ = indicatorDefine(SquiggleIndicator);
    setIndicatorForegroundColor(QColor(220, 0, 0), indicateur_);
    setAnnotationDisplay(AnnotationBoxed);
    styleErreur_ =
        QsciStyle(-1, QStringLiteral("erreur"), QColor(150, 0, 0), QColor(255, 228, 225), pixels(police, 13));

    // Completion and call tips come from the catalogue, not from the widget's own sources.
    setAutoCompletionSource(AcsNone);
    // Case is ignored to match the catalogue's case-insensitive filter; custom order keeps the
    // list as trier sorted it.
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1);
    SendScintilla(SCI_AUTOCSETORDER, SC_ORDER_CUSTOM);
    SendScintilla(SCI_AUTOCSETMAXHEIGHT, 12);
    // The mouse must rest 400 ms before SCN_DWELLSTART reaches survol.
    SendScintilla(SCI_SETMOUSEDWELLTIME, 400);

    minuterie_->setSingleShot(true);
    minuterie_->setInterval(350);
    connect(minuterie_, &QTimer::timeout, this, &EditeurScript::verifierMaintenant);
    // Each change restarts the 350 ms single-shot timer, so the check runs once typing pauses that
    // long.
    connect(this, &QsciScintilla::textChanged, this, [this] { minuterie_->start(); });
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &EditeurScript::caractereAjoute);
    connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, &EditeurScript::survol);
    connect(this, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
}

EditeurScript::~EditeurScript() = default;

void EditeurScript::setPlainText(const QString& texte)
{
    setText(texte);
}

QString EditeurScript::toPlainText() const
{
    return text();
}

void EditeurScript::setDelaiVerification(int ms)
{
    minuterie_->setInterval(ms);
}

void EditeurScript::verifierMaintenant()
{
    // Stopped so a direct call does not also run a second, pending check.
    minuterie_->stop();
    DiagnosticScript d = verifierScript(toPlainText());
    if (d.ok)
        effacerErreur();
    else
        marquerErreur(d.ligne, d.colonne, d.message);
    // Messages carry their position, so a fault that moves also counts as a change.
    const bool change = d.ok != diagnostic_.ok || d.message != diagnostic_.message;
    diagnostic_ = std::move(d);
    if (change)
        emit diagnosticChange(diagnostic_);
}

void EditeurScript::effacerErreur()
{
    SendScintilla(SCI_SETINDICATORCURRENT, indicateur_);
    // Clearing messageMarque_ as well means survol shows nothing until the next fault.
    SendScintilla(SCI_INDICATORCLEARRANGE, 0, length());
    clearAnnotations();
    messageMarque_.clear();
}

void EditeurScript::marquerErreur(int ligne, int colonne, const QString& message)
{
    effacerErreur();
    // Stored even when the line is out of range; with no indicator set, survol then finds nothing
    // to show.
    messageMarque_ = message;
    if (ligne <= 0 || ligne > lines())
        return;
    const int l = ligne - 1;
    QString contenu = text(l);
    while (contenu.endsWith(QLatin1Char('\n')) || contenu.endsWith(QLatin1Char('\r')))
        contenu.chop(1);
    // On "x := ;" with column 6, debut is 5 at ";" and one character is marked. Column 9 on "abc"
    // is clamped to 3 and then moved back to "c". On an empty line, 1013 still gives a range of
    // one.
    int debut = std::clamp(colonne - 1, 0, int(contenu.size()));
    // Over the word the engine points at; one character where there is none; the last
    // one when it points past the end of the line.
    int fin = debut;
    while (fin < contenu.size() && (contenu[fin].isLetterOrNumber() || contenu[fin] == QLatin1Char('_')))
        ++fin;
    if (fin == debut) {
        if (debut < contenu.size())
            fin = debut + 1;
        else if (debut > 0)
            debut = debut - 1;
    }
    if (fin == debut)
        fin = debut + 1;
    fillIndicatorRange(l, debut, l, fin, indicateur_);
    annotate(l, message, styleErreur_);
}

bool EditeurScript::marqueA(int ligne, int colonne) const
{
    if (ligne <= 0 || ligne > lines())
        return false;
    const int pos = positionFromLineIndex(ligne - 1, colonne - 1);
    return SendScintilla(SCI_INDICATORVALUEAT, indicateur_, pos) != 0;
}

void EditeurScript::allerA(int ligne, int colonne)
{
    if (ligne <= 0)
        return;
    // A line past the end goes to the last line.
    const int l = std::min(ligne, lines()) - 1;
    setCursorPosition(l, std::max(0, colonne - 1));
    ensureLineVisible(l);
    setFocus();
}

int EditeurScript::positionCurseur() const
{
    const int octets = int(SendScintilla(SCI_GETCURRENTPOS));
    // SCI_GETCURRENTPOS gives bytes; decoding those bytes and counting gives the character
    // position. After "é", 2 bytes become 1 character.
    return int(text(0, octets).size());
}

bool EditeurScript::dansCommentaireOuChaine(int octet) const
{
    if (octet <= 0)
        return false;
    // Styling is done lazily, so the document is styled first; the style read is that of the
    // character just typed.
    const_cast<EditeurScript*>(this)->SendScintilla(SCI_COLOURISE, 0, -1);
    switch (int(SendScintilla(SCI_GETSTYLEAT, octet - 1))) {
        case QsciLexerPascal::Comment:
        case QsciLexerPascal::CommentParenthesis:
        case QsciLexerPascal::CommentLine:
        case QsciLexerPascal::SingleQuotedString:
        case QsciLexerPascal::UnclosedString:
        case QsciLexerPascal::Character:
            return true;
        default:
            return false;
    }
}

bool EditeurScript::listeOuverte() const
{
    return SendScintilla(SCI_AUTOCACTIVE) != 0;
}

bool EditeurScript::bulleOuverte() const
{
    return SendScintilla(SCI_CALLTIPACTIVE) != 0;
}

void EditeurScript::proposerCompletion(bool explicite)
{
    // A list and a tip are windows placed on the editor's screen: none while it is hidden.
    if (!isVisible())
        return;
    const QString texte = toPlainText();
    const CatalogueScript::Propositions p = CatalogueScript::hote().completer(texte, positionCurseur());
    // Unless asked with Ctrl+Space or after a dot, a list needs at least two typed characters: "q"
    // does nothing, "qu" opens one.
    if (!explicite && !p.membres && p.prefixe.size() < 2)
        return;
    // An open list closes when nothing matches, or when the only match is the name already typed.
    if (p.noms.isEmpty()
        || (!explicite && p.noms.size() == 1 && p.noms.front().compare(p.prefixe, Qt::CaseInsensitive) == 0)) {
        if (listeOuverte())
            SendScintilla(SCI_AUTOCCANCEL);
        return;
    }
    listeProposee_ = p.noms;
    SendScintilla(SCI_AUTOCSETSEPARATOR, int(' '));
    // SCI_AUTOCSHOW takes the length of the typed prefix in bytes, hence the UTF-8 size; names
    // hold no spaces, so a space can separate them.
    SendScintilla(SCI_AUTOCSHOW, static_cast<unsigned long>(p.prefixe.toUtf8().size()),
                  p.noms.join(QLatin1Char(' ')).toUtf8().constData());
}

void EditeurScript::montrerSignatures()
{
    if (!isVisible())
        return;
    const QStringList s = CatalogueScript::hote().signatures(toPlainText(), positionCurseur());
    if (s.isEmpty())
        return;
    bulleAffichee_ = s.join(QLatin1Char('\n'));
    // The tip is anchored at the current byte position, with one overload per line.
    SendScintilla(SCI_CALLTIPSHOW, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)),
                  bulleAffichee_.toUtf8().constData());
}

void EditeurScript::caractereAjoute(int c)
{
    const int octet = int(SendScintilla(SCI_GETCURRENTPOS));
    // Nothing in comments or strings: a "(" or "." there opens neither a tip nor a list.
    if (dansCommentaireOuChaine(octet))
        return;
    if (c == '(') {
        montrerSignatures();
    } else if (c == ')') {
        SendScintilla(SCI_CALLTIPCANCEL);
    } else if (c == '.') {
        proposerCompletion(false);
    } else if (caractereDeNom(c) && !listeOuverte()) {
        proposerCompletion(false);
    } else if (caractereDeNom(c)) {
        // A name typed whole closes the list: Enter then starts a new line, as it would
        // have without the list.
        const CatalogueScript::Propositions p = CatalogueScript::hote().completer(toPlainText(), positionCurseur());
        // When the typed name is itself a proposal, the list closes.
        if (p.noms.contains(p.prefixe, Qt::CaseInsensitive))
            SendScintilla(SCI_AUTOCCANCEL);
    }
}

void EditeurScript::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Space is consumed and not passed on, so no space is inserted.
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
        proposerCompletion(true);
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void EditeurScript::insererNom(const QString& nom)
{
    // With no selection, the name is inserted at the cursor.
    replaceSelectedText(nom);
    setFocus();
}

void EditeurScript::survol(int position, int x, int y)
{
    if (position < 0 || messageMarque_.isEmpty())
        return;
    // The message shows only where the indicator is set under the pointer; x and y are viewport
    // coordinates, mapped to global ones for the tooltip.
    if (SendScintilla(SCI_INDICATORVALUEAT, indicateur_, position) != 0)
        QToolTip::showText(viewport()->mapToGlobal(QPoint(x, y)), messageMarque_, viewport());
}

}  // namespace varen
