#pragma once
// Tokens of the language. Keywords ignore case.
#include "scripting/engine/source_pos.h"

#include <QString>
#include <QStringView>

namespace varen::script {

enum class Tok : unsigned char {
    Eof,
    Identifier,
    IntLiteral,
    FloatLiteral,
    StringLiteral,
    // punctuation
    Assign,  // :=
    PlusAssign,  // +=
    MinusAssign,  // -=
    TimesAssign,  // *=
    DivAssign,  // /=
    DotDot,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Semicolon,
    Colon,
    Dot,
    Eq,
    NotEq,
    Less,
    LessEq,
    Greater,
    GreaterEq,
    Plus,
    Minus,
    Star,
    Slash,
    Caret,
    At,
    // keywords
    KwAnd,
    KwArray,
    KwAs,
    KwBegin,
    KwBreak,
    KwCase,
    KwClass,
    KwConst,
    KwConstructor,
    KwContinue,
    KwDestructor,
    KwDiv,
    KwDo,
    KwDownto,
    KwElse,
    KwEnd,
    KwExcept,
    KwExit,
    KwFalse,
    KwFinally,
    KwFor,
    KwForward,
    KwFunction,
    KwIf,
    KwImplementation,
    KwIn,
    KwInherited,
    KwInterface,
    KwIs,
    KwMod,
    KwNil,
    KwNot,
    KwOf,
    KwOn,
    KwOr,
    KwOut,
    KwProcedure,
    KwProgram,
    KwProperty,
    KwRaise,
    KwRecord,
    KwRepeat,
    KwShl,
    KwShr,
    KwThen,
    KwTo,
    KwTrue,
    KwTry,
    KwType,
    KwUnit,
    KwUntil,
    KwUses,
    KwVar,
    KwWhile,
    KwXor,
};

struct Token {
    Tok kind = Tok::Eof;
    SourcePos pos;
    int start = 0;  // offset in the source
    int length = 0;  // of the token text
    qint64 intValue = 0;
    double floatValue = 0;
    QString stringValue;  // string literals only
};

// How a token is named in messages: "end", "identifier", ":=".
QString tokenName(Tok kind);

}  // namespace varen::script
