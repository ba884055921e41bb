/*
 * Adapts a platform data set to the expression language's data-access interface. Fields hands out
 * one field view per index, made on first request and kept for the adapter's life. Each view looks
 * its field up in the data set again on every read, so a reopening that makes new field objects
 * never leaves a view pointing at an old one. A closed data set reports no fields, and its views
 * read as null.
 */
#include "lxreport/LXDataSetAdapter.h"

#include <typeinfo>

#include "platform/data/DB.h"

// The tests run in this order and the first match wins, so a class that descends from two of the
// tested families takes the earlier kind; BCD fields join the float family.
TLXFieldKind LXFieldKindOf(const TField* F) {
  if (dynamic_cast<const TStringField*>(F)) return TLXFieldKind::fkString;
  if (dynamic_cast<const TIntegerField*>(F)) return TLXFieldKind::fkInteger;
  if (dynamic_cast<const TFloatField*>(F) || dynamic_cast<const TBCDField*>(F)) return TLXFieldKind::fkFloat;
  if (dynamic_cast<const TBooleanField*>(F)) return TLXFieldKind::fkBoolean;
  if (dynamic_cast<const TDateField*>(F)) return TLXFieldKind::fkDate;
  if (dynamic_cast<const TDateTimeField*>(F)) return TLXFieldKind::fkDateTime;
  return TLXFieldKind::fkOther;
}

class TLXDataSetAdapter::TFieldView : public TLXFieldAccess {
public:
  TFieldView(TDataSet* DS, int Index) : FDataSet(DS), FIndex(Index) {}
  // The field of the current opening; the view itself stays valid.
  TField* Field() const { return FDataSet->Active() ? FDataSet->Fields().Fields(FIndex) : nullptr; }
  std::string FieldName() const override { return Field() ? Field()->FieldName() : std::string(); }
  TLXFieldKind Kind() const override {
    const TField* F = Field();
    if (!F) return TLXFieldKind::fkOther;
    // The kind follows the class alone: found again only for a field of another class.
    if (const std::type_info* Type = &typeid(*F); FKindOf != Type) {
      FKind = LXFieldKindOf(F);
      FKindOf = Type;
    }
    return FKind;
  }
  // With the data set closed there is no field, and it reads as null rather than being
  // dereferenced.
  bool IsNull() const override { return !Field() || Field()->IsNull(); }
  // These accessors expect an open data set; the data-field element checks activity and IsNull
  // before it calls any of them.
  std::string AsString() const override { return Field()->AsString(); }
  int64_t AsInteger() const override { return Field()->AsInteger(); }
  double AsFloat() const override { return Field()->AsFloat(); }
  bool AsBoolean() const override { return Field()->AsBoolean(); }
  TDateTime AsDateTime() const override { return Field()->AsDateTime(); }
  std::string DisplayText() const override { return Field()->DisplayText(); }

private:
  TDataSet* FDataSet;
  int FIndex;
  // Mutable because the cache is filled from the const Kind.
  mutable const std::type_info* FKindOf = nullptr;
  mutable TLXFieldKind FKind = TLXFieldKind::fkOther;
};

TLXDataSetAdapter::TLXDataSetAdapter(TDataSet* DataSet) : FDataSet(DataSet) {}
TLXDataSetAdapter::~TLXDataSetAdapter() = default;

std::string TLXDataSetAdapter::Name() const { return FDataSet->Name(); }
// A closed data set counts 0 fields, so Fields returns nullptr for every index until it reopens.
int TLXDataSetAdapter::FieldCount() const { return FDataSet->Active() ? FDataSet->FieldCount() : 0; }
bool TLXDataSetAdapter::DefaultFields() const { return FDataSet->DefaultFields(); }
bool TLXDataSetAdapter::Active() const { return FDataSet->Active(); }

// Views are created for every index up to the one asked for: on an empty list, Fields(3) makes
// views 0 to 3. Each view is held by unique_ptr, so growing the vector moves pointers but never
// the views, and a returned pointer stays valid while the adapter lives.
TLXFieldAccess* TLXDataSetAdapter::Fields(int Index) const {
  if (Index < 0 || Index >= FieldCount()) return nullptr;
  while (static_cast<int>(FViews.size()) <= Index)
    FViews.push_back(std::make_unique<TFieldView>(FDataSet, static_cast<int>(FViews.size())));
  return FViews[static_cast<size_t>(Index)].get();
}
