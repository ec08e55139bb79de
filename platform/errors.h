#pragma once
// The exception family of the system. Every error carries a class name in the
// tradition the host expects, because the export entry point reports
// "class name -- message".
#include <QByteArray>
#include <QString>
#include <exception>

namespace varen {

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& message() const noexcept { return message_; }
    virtual const char* className() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

#define VAREN_DECLARE_EXCEPTION(Name, Base)                               \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* className() const noexcept override { return #Name; } \
    };

VAREN_DECLARE_EXCEPTION(EConvertError, Exception)
VAREN_DECLARE_EXCEPTION(EInOutError, Exception)
VAREN_DECLARE_EXCEPTION(EDatabaseError, Exception)
VAREN_DECLARE_EXCEPTION(EIBError, EDatabaseError)
// Raised by the data layer itself (bad parameter block, unknown parameter name...).
VAREN_DECLARE_EXCEPTION(EIBClientError, EIBError)

// A failure reported by the Firebird client or server, with the server's own text.
class EIBInterBaseError : public EIBError {
public:
    EIBInterBaseError(QString message, int sqlCode, long ibErrorCode)
        : EIBError(std::move(message)), sqlCode_(sqlCode), ibErrorCode_(ibErrorCode)
    {
    }
    const char* className() const noexcept override { return "EIBInterBaseError"; }
    int sqlCode() const noexcept { return sqlCode_; }
    long ibErrorCode() const noexcept { return ibErrorCode_; }

private:
    int sqlCode_;
    long ibErrorCode_;
};

}  // namespace varen
