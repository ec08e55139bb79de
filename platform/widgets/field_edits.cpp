/*
 * Binds editing widgets to one field of a dataset. FieldLink follows the dataset through a
 * DataSource and turns its callbacks into valueChanged and stateChanged; the widgets reload from
 * it on those signals and write through it. Text the field cannot convert is kept as pending,
 * shown instead of the field's value, and written again by flush when the editor finishes or when
 * the dataset updates its record. The kept text is dropped when the record leaves Edit or Insert,
 * when the dataset goes away, or when setField is called. DbLineEdit stages every keystroke, and
 * DbCheckBox writes its checked or unchecked value on each click.
 */
#include "platform/widgets/field_edits.h"

#include "platform/db/field.h"
#include "platform/errors.h"
#include "platform/widgets/dataset_model.h"

namespace varen::widgets {
namespace {

// Whether a statement has any non-blank text; for example {"", "  "} gives false.
bool hasText(const QStringList& lines)
{
    return !lines.join(QString()).trimmed().isEmpty();
}

}  // namespace

// --- link -----------------------------------------------------------------------

FieldLink::FieldLink(QObject* parent) : QObject(parent)
{
    // A null field is handled as a change of the whole record (a move, a state change, an open or
    // close); otherwise only changes of this link's field, compared case-insensitively, are
    // reported.
    source_.onDataChange = [this](db::DataSource&, db::Field* changed) {
        if (!changed) {
            db::DataSet* ds = dataSet();
            const db::DataSetState state = ds ? ds->state() : db::DataSetState::Inactive;
            // A kept value belongs to the record being edited: a post took it, a
            // cancel or a move dropped it.
            if (state != db::DataSetState::Edit && state != db::DataSetState::Insert)
                pending_.reset();
            if (state != lastState_) {
                lastState_ = state;
                emit stateChanged();
            }
            // Emitted on every whole-record change, even when the state stayed the same, since the
            // record itself may differ.
            emit valueChanged();
        } else if (changed->fieldName().compare(fieldName_, Qt::CaseInsensitive) == 0) {
            emit valueChanged();
        }
    };
    source_.onRowsChange = [this](db::DataSource&, const db::RowsChange& c) {
        // Only a reset that leaves no dataset is handled here; any other reset is left to
        // onDataChange.
        if (c.kind == db::RowsChange::Kind::Reset && !dataSet()) {
            pending_.reset();
            lastState_ = db::DataSetState::Inactive;
            emit stateChanged();
            emit valueChanged();
        }
    };
    // Writes the kept text before the record is updated; a conversion that still fails throws out
    // of this callback.
    source_.onUpdateRecord = [this](db::DataSource&) { flush(); };
}

FieldLink::~FieldLink()
{
    // Cleared so that nothing source_ does while it is destroyed, after this body, can reach
    // lambdas that hold this.
    source_.onDataChange = nullptr;
    source_.onRowsChange = nullptr;
    source_.onUpdateRecord = nullptr;
}

void FieldLink::setField(db::DataSet* dataSet, const QString& fieldName)
{
    source_.setDataSet(dataSet);
    fieldName_ = fieldName;
    pending_.reset();
    lastState_ = dataSet ? dataSet->state() : db::DataSetState::Inactive;
    // Both signals are emitted even when the dataset and field are unchanged, so a widget always
    // reloads.
    emit stateChanged();
    emit valueChanged();
}

db::Field* FieldLink::field() const
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return nullptr;
    return ds->findField(fieldName_);
}

QString FieldLink::text() const
{
    // The kept text wins, so the user keeps seeing what they typed rather than the stored value.
    if (pending_)
        return *pending_;
    db::Field* f = field();
    return f ? f->asString() : QString();
}

bool FieldLink::canWrite() const
{
    db::Field* f = field();
    // Calculated fields and fields without a relation name are never writable.
    if (!f || f->calculated() || f->relationName().isEmpty())
        return false;
    db::DataSet* ds = dataSet();
    switch (ds->state()) {
        case db::DataSetState::Edit:
            return true;
        case db::DataSetState::Insert:
            return true;
        default:
            // Outside Edit and Insert, writing depends on a statement existing: insertSql when
            // there are no records, modifySql otherwise.
            return ds->recordCount() == 0 ? hasText(ds->insertSql()) : hasText(ds->modifySql());
    }
}

void FieldLink::write(const QString& text)
{
    db::DataSet* ds = dataSet();
    db::Field* f = field();
    if (!ds || !f)
        throw EDatabaseError(QStringLiteral("Champ '%1' non disponible").arg(fieldName_));
    if (ds->state() != db::DataSetState::Edit && ds->state() != db::DataSetState::Insert)
        ds->edit();
    // Cleared before the conversion, so a successful write drops any kept text.
    pending_.reset();
    f->setAsString(text);
}

void FieldLink::stage(const QString& text)
{
    db::DataSet* ds = dataSet();
    if (ds && ds->state() != db::DataSetState::Edit && ds->state() != db::DataSetState::Insert && field())
        ds->edit();
    try {
        write(text);
    } catch (const EConvertError&) {
        pending_ = text;
    }
}

void FieldLink::flush()
{
    if (!pending_)
        return;
    // Copied because write resets pending_ before converting.
    const QString text = *pending_;
    write(text);
}

// --- line edit ------------------------------------------------------------------

DbLineEdit::DbLineEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(&link_, &FieldLink::valueChanged, this, &DbLineEdit::load);
    connect(&link_, &FieldLink::stateChanged, this, &DbLineEdit::updateReadOnly);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        // What the user typed is the text: the echo of our own write must not replace it.
        writing_ = true;
        try {
            link_.stage(text);
            writing_ = false;
        } catch (const std::exception& e) {
            writing_ = false;
            DataSetModel::showError(e);
            // After an error, the editor shows the field's value again.
            load();
        }
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // Nothing was kept, so every keystroke was already written.
        if (!link_.hasPending())
            return;
        try {
            link_.flush();
        } catch (const std::exception& e) {
            DataSetModel::showError(e);
        }
    });
    updateReadOnly();
}

void DbLineEdit::setField(db::DataSet* dataSet, const QString& fieldName)
{
    link_.setField(dataSet, fieldName);
    load();
    updateReadOnly();
}

void DbLineEdit::setForcedReadOnly(bool on)
{
    forcedReadOnly_ = on;
    updateReadOnly();
}

void DbLineEdit::load()
{
    db::Field* f = link_.field();
    // Text fields with a size limit the input to it; 32767 is QLineEdit's own default.
    setMaxLength(f && f->dataType() == db::FieldType::Text && f->size() > 0 ? f->size() : 32767);
    const QString text = link_.text();
    // Our own writes come back here: leave the cursor where the user types.
    if (!writing_ && text != this->text())
        setText(text);
    updateReadOnly();
}

void DbLineEdit::updateReadOnly()
{
    setReadOnly(forcedReadOnly_ || !link_.canWrite());
}

// --- check box ------------------------------------------------------------------

DbCheckBox::DbCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    connect(&link_, &FieldLink::valueChanged, this, &DbCheckBox::load);
    connect(&link_, &FieldLink::stateChanged, this, &DbCheckBox::load);
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        // Clicks on a forced read-only box change nothing; nextCheckState also stops the box from
        // toggling.
        if (forcedReadOnly_)
            return;
        try {
            link_.write(checked ? checked_ : unchecked_);
        } catch (const std::exception& e) {
            DataSetModel::showError(e);
        }
        // Reloads after every click, so after an error the box shows the stored value again.
        load();
    });
    load();
}

void DbCheckBox::setField(db::DataSet* dataSet, const QString& fieldName)
{
    link_.setField(dataSet, fieldName);
    load();
}

void DbCheckBox::setValues(const QString& checked, const QString& unchecked)
{
    checked_ = checked;
    unchecked_ = unchecked;
    load();
}

void DbCheckBox::nextCheckState()
{
    if (!forcedReadOnly_)
        QCheckBox::nextCheckState();
}

void DbCheckBox::load()
{
    // Keeps setChecked from emitting the box's signals to listeners.
    const QSignalBlocker block(this);
    // Checked only when the text equals checked_ exactly; any other value, including empty, shows
    // unchecked.
    setChecked(link_.text() == checked_);
    setEnabled(link_.canWrite());
}

}  // namespace varen::widgets
