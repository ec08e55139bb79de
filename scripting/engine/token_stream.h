#pragma once
// The lexer with one token of look-ahead (two on demand), shared by the script
// parser and the parser of host declarations.
#include "scripting/engine/lexer.h"

namespace varen::script {

class TokenStream {
public:
    explicit TokenStream(const QString& text);

    const Token& tok() const { return cur_; }
    Tok kind() const { return cur_.kind; }
    const Token& peek();  // the token after tok()
    void advance();
    bool accept(Tok k)
    {
        if (cur_.kind != k)
            return false;
        advance();
        return true;
    }
    // "X expected" unless the current token is k; consumes it.
    void expect(Tok k);
    // The current identifier (consumed); "Identifier expected" otherwise.
    QString identifier(SourcePos* pos = nullptr);
    QString text(const Token& t) const { return lexer_.text(t).toString(); }
    [[noreturn]] void error(const QString& message, SourcePos pos) const { throw CompileError{message, pos}; }
    // "<what> expected but "x" found".
    [[noreturn]] void expected(const QString& what) const { expectedPhrase(what + QStringLiteral(" expected")); }
    // "<phrase> but "x" found".
    [[noreturn]] void expectedPhrase(const QString& phrase) const;

private:
    QString source_;
    Lexer lexer_;
    Token cur_;
    Token next_;
    bool hasNext_ = false;
};

}  // namespace varen::script
