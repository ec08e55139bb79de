#pragma once
// A one-line edit with a small button at its right edge, for a value that can also be
// looked up or scanned: the button, or F1 released in the edit, raises OnBtnClick with the
// edit as sender. The text never runs under the button, the edit never gets lower than its
// font needs, and a read-only scan edit takes nothing from paste or cut.
#include "inspection/Scanbtn.h"

#include <QLineEdit>
#include <QString>

class QLabel;

namespace varen::db {
class DataSource;
}

namespace varen::insp {

class TEditScan : public QLineEdit {
    Q_OBJECT

public:
    explicit TEditScan(QWidget* parent = nullptr);
    ~TEditScan() override;

    // The lowest the edit may be for a font of fontHeight pixels, beside the system font
    // of systemFontHeight pixels and a system border of borderHeight pixels.
    static int hauteurMinimale(int fontHeight, int systemFontHeight, int borderHeight);
    // The same for the edit's own font, on this system.
    int hauteurMinimale() const;

    TScanButton* Button() const { return FButton; }
    TScanButton::NotifyEvent OnBtnClick;

    // Whole text selected when the edit is entered with the keyboard.
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool on) { autoSelect_ = on; }

    // Kept for the caller; the edit itself does nothing with them.
    QLabel* LookupLabel() const { return FLookUpLabel; }
    void SetLookupLabel(QLabel* label) { FLookUpLabel = label; }
    db::DataSource* LookupSource() const { return FLookUpSource; }
    void SetLookupSource(db::DataSource* source) { FLookUpSource = source; }
    const QString& LookupField() const { return FLookUpField; }
    void SetLookupField(const QString& nom) { FLookUpField = nom; }
    bool FValidCode = false;

public slots:
    // As the line edit's own, but nothing happens while the edit is read-only.
    void paste();
    void cut();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void clicBouton();
    void placer();

    TScanButton* FButton = nullptr;
    QLabel* FLookUpLabel = nullptr;
    db::DataSource* FLookUpSource = nullptr;
    QString FLookUpField;
    bool autoSelect_ = true;
};

}  // namespace varen::insp
