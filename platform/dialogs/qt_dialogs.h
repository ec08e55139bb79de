#pragma once
// Dialogs as windows (Qt Widgets). The application object is made when the process has
// none yet (platform::ensureApplication), which is the case when a host that is not a Qt
// program loads the plug-ins. Window texts are French, as the host's users read them.
#include "platform/dialogs/dialogs.h"

namespace varen::platform {

class QtDialogs : public Dialogs {
public:
    QtDialogs();
    ~QtDialogs() override;

    MsgResult message(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                      MsgKind kind = MsgKind::Information) override;
    PromptOutcome prompt(const PromptRequest& request, QString& value) override;
    bool openFile(const QString& title, const QString& filter, QString& path) override;
    bool saveFile(const QString& title, const QString& filter, QString& path) override;
    void processEvents() override;
    void setBusy(bool busy) override;
    std::unique_ptr<Progress> progress(const QString& caption) override;

private:
    int busy_ = 0;
};

// The extension the file dialogs add to a name typed without one: the first pattern of
// the filter's first kind ("csv" for "Paramétrages (*.csv);;Tous (*)"); none for "*".
QString defaultSuffix(const QString& qtFilter);

}  // namespace varen::platform
