#pragma once
// Edits bound to one field of a dataset, for forms.
//
// FieldLink is the part that decides: it follows the dataset (record moves, field
// changes, state), tells whether the field can be written now, and writes into it,
// putting the dataset in Edit first. A text that the field's type refuses while being
// typed (a number half written) stays pending and is written when the typing ends or
// before the dataset posts; an error then refuses the post.
//
// DbLineEdit shows the field's text and writes each change typed; DbCheckBox is checked
// when the field holds the checked value ("O") and writes "O" / "N" when clicked. Both
// read the field again whenever the record or that field changes, wherever the change
// came from (a navigator, a grid, the on-screen keyboard writing the field).
#include "platform/db/dataset.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <optional>

namespace varen::widgets {

class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent = nullptr);
    ~FieldLink() override;

    void setField(db::DataSet* dataSet, const QString& fieldName);
    db::DataSet* dataSet() const { return source_.dataSet(); }
    const QString& fieldName() const { return fieldName_; }
    // Null while the dataset is closed or has no such field.
    db::Field* field() const;

    QString text() const;
    // Open, the field a column of the table, and the dataset editable.
    bool canWrite() const;
    // Puts the dataset in Edit and writes the text into the field; raises what the
    // data layer raises (a state error, a refused value).
    void write(const QString& text);
    // As write(), but a value the field cannot take yet is kept for later.
    void stage(const QString& text);
    // Writes a kept value; raises when the field still refuses it.
    void flush();
    bool hasPending() const { return pending_.has_value(); }

signals:
    // The record moved, the field changed or the dataset opened / closed: read again.
    void valueChanged();
    // Entered or left Edit / Insert, opened or closed.
    void stateChanged();

private:
    db::DataSource source_;
    QString fieldName_;
    std::optional<QString> pending_;
    db::DataSetState lastState_ = db::DataSetState::Inactive;
};

class DbLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DbLineEdit(QWidget* parent = nullptr);
    void setField(db::DataSet* dataSet, const QString& fieldName);
    FieldLink& link() { return link_; }
    // Never written even when the dataset could be.
    void setForcedReadOnly(bool on);
    bool isForcedReadOnly() const { return forcedReadOnly_; }

private:
    void load();
    void updateReadOnly();

    FieldLink link_;
    bool forcedReadOnly_ = false;
    bool writing_ = false;
};

class DbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DbCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    void setField(db::DataSet* dataSet, const QString& fieldName);
    void setValues(const QString& checked, const QString& unchecked);
    FieldLink& link() { return link_; }
    // Shows the field but never changes it: a click leaves the box as it is.
    void setForcedReadOnly(bool on) { forcedReadOnly_ = on; }
    bool isForcedReadOnly() const { return forcedReadOnly_; }

protected:
    void nextCheckState() override;

private:
    void load();

    FieldLink link_;
    bool forcedReadOnly_ = false;
    QString checked_ = QStringLiteral("O");
    QString unchecked_ = QStringLiteral("N");
};

}  // namespace varen::widgets
