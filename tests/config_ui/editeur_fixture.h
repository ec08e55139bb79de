#pragma once
// A host database holding the three built-in definitions and an ordinary one ("AUTRE"),
// opened as the editor opens it, with scripted dialogs.
#include "platform/dialogs/scripted_dialogs.h"
#include "tests/export/export_fixture.h"
#include "tests/support/qt_events.h"

namespace varen::test {

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class EditeurTest : public ExportTest {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        ExportTest::SetUp();
        ouvrir();
        int position = 0;
        for (const char* nom : {"DETAIL", "DETAIL_COM", "MCH_NORM_N", "AUTRE"}) {
            position = 0;
            for (const char* champ : {"NO_BON", "NO_TUERIE", "NO_PESEE"})
                ajoute({.nomFic = nom,
                        .position = ++position,
                        .table = "PESEE",
                        .champ = champ,
                        .libelle = QStringLiteral("Lib ") + champ,
                        .exporte = "O",
                        .tri = position,
                        .format = "A",
                        .longueur = 10});
        }
        tr().commitRetaining();
        dialogs = new platform::ScriptedDialogs;
        scoped = std::make_unique<platform::ScopedDialogs>(std::unique_ptr<platform::Dialogs>(dialogs));
    }
    void TearDown() override
    {
        scoped.reset();
        ExportTest::TearDown();
    }

    // What the database holds for a definition, through a query of its own (the lines
    // committed, or pending in the shared transaction).
    QStringList stocke(const QString& nom, const QString& colonne = QStringLiteral("EXPD_LIBELLE"))
    {
        db::Query q(&base(), &tr());
        q.setSql("SELECT " + colonne + " FROM EXPORTDETAIL WHERE EXPD_NOMFIC = :N ORDER BY EXPD_POSITION");
        q.paramByName("N").setAsString(nom);
        QStringList valeurs;
        for (q.open(); !q.eof(); q.next())
            valeurs << q.field(0).asString().trimmed();
        return valeurs;
    }

    platform::ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<platform::ScopedDialogs> scoped;
};

}  // namespace varen::test
