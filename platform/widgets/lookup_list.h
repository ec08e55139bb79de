#pragma once
// The rows of another dataset that give a look-up column its text: a key field of the
// edited dataset is shown as the result field of the look-up dataset's row whose key
// field holds the same value (texts compared exactly, as the look-up datasets trim
// what they select). The rows are read once, when first needed after the look-up
// dataset opens, and kept until it closes or its rows change: painting a grid never
// runs a statement nor moves the look-up dataset.
#include "platform/db/dataset.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace varen::widgets {

class LookupList : public QObject {
    Q_OBJECT
public:
    LookupList(db::DataSet* dataSet, QString keyField, QString resultField, QObject* parent = nullptr);
    ~LookupList() override;

    db::DataSet* dataSet() const { return source_.dataSet(); }
    const QString& keyField() const { return keyField_; }
    const QString& resultField() const { return resultField_; }

    // The result text for a key; empty when no row has that key.
    QString text(const db::Value& key) const;
    // The rows in the look-up dataset's order: results to offer, keys to store.
    QStringList texts() const;
    QStringList keys() const;

signals:
    // The rows were read again: what the look-up columns show may differ.
    void changed();

private:
    void invalidate();
    void ensureRead() const;

    db::DataSource source_;
    QString keyField_, resultField_;
    mutable bool read_ = false;
    mutable QStringList keys_, texts_;
    mutable QHash<QString, QString> byKey_;
};

}  // namespace varen::widgets
