#pragma once
// The path dialog: asks the user where the Varen database is when the registry does
// not say. Shown through the dialogs interface, so it works in a window, on a
// console and under tests alike.
#include <QString>

namespace varen {

class TFConnexion_mod;

class TFSaisieBase {
public:
    // The dialog of one connection module: "OK" gives it the path, "ARRETER" stops its call.
    explicit TFSaisieBase(TFConnexion_mod& module) : module_(module) {}

    // The edit box's text.
    QString NBASE;

    // Shows the dialog modally; its buttons run the handlers below.
    void ShowModal();

    void SpeedButton1Click();  // browse: a chosen file replaces NBASE
    void OkClick();  // confirms NBASE as the path to try
    void ArreterClick();  // asks the call to stop

private:
    TFConnexion_mod& module_;
};

}  // namespace varen
