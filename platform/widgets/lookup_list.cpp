#include "platform/widgets/lookup_list.h"

namespace varen::widgets {

LookupList::LookupList(db::DataSet* dataSet, QString keyField, QString resultField, QObject* parent)
    : QObject(parent), keyField_(std::move(keyField)), resultField_(std::move(resultField))
{
    source_.onRowsChange = [this](db::DataSource&, const db::RowsChange&) { invalidate(); };
    source_.setDataSet(dataSet);
}

LookupList::~LookupList() = default;

void LookupList::invalidate()
{
    // Reading the rows here would run inside the dataset's own open or fetch: the next
    // question reads them instead.
    if (!read_)
        return;
    read_ = false;
    keys_.clear();
    texts_.clear();
    byKey_.clear();
    emit changed();
}

void LookupList::ensureRead() const
{
    if (read_)
        return;
    db::DataSet* ds = source_.dataSet();
    if (!ds || !ds->active())
        return;
    db::Field* key = ds->findField(keyField_);
    db::Field* result = ds->findField(resultField_);
    if (!key || !result)
        return;
    // Reading the rest reports rows to our own source, which would forget what is being
    // built: the list is marked read only once complete.
    if (!ds->allFetched())
        ds->fetchAll();
    keys_.clear();
    texts_.clear();
    byKey_.clear();
    for (int r = 0; r < ds->recordCount(); ++r) {
        const QString k = ds->rowValue(r, key->index()).toString();
        const QString t = ds->rowValue(r, result->index()).toString();
        keys_ << k;
        texts_ << t;
        if (!byKey_.contains(k))
            byKey_.insert(k, t);
    }
    read_ = true;
}

QString LookupList::text(const db::Value& key) const
{
    if (key.isNull())
        return {};
    ensureRead();
    return byKey_.value(key.toString());
}

QStringList LookupList::texts() const
{
    ensureRead();
    return texts_;
}

QStringList LookupList::keys() const
{
    ensureRead();
    return keys_;
}

}  // namespace varen::widgets
