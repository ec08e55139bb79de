#pragma once
// The wait window itself (Qt Widgets); logic reaches it through WaitNotice only.
#include "infrastructure/Gest_Wait.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;

namespace varen {

// Caption "Attente", tool-window border, client area 387 x 40 in light grey, centred on the
// screen; a white bordered panel fills it, with one bold Tahoma label.
class TFGest_Wait : public QWidget {
public:
    explicit TFGest_Wait(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* leLabel;
};

// Shows TFGest_Wait, without owner; the application object is made when the host has none.
class QtWaitNotice : public WaitNotice {
public:
    QtWaitNotice();
    ~QtWaitNotice() override;
    void afficher(const QString& text) override;
    void fermer() override;

    // The window while it is shown, null otherwise.
    TFGest_Wait* fenetre() const { return FGest_Wait; }

private:
    QPointer<TFGest_Wait> FGest_Wait;
};

}  // namespace varen
