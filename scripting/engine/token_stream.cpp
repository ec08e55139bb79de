/*
 * Wraps the lexer with a current token and at most one buffered look-ahead: peek() fetches the
 * next token once and keeps it, and advance() takes that buffered token before asking the lexer
 * again, so peeking never skips input. The error helpers throw CompileError at the current token's
 * position.
 */
#include "scripting/engine/token_stream.h"

namespace varen::script {

TokenStream::TokenStream(const QString& text) : source_(text), lexer_(source_)
{
    cur_ = lexer_.next();
}

const Token& TokenStream::peek()
{
    if (!hasNext_) {
        next_ = lexer_.next();
        hasNext_ = true;
    }
    return next_;
}

void TokenStream::advance()
{
    if (hasNext_) {
        cur_ = std::move(next_);
        hasNext_ = false;
    } else {
        cur_ = lexer_.next();
    }
}

void TokenStream::expectedPhrase(const QString& phrase) const
{
    if (cur_.kind == Tok::Eof)
        error(QStringLiteral("%1 but end of text found").arg(phrase), cur_.pos);
    // At most 40 characters of the offending token's source text are quoted, so a long string
    // literal cannot flood the message.
    error(QStringLiteral("%1 but \"%2\" found").arg(phrase, lexer_.text(cur_).left(40).toString()), cur_.pos);
}

void TokenStream::expect(Tok k)
{
    if (cur_.kind != k)
        expected(QLatin1Char('"') + tokenName(k) + QLatin1Char('"'));
    advance();
}

QString TokenStream::identifier(SourcePos* pos)
{
    if (cur_.kind != Tok::Identifier)
        expected(QStringLiteral("Identifier"));
    if (pos)
        *pos = cur_.pos;
    QString name = text(cur_);
    advance();
    return name;
}

}  // namespace varen::script
