#include "platform/db/value_text.h"

#include "platform/errors.h"

#include <QDateTime>
#include <cmath>

// Interim: replaced by the regional conversions of the platform layer.
namespace varen::db {

QString textOfFloat(double v) { QString s = QString::number(v, 'g', 15); return s.replace('.', ','); }

QString textOfDateTime(double v)
{
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime dt = base.addMSecs(qint64(std::llround(v * 86400000.0)));
    return dt.time() == QTime(0, 0) ? dt.toString("dd/MM/yyyy") : dt.toString("dd/MM/yyyy hh:mm:ss");
}

std::int64_t integerOfText(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

double floatOfText(const QString& text)
{
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return d;
}

double dateTimeOfText(const QString& text)
{
    for (const char* format : {"dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm", "dd/MM/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(text.trimmed(), QString::fromLatin1(format));
        if (dt.isValid())
            return double(QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(dt)) / 86400000.0;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

}  // namespace varen::db
