// bench_component_stream --shapes: component streams shaped to cost the reader more than their
// bytes (bench/ReadShapes.h): thousands of components of a plain class in one owner, one
// collection of many items and many collections of one, and reads that fail at the bottom of a
// deep nesting at their end (after many components, after a long collection).
#include "bench/ComponentStreamShapes.h"

#include <string>
#include <vector>

#include "bench/ReadShapes.h"
#include "platform/classes/Collection.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"

using namespace readshapes;

namespace {
class TShapeCell : public TCollectionItem {
  DECLARE_CLASSINFO(TShapeCell)
public:
  using TCollectionItem::TCollectionItem;
  int Width = 0;
};
const TClassInfo& TShapeCell::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TShapeCell>("TShapeCell", &TCollectionItem::StaticClassInfo())
                                     .Prop("Width", &TShapeCell::Width, &TShapeCell::Width);
  return Info;
}

// A plain component (TComponent's Notification) with a collection; children are its own.
class TShapeItem : public TComponent {
  DECLARE_CLASSINFO(TShapeItem)
public:
  explicit TShapeItem(TComponent* AOwner) : TComponent(AOwner), Cells(TCollection::ItemClass<TShapeCell>(), this) {}
  TCollection Cells;
  TShapeItem* Parent = nullptr;
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return Parent; }
  void SetParentComponent(TComponent* P) override { Parent = dynamic_cast<TShapeItem*>(P); }
};
const TClassInfo& TShapeItem::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TShapeItem>("TShapeItem", &TComponent::StaticClassInfo())
                                     .Prop("Cells", [](const TShapeItem& I) { return &I.Cells; });
  return Info;
}

std::string Head() {
  std::string S = "TPF0";
  Open(S, "TShapeItem", "Root");
  return S;
}

void Item(std::string& S) {
  Open(S, "TShapeItem");
  Close(S);
}

// An item whose collection holds Count cells (its property list still open: Close ends it).
void WithCells(std::string& S, size_t Count) {
  Name(S, "TShapeItem");
  Name(S, "");
  Name(S, "Cells");
  S += char(14);  // a collection
  for (size_t I = 0; I < Count; ++I) {
    S += char(1);  // an item's properties
    Name(S, "Width");
    S += char(2);  // an 8-bit integer
    S += char(I & 0x7F);
    S += '\0';
  }
  S += '\0';  // the collection's end
  S += '\0';  // the properties' end
}

const std::string Tail(1, '\0');  // the root's children end

std::string Flat(size_t Bytes) { return Fill(Head(), Bytes, Item, Tail); }
std::string Deep(const std::string& Last, size_t Bytes) {
  return Fill(Head(), Bytes, Item, Chain("TShapeItem", 390, Last) + Tail);
}
// One item whose collection takes the bytes, then the chain.
std::string LongCollection(const std::string& Last, size_t Bytes) {
  std::string S = Head();
  const size_t Cells = Bytes > 64 ? (Bytes - S.size() - 16 * 390) / 10 : 1;
  WithCells(S, Cells);
  Close(S);
  return S + Chain("TShapeItem", 390, Last) + Tail;
}

void Read(const std::string& Bytes) {
  TBytesStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  ReadComponentFromStream(In, nullptr);
}

const std::vector<TShape>& Shapes() {
  static const std::vector<TShape> All = {
      {"components of a plain class in one owner", Flat, Read},
      {"many collections of one item", [](size_t B) { return Fill(Head(), B, [](std::string& S) {
                                                          WithCells(S, 1);
                                                          Close(S);
                                                        }, Tail); },
       Read},
      {"components, then 390 nested", [](size_t B) { return Deep("TShapeItem", B); }, Read},
      {"the same, the deepest of an unknown class", [](size_t B) { return Deep("TNoSuchClass", B); }, Read,
       "components, then 390 nested"},
      {"one collection of many items, then 390 nested", [](size_t B) { return LongCollection("TShapeItem", B); },
       Read},
      {"the same, the deepest of an unknown class (the collection freed)",
       [](size_t B) { return LongCollection("TNoSuchClass", B); }, Read,
       "one collection of many items, then 390 nested"},
  };
  return All;
}
}  // namespace

int ComponentStreamShapes(int argc, char** argv) {
  return readshapes::Main<Exception>(argc, argv, Shapes(), [] {
    RegisterClass(TShapeItem::StaticClassInfo());
  });
}
