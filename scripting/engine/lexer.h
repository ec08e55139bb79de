#pragma once
// Splits the script text into tokens on demand. Comments: //, { }, (* *).
// Strings: 'it''s', "double quoted", and #13#10 character codes glued to them.
// Numbers: 12, $FF, 1.5, 2e-3. A lexical error throws CompileError.
#include "scripting/engine/token.h"

#include <QString>
#include <QStringList>

namespace varen::script {

struct CompileError {
    QString message;
    SourcePos pos;
};

class Lexer {
public:
    explicit Lexer(const QString& text);
    // The language's reserved words, lower case, sorted (the editor highlights and offers them).
    static QStringList keywords();
    Token next();
    QStringView text(const Token& t) const { return QStringView(src_ + t.start, t.length); }

private:
    void skipBlanksAndComments();
    Token identifierOrKeyword(Token t);
    Token number(Token t);
    Token stringLiteral(Token t);
    [[noreturn]] void fail(const QString& message, SourcePos pos) const;
    char16_t at(int i) const { return i < size_ ? src_[i] : u'\0'; }
    SourcePos here() const { return {line_, pos_ - lineStart_ + 1}; }
    void newLine(int nextLineStart)
    {
        ++line_;
        lineStart_ = nextLineStart;
    }

    const char16_t* src_;
    int size_;
    int pos_ = 0;
    int line_ = 1;
    int lineStart_ = 0;
};

}  // namespace varen::script
