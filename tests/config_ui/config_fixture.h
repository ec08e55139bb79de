#pragma once
// The configuration windows on a host database opened as an entry point opens it, with
// the application windows need and a second connection that sees only what is committed.
#include "tests/export/export_fixture.h"
#include "tests/support/qt_events.h"

#include <QAbstractButton>
#include <QTest>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace varen::test {

class ConfigTest : public ExportTest {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        ouvrir();
    }

    // The rows of a query, fields separated by "/", null shown as <null>; read through the
    // call's connection, or through another one (committed rows only).
    QStringList lignes(const QString& sql, bool autreConnexion = false)
    {
        std::unique_ptr<db::Database> autre;
        std::unique_ptr<db::Transaction> trAutre;
        db::Query q(&base(), &tr());
        if (autreConnexion) {
            autre = t->connectAgain();
            trAutre = std::make_unique<db::Transaction>(autre.get());
            q.setDatabase(autre.get());
            q.setTransaction(trAutre.get());
        }
        q.setSql(sql);
        QStringList resultat;
        for (q.open(); !q.eof(); q.next()) {
            QStringList champs;
            for (int i = 0; i < q.fieldCount(); ++i)
                champs << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
            resultat << champs.join('/');
        }
        return resultat;
    }

    template <typename T = QAbstractButton>
    static T* enfant(QWidget* fenetre, const char* nom)
    {
        T* w = fenetre->findChild<T*>(QString::fromLatin1(nom));
        EXPECT_NE(w, nullptr) << nom;
        return w;
    }

    static void cliquer(QAbstractButton* bouton)
    {
        QTest::mouseClick(bouton, Qt::LeftButton);
        settle();
    }
};

}  // namespace varen::test
