#include "platform/dialogs/console_dialogs.h"

#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

using namespace varen::platform;

namespace {

// A console whose input is a plain file, not a terminal.
class NoTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        in_ = std::tmpfile();
        out_ = std::tmpfile();
        ASSERT_TRUE(in_ && out_);
    }
    void TearDown() override {
        std::fclose(in_);
        std::fclose(out_);
    }
    QString written() {
        std::fflush(out_);
        std::rewind(out_);
        QByteArray bytes;
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, out_))
            bytes.append(buffer, qsizetype(n));
        return QString::fromLocal8Bit(bytes);
    }

    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
};

}  // namespace

TEST_F(NoTerminal, QuestionsTakeTheirDefaults) {
    ConsoleDialogs console(in_, out_);
    ASSERT_FALSE(console.interactive());
    struct Case {
        MsgButtons buttons;
        MsgResult expected;
    };
    for (const Case c : {Case{MsgButtons::Ok, MsgResult::Ok}, Case{MsgButtons::YesNo, MsgResult::No},
                         Case{MsgButtons::YesCancel, MsgResult::Cancel}})
        EXPECT_EQ(console.message(QStringLiteral("Supprimer ?"), c.buttons), c.expected);

    PromptRequest request;
    request.caption = QStringLiteral("Chemin de La Base Varen");
    request.label = QStringLiteral("Base :");
    QString value = QStringLiteral("/old.fdb");
    EXPECT_EQ(console.prompt(request, value), PromptOutcome::Cancelled);
    EXPECT_EQ(value, QStringLiteral("/old.fdb"));
    QString path;
    EXPECT_FALSE(console.openFile(QStringLiteral("Ouvrir"), QString(), path));
    EXPECT_FALSE(console.saveFile(QStringLiteral("Enregistrer"), QString(), path));
    console.message(QStringLiteral("Base introuvable"), MsgButtons::Ok, MsgKind::Error);

    const QString out = written();
    EXPECT_TRUE(out.contains(QStringLiteral("Supprimer ?")));
    EXPECT_TRUE(out.contains(QStringLiteral("Chemin de La Base Varen")));
    EXPECT_TRUE(out.contains(QStringLiteral("Erreur : Base introuvable")));
}

TEST_F(NoTerminal, ProgressWritesAFewLinesNotOnePerStep) {
    ConsoleDialogs console(in_, out_);
    auto progress = console.progress(QStringLiteral("Export"));
    progress->setText(QStringLiteral("Carcasses"));
    progress->setRange(100000);
    for (int i = 0; i <= 100000; ++i)
        progress->setPosition(i);
    EXPECT_FALSE(progress->cancelled());
    const QStringList lines = written().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_LE(lines.size(), 13);
    EXPECT_TRUE(lines.contains(QStringLiteral("Export : Carcasses")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Export : 100 % (100000/100000"))) << lines.last().toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Export : 0 % (0/100000"))) << lines[2].toStdString();
}
