/*
 * Turns UTF-16 script text into tokens one at a time, on each next() call. Blanks and comments are
 * skipped first, then the first character chooses identifier/keyword, number, string or
 * punctuation scanning. The Lexer keeps only a pointer into the QString's buffer, so that string
 * must stay alive and unchanged while tokens are read. It tracks the current line and the offset
 * where that line starts, which gives 1-based columns counted in UTF-16 units. Errors throw
 * CompileError at the token, or at the start of an unterminated comment or string.
 */
#include "scripting/engine/lexer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace varen::script {

namespace {

// Pairs a keyword's lower-case spelling with its token kind. kKeywords must stay in byte order,
// because identifierOrKeyword finds entries with lower_bound.
struct Keyword {
    std::string_view text;
    Tok kind;
};

// Sorted for binary search.
constexpr Keyword kKeywords[] = {
    {"and", Tok::KwAnd},
    {"array", Tok::KwArray},
    {"as", Tok::KwAs},
    {"begin", Tok::KwBegin},
    {"break", Tok::KwBreak},
    {"case", Tok::KwCase},
    {"class", Tok::KwClass},
    {"const", Tok::KwConst},
    {"constructor", Tok::KwConstructor},
    {"continue", Tok::KwContinue},
    {"destructor", Tok::KwDestructor},
    {"div", Tok::KwDiv},
    {"do", Tok::KwDo},
    {"downto", Tok::KwDownto},
    {"else", Tok::KwElse},
    {"end", Tok::KwEnd},
    {"except", Tok::KwExcept},
    {"exit", Tok::KwExit},
    {"false", Tok::KwFalse},
    {"finally", Tok::KwFinally},
    {"for", Tok::KwFor},
    {"forward", Tok::KwForward},
    {"function", Tok::KwFunction},
    {"if", Tok::KwIf},
    {"implementation", Tok::KwImplementation},
    {"in", Tok::KwIn},
    {"inherited", Tok::KwInherited},
    {"interface", Tok::KwInterface},
    {"is", Tok::KwIs},
    {"mod", Tok::KwMod},
    {"nil", Tok::KwNil},
    {"not", Tok::KwNot},
    {"of", Tok::KwOf},
    {"on", Tok::KwOn},
    {"or", Tok::KwOr},
    {"out", Tok::KwOut},
    {"procedure", Tok::KwProcedure},
    {"program", Tok::KwProgram},
    {"property", Tok::KwProperty},
    {"raise", Tok::KwRaise},
    {"record", Tok::KwRecord},
    {"repeat", Tok::KwRepeat},
    {"shl", Tok::KwShl},
    {"shr", Tok::KwShr},
    {"then", Tok::KwThen},
    {"to", Tok::KwTo},
    {"true", Tok::KwTrue},
    {"try", Tok::KwTry},
    {"type", Tok::KwType},
    {"unit", Tok::KwUnit},
    {"until", Tok::KwUntil},
    {"uses", Tok::KwUses},
    {"var", Tok::KwVar},
    {"while", Tok::KwWhile},
    {"xor", Tok::KwXor},
};

bool isIdentStart(char16_t c)
{
    // Accepts ASCII letters, the underscore, and any non-ASCII character that QChar counts as a
    // letter, so names may use accented letters.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 0x80 && QChar(c).isLetter());
}
bool isIdentPart(char16_t c)
{
    return isIdentStart(c) || (c >= '0' && c <= '9');
}
bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}
// Returns the value of a hex digit, or -1; that -1 is also what ends the hex-digit loops.
int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Builds the names used in error messages. Punctuation and literal kinds are spelled out by hand,
// keyword kinds come from kKeywords, and anything else gives "?".
QString tokenName(Tok kind)
{
    switch (kind) {
        case Tok::Eof:
            return QStringLiteral("end of text");
        case Tok::Identifier:
            return QStringLiteral("identifier");
        case Tok::IntLiteral:
            return QStringLiteral("integer");
        case Tok::FloatLiteral:
            return QStringLiteral("number");
        case Tok::StringLiteral:
            return QStringLiteral("string");
        case Tok::Assign:
            return QStringLiteral(":=");
        case Tok::PlusAssign:
            return QStringLiteral("+=");
        case Tok::MinusAssign:
            return QStringLiteral("-=");
        case Tok::TimesAssign:
            return QStringLiteral("*=");
        case Tok::DivAssign:
            return QStringLiteral("/=");
        case Tok::DotDot:
            return QStringLiteral("..");
        case Tok::LParen:
            return QStringLiteral("(");
        case Tok::RParen:
            return QStringLiteral(")");
        case Tok::LBracket:
            return QStringLiteral("[");
        case Tok::RBracket:
            return QStringLiteral("]");
        case Tok::Comma:
            return QStringLiteral(",");
        case Tok::Semicolon:
            return QStringLiteral(";");
        case Tok::Colon:
            return QStringLiteral(":");
        case Tok::Dot:
            return QStringLiteral(".");
        case Tok::Eq:
            return QStringLiteral("=");
        case Tok::NotEq:
            return QStringLiteral("<>");
        case Tok::Less:
            return QStringLiteral("<");
        case Tok::LessEq:
            return QStringLiteral("<=");
        case Tok::Greater:
            return QStringLiteral(">");
        case Tok::GreaterEq:
            return QStringLiteral(">=");
        case Tok::Plus:
            return QStringLiteral("+");
        case Tok::Minus:
            return QStringLiteral("-");
        case Tok::Star:
            return QStringLiteral("*");
        case Tok::Slash:
            return QStringLiteral("/");
        case Tok::Caret:
            return QStringLiteral("^");
        case Tok::At:
            return QStringLiteral("@");
        default:
            break;
    }
    for (const Keyword& k : kKeywords)
        if (k.kind == kind)
            return QString::fromLatin1(k.text.data(), qsizetype(k.text.size()));
    return QStringLiteral("?");
}

QStringList Lexer::keywords()
{
    // Lists the keywords in table order, which is already sorted.
    QStringList l;
    for (const Keyword& k : kKeywords)
        l << QString::fromLatin1(k.text.data(), qsizetype(k.text.size()));
    return l;
}

// Keeps no copy of the text. size_ is an int, so all offsets into the source are ints.
Lexer::Lexer(const QString& text) : src_(reinterpret_cast<const char16_t*>(text.utf16())), size_(int(text.size())) {}

void Lexer::fail(const QString& message, SourcePos pos) const
{
    throw CompileError{message, pos};
}

void Lexer::skipBlanksAndComments()
{
    // Loops until it reaches a significant character or the end. A "//" comment stops before its
    // newline, so the next pass counts that line. "\r" is a blank, so CRLF advances the line only
    // once.
    for (;;) {
        const char16_t c = at(pos_);
        if (c == '\n') {
            ++pos_;
            newLine(pos_);
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0xFEFF || c == 0xA0) {
            ++pos_;
        } else if (c == '/' && at(pos_ + 1) == '/') {
            while (pos_ < size_ && src_[pos_] != '\n')
                ++pos_;
        } else if (c == '{' || (c == '(' && at(pos_ + 1) == '*')) {
            const SourcePos start = here();
            const bool brace = c == '{';
            pos_ += brace ? 1 : 2;
            for (;;) {
                if (pos_ >= size_)
                    fail(QStringLiteral("Unterminated comment"), start);
                const char16_t d = src_[pos_];
                if (d == '\n') {
                    ++pos_;
                    newLine(pos_);
                } else if (brace && d == '}') {
                    ++pos_;
                    break;
                } else if (!brace && d == '*' && at(pos_ + 1) == ')') {
                    pos_ += 2;
                    break;
                } else {
                    ++pos_;
                }
            }
        } else if (c == 0 && pos_ < size_) {
            fail(QStringLiteral("Invalid character"), here());
        } else {
            return;
        }
    }
}

Token Lexer::next()
{
    skipBlanksAndComments();
    Token t;
    // Position and start are taken after skipping, so they mark the token itself, not preceding
    // blanks.
    t.pos = here();
    t.start = pos_;
    if (pos_ >= size_) {
        t.kind = Tok::Eof;
        return t;
    }
    const char16_t c = src_[pos_];
    if (isIdentStart(c))
        return identifierOrKeyword(t);
    // "$" starts a hex number only when a hex digit follows. A lone "$" matches no case in the
    // switch and is reported as an invalid character.
    if (isDigit(c) || (c == '$' && hexValue(at(pos_ + 1)) >= 0))
        return number(t);
    if (c == '\'' || c == '"' || c == '#')
        return stringLiteral(t);

    auto punct = [&](Tok kind, int len) {
        pos_ += len;
        t.kind = kind;
        t.length = len;
        return t;
    };
    // One code unit of lookahead picks the two-character operators, e.g. "<>" as NotEq; at() keeps
    // this in bounds at the end of the text.
    const char16_t n = at(pos_ + 1);
    switch (c) {
        case ':':
            return n == '=' ? punct(Tok::Assign, 2) : punct(Tok::Colon, 1);
        case '+':
            return n == '=' ? punct(Tok::PlusAssign, 2) : punct(Tok::Plus, 1);
        case '-':
            return n == '=' ? punct(Tok::MinusAssign, 2) : punct(Tok::Minus, 1);
        case '*':
            return n == '=' ? punct(Tok::TimesAssign, 2) : punct(Tok::Star, 1);
        case '/':
            return n == '=' ? punct(Tok::DivAssign, 2) : punct(Tok::Slash, 1);
        case '.':
            return n == '.' ? punct(Tok::DotDot, 2) : punct(Tok::Dot, 1);
        case '<':
            if (n == '=')
                return punct(Tok::LessEq, 2);
            if (n == '>')
                return punct(Tok::NotEq, 2);
            return punct(Tok::Less, 1);
        case '>':
            return n == '=' ? punct(Tok::GreaterEq, 2) : punct(Tok::Greater, 1);
        case '(':
            return punct(Tok::LParen, 1);
        case ')':
            return punct(Tok::RParen, 1);
        case '[':
            return punct(Tok::LBracket, 1);
        case ']':
            return punct(Tok::RBracket, 1);
        case ',':
            return punct(Tok::Comma, 1);
        case ';':
            return punct(Tok::Semicolon, 1);
        case '=':
            return punct(Tok::Eq, 1);
        case '^':
            return punct(Tok::Caret, 1);
        case '@':
            return punct(Tok::At, 1);
        default:
            break;
    }
    // Printable ASCII appears as itself in the message, anything else by its numeric code. fail()
    // never returns, so no token is produced.
    if (c >= 0x20 && c < 0x7F)
        fail(QStringLiteral("Invalid character \"%1\"").arg(QChar(c)), t.pos);
    fail(QStringLiteral("Invalid character (code %1)").arg(int(c)), t.pos);
}

// Matches keywords case-insensitively by lowering the word into an ASCII buffer and
// binary-searching the table.
Token Lexer::identifierOrKeyword(Token t)
{
    while (pos_ < size_ && isIdentPart(src_[pos_]))
        ++pos_;
    t.length = pos_ - t.start;
    t.kind = Tok::Identifier;
    // The longest keyword, "implementation", has 14 letters, so a longer word can only be an
    // identifier, and lower[16] always has room.
    if (t.length > 14)
        return t;
    char lower[16];
    for (int i = 0; i < t.length; ++i) {
        const char16_t c = src_[t.start + i];
        // A non-ASCII character rules out a keyword, so the word stays an identifier.
        if (c >= 0x80)
            return t;
        lower[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    const std::string_view word(lower, size_t(t.length));
    auto it = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), word,
                               [](const Keyword& k, std::string_view w) { return k.text < w; });
    if (it != std::end(kKeywords) && it->text == word)
        t.kind = it->kind;
    return t;
}

Token Lexer::number(Token t)
{
    // A hex literal may have at most 16 digits. The bits are reinterpreted as qint64, so
    // $FFFFFFFFFFFFFFFF yields -1.
    if (src_[pos_] == '$') {
        ++pos_;
        quint64 v = 0;
        int digits = 0;
        for (int h; (h = hexValue(at(pos_))) >= 0; ++pos_) {
            if (++digits > 16)
                fail(QStringLiteral("Integer constant out of range"), t.pos);
            v = v * 16 + quint64(h);
        }
        t.kind = Tok::IntLiteral;
        t.intValue = qint64(v);
        t.length = pos_ - t.start;
        return t;
    }
    while (isDigit(at(pos_)))
        ++pos_;
    bool isFloat = false;
    // A fraction needs a digit after ".". So "1..5" lexes as 1, "..", 5, and "1." lexes as 1
    // followed by ".".
    if (at(pos_) == '.' && isDigit(at(pos_ + 1))) {
        isFloat = true;
        ++pos_;
        while (isDigit(at(pos_)))
            ++pos_;
    }
    // An exponent counts only with a digit after "e" or after its sign, so "2e" is 2 followed by
    // the identifier e. pos_ += 2 skips the "e" and its sign or first digit.
    if ((at(pos_) == 'e' || at(pos_) == 'E')
        && (isDigit(at(pos_ + 1)) || ((at(pos_ + 1) == '+' || at(pos_ + 1) == '-') && isDigit(at(pos_ + 2))))) {
        isFloat = true;
        pos_ += 2;
        while (isDigit(at(pos_)))
            ++pos_;
    }
    t.length = pos_ - t.start;
    const QStringView digits(src_ + t.start, t.length);
    if (isFloat) {
        t.kind = Tok::FloatLiteral;
        t.floatValue = digits.toDouble();
        return t;
    }
    bool ok = false;
    // Decimal integers beyond the qint64 range make toLongLong fail and are reported. A minus sign
    // is never part of the literal, since number() starts on a digit.
    t.intValue = digits.toLongLong(&ok);
    if (!ok)
        fail(QStringLiteral("Integer constant out of range"), t.pos);
    t.kind = Tok::IntLiteral;
    return t;
}

// Reads quoted parts and "#" codes written back to back as one string. For example, 'a'#13#10'b'
// gives a, CR, LF, b. t.length spans the whole run.
Token Lexer::stringLiteral(Token t)
{
    QString value;
    for (;;) {
        const char16_t c = at(pos_);
        if (c == '\'' || c == '"') {
            const SourcePos start = here();
            const char16_t quote = c;
            ++pos_;
            int run = pos_;  // start of the characters not yet copied
            for (;;) {
                // A string cannot cross a line end, and the error points at its opening quote.
                if (pos_ >= size_ || src_[pos_] == '\n' || src_[pos_] == '\r')
                    fail(QStringLiteral("Unterminated string"), start);
                // The text since run is copied in one append. A doubled quote adds one quote
                // character, and scanning resumes after the pair. Either quote character may open
                // a part, and the other one is ordinary text inside it.
                if (src_[pos_] == quote) {
                    value.append(reinterpret_cast<const QChar*>(src_ + run), pos_ - run);
                    if (at(pos_ + 1) == quote) {
                        value += QChar(quote);
                        pos_ += 2;
                        run = pos_;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                ++pos_;
            }
        } else if (c == '#') {
            const SourcePos start = here();
            ++pos_;
            quint32 code = 0;
            int digits = 0;
            // A character code is decimal or "$"-prefixed hex, and at most nine digits are
            // consumed.
            if (at(pos_) == '$') {
                ++pos_;
                for (int h; (h = hexValue(at(pos_))) >= 0 && digits < 9; ++pos_, ++digits)
                    code = code * 16 + quint32(h);
            } else {
                for (; isDigit(at(pos_)) && digits < 9; ++pos_, ++digits)
                    code = code * 10 + quint32(at(pos_) - '0');
            }
            // A bare "#" with no digits, or a value above 0x10FFFF, is an error reported at the
            // "#".
            if (digits == 0 || code > 0x10FFFF)
                fail(QStringLiteral("Invalid character code"), start);
            // Codes above 0xFFFF become a surrogate pair, so #$1F600 appends two UTF-16 units.
            if (code > 0xFFFF) {
                const char32_t ucs = code;
                value += QString::fromUcs4(&ucs, 1);
            } else {
                value += QChar(char16_t(code));
            }
        } else {
            break;
        }
    }
    t.kind = Tok::StringLiteral;
    t.length = pos_ - t.start;
    t.stringValue = std::move(value);
    return t;
}

}  // namespace varen::script
