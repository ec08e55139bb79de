#pragma once
// Parsing of declarations shared by the script parser and the host units:
// type expressions, routine headings and constant literals.
#include "scripting/engine/token_stream.h"
#include "scripting/engine/types.h"

namespace varen::script {

// Where declarations find named types and constants, and who keeps new types.
class TypeScope {
public:
    virtual ~TypeScope() = default;
    virtual const Type* findType(const QString& lowerName) = 0;
    virtual bool findConstant(const QString& lowerName, Value& value) = 0;
    virtual const Type* keepType(Type type) = 0;
};

// Type ::= Name | "array" ["[" Const ".." Const {"," Const ".." Const} "]"] "of" (Type | "const")
const Type* parseType(TokenStream& ts, TypeScope& scope);
// Constant ::= ["-" | "+"] Number | String | "True" | "False" | "nil" | ConstantName
Value parseConstant(TokenStream& ts, TypeScope& scope);

struct Heading {
    RoutineKind kind = RoutineKind::Procedure;
    QString name;
    QString ownerName;  // "TFoo" in "procedure TFoo.Bar"
    SourcePos pos;
    std::vector<Param> params;
    const Type* result = nullptr;
};
// Heading ::= ("function" | "procedure" | "constructor" | "destructor") Name ["." Name]
//             ["(" [Params] ")"] [":" Type]
// Params  ::= Param {";" Param}
// Param   ::= ["var" | "const" | "out"] Name {"," Name} [":" Type] ["=" Constant]
Heading parseHeading(TokenStream& ts, TypeScope& scope);

// A value's conversion to a parameter or constant type, at compile time.
Value constantAs(const Value& v, const Type* t);

}  // namespace varen::script
