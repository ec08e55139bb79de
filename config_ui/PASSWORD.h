#pragma once
// The service password dialog: asks for a password; mdpValideB compares it with the
// password of the day, which is built from the local date at each check, so an answer given
// after midnight is checked against the new day.
#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

namespace varen {

class TFPassword : public QDialog {
    Q_OBJECT

public:
    // Today's local date; tests give their own clock.
    using Horloge = std::function<QDate()>;

    // An empty clock reads the system's local date.
    explicit TFPassword(Horloge aujourdHui = {}, QWidget* parent = nullptr);
    ~TFPassword() override;

    // True when mdpAVerifier is today's password exactly (case, blanks and all).
    bool mdpValideB(const QString& mdpAVerifier) const;
    // The password of a day: the year's four digits, the month's two and the day's two,
    // each group written backwards (2026-12-03 gives "62022130").
    static QString motDePasseDuJour(const QDate& jour);

    QLineEdit* Password;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Horloge aujourdHui_;
};

}  // namespace varen
