// Changing records: the edit and insert states of a data set and the field setters. The data set
// keeps the record being changed as one value per column; the source writes it (InternalPost).
#include <algorithm>

#include "platform/classes/Streams.h"
#include "platform/data/DB.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBFormat.h"

// ---- fields

namespace {
// A value as a field of this type stores it: what the source reads back as the same value.
TDbValue StoredValue(TFieldType Type, const Variant& V) {
  // Null and empty variants both become a null value before any conversion is tried.
  if (V.IsNull() || V.IsEmpty()) return TDbValue::Null();
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord: return TDbValue(V.AsInteger());
    case ftBoolean: return TDbValue(V.AsBoolean());
    case ftFloat:
    case ftCurrency:
    case ftBCD: return TDbValue(V.AsFloat());
    case ftDate: return TDbValue(DateToIso(V.AsDateTime()));
    case ftTime: return TDbValue(TimeToIso(V.AsDateTime()));
    case ftDateTime: return TDbValue(DateTimeToIso(V.AsDateTime()));
    case ftBlob:
    case ftGraphic: return TDbValue::Blob(V.AsString());
    // Any type not listed, memo and string included, is stored as text.
    default: return TDbValue(V.AsString());
  }
}
}  // namespace

void TField::Store(TDbValue Value) {
  // A field with no data set has nowhere to store its value, so it reports the not-editing error.
  if (!FDataSet) throw EDatabaseError(SNotEditing);
  FDataSet->SetFieldValue(*this, std::move(Value));
}

void TField::SetAsVariant(const Variant& Value) {
  TDbValue Stored;
  try {
    Stored = StoredValue(FDataType, Value);
  } catch (const Exception&) {  // the value has no form of the field's type
    throw EDatabaseError(Format(SFieldValueInvalid, {Value.AsString(), FFieldName, FieldTypeName(FDataType)}));
  }
  Store(std::move(Stored));
}

void TBlobField::LoadFromStream(TStream& Stream) {
  if (!DataSet() || DataSet()->State() == dsBrowse) throw EDatabaseError(SNotEditing);
  // A negative stream size is treated as zero; the stream is read whole from its start, whatever
  // its position was.
  std::string Bytes(static_cast<size_t>(std::max<int64_t>(Stream.Size(), 0)), '\0');
  Stream.SetPosition(0);
  if (!Bytes.empty()) Stream.ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // A memo field stores its bytes as text, every other blob type as a blob.
  Store(DataType() == ftMemo ? TDbValue(std::move(Bytes)) : TDbValue::Blob(std::move(Bytes)));
}

// ---- the data set

std::string TDataSet::ReadOnlyReason() const { return SDataSetReadOnly; }

bool TDataSet::Modified() const {
  return std::find(FEditChanged.begin(), FEditChanged.end(), true) != FEditChanged.end();
}

// Every field setter ends here; a closed data set or one in browse state refuses the value. The
// flag is set even when the new value equals the old one, so Modified reports that a field was
// set, not that it differs.
void TDataSet::SetFieldValue(const TField& Field, TDbValue Value) {
  if (!FActive || FEditState == dsBrowse) throw EDatabaseError(SNotEditing);
  const auto I = static_cast<size_t>(Field.Index());
  FEditValues.at(I) = std::move(Value);
  FEditChanged.at(I) = true;
}

void TDataSet::EndEdit() {
  FEditState = dsBrowse;
  // Swapping with empty vectors releases their storage, which clear alone would keep.
  std::vector<TDbValue>().swap(FEditValues);
  std::vector<TDbValue>().swap(FEditOriginal);
  FEditChanged.clear();
}

void TDataSet::CheckBrowseMode() {
  // Outside browse state, a changed record is posted and an untouched one is dropped.
  if (FEditState == dsBrowse) return;
  if (Modified())
    Post();
  else
    Cancel();
}

void TDataSet::Edit() {
  CheckActive();
  // Calling Edit while already editing or inserting does nothing.
  if (FEditState != dsBrowse) return;
  if (!CanModify()) throw EDatabaseError(ReadOnlyReason());
  // With no current record, editing becomes inserting.
  if (FCurrent < 0) {
    Insert();
    return;
  }
  InternalEdit();
  // Copies each column of the current record into the edit buffer; cells are numbered from 1.
  std::vector<TDbValue> Values(static_cast<size_t>(FRecords.Columns()));
  for (int I = 0; I < FRecords.Columns(); ++I) {
    const TDbCell C = CurrentCell(I + 1);
    TDbValue& V = Values[static_cast<size_t>(I)];
    V.Kind = C.Kind;
    V.I = C.I;
    V.F = C.F;
    V.S.assign(C.Bytes);
  }
  FEditOriginal = Values;
  FEditValues = std::move(Values);
  // The changed flags are sized by field count, while the values are sized by column count.
  FEditChanged.assign(static_cast<size_t>(FFields.Count()), false);
  FEditState = dsEdit;
}

void TDataSet::Insert() {
  CheckActive();
  // A pending edit is posted or cancelled first, so a failing Post stops the insert.
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError(ReadOnlyReason());
  FEditValues.assign(static_cast<size_t>(FRecords.Columns()), TDbValue::Null());
  // An insert has no values as read.
  FEditOriginal.clear();
  FEditChanged.assign(static_cast<size_t>(FFields.Count()), false);
  FEditState = dsInsert;
}

void TDataSet::Post() {
  CheckActive();
  if (FEditState == dsBrowse) return;
  const bool Inserting = FEditState == dsInsert;
  const int64_t Was = FCurrent;
  // If InternalPost throws, the data set stays in its edit state with the values kept.
  InternalPost(Inserting);
  // The buffers are moved out before EndEdit empties them, so AfterPost still receives them.
  const std::vector<TDbValue> Written = std::move(FEditValues);
  const std::vector<bool> Changed = std::move(FEditChanged);
  EndEdit();
  // For an insert the first argument is -1; for an edit it is the record that was current.
  AfterPost(Inserting ? -1 : Was, Was, Written, Changed);
}

void TDataSet::Cancel() {
  // Cancel on a closed data set does nothing.
  if (FActive) EndEdit();
}
