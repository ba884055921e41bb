// The picture controls and the graphic class registry.
#include "ppreport/generation/ppCtrlsImage.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppLanguageModule.h"
#include "ppreport/generation/ppCompUtils.h"
#include "ppreport/generation/ppGenConsts.h"

namespace {

// ConvertFromVersion compares a stream's version with this value.
constexpr int ppVersionDirectDraw = 4200;  // up to it: a metafile was always drawn directly

// The language module's string N when the modules are loaded and give a non-empty text, else Ours.
std::string ModuleText(int N, const char* Ours) {
  if (ppResourceManager().ModulesLoaded()) {
    std::string Text = LanguageString(N);
    if (!Text.empty()) return Text;
  }
  return Ours;
}

// ---- the registry: names in upper case to their class

std::mutex RegistryLock;
// Lets Fill run once, lazily, under RegistryLock. FreeGraphicClassList resets it, so the next
// access refills the standard classes.
bool RegistryFilled = false;
// Never freed: the unit's shutdown may empty it from an exit handler, and C++ destroys the statics
// made after a handler was registered before it runs the handler.
std::map<std::string, std::pair<std::string, TGraphicClass>>& Registry() {
  static auto* const List = new std::map<std::string, std::pair<std::string, TGraphicClass>>;
  return *List;
}

// Keys are upper case, so lookups ignore case. A name registered again in any spelling replaces
// the entry: registering "bitmap" after "Bitmap" shares the key "BITMAP", and the listing then
// shows "bitmap".
void Put(const std::string& Name, const TGraphicClass& Class) { Registry()[UpperCaseAscii(Name)] = {Name, Class}; }

// The standard classes, and those this program's picture classes read.
void Fill() {
  // Only called with RegistryLock held. A standard class that GraphicClasses does not find is left
  // out, not reported.
  if (RegistryFilled) return;
  RegistryFilled = true;
  for (auto [Name, ClassName] : {std::pair{"Bitmap", "TBitmap"}, {"MetaFile", "TMetafile"}, {"Icon", "TIcon"},
                                 {"GIF", "TGIFImage"}, {"JPEG", "TJPEGImage"}, {"PNG", "TPngImage"}})
    if (const TGraphicClass* C = GraphicClasses::FindByClassName(ClassName)) Put(Name, *C);
}

}  // namespace

void RegisterGraphicClass(const std::string& Name, const TGraphicClass& Class) {
  std::lock_guard L(RegistryLock);
  // The standard classes are filled first, so a registration under one of their names replaces the
  // standard one.
  Fill();
  Put(Name, Class);
}

const TGraphicClass* GetGraphicClass(const std::string& Name) {
  std::lock_guard L(RegistryLock);
  Fill();
  auto It = Registry().find(UpperCaseAscii(Name));
  // The pointer is into a map node: it stays valid until FreeGraphicClassList clears the map. A
  // later registration under the same name overwrites the class it points to.
  return It == Registry().end() ? nullptr : &It->second.second;
}

std::vector<std::string> GetGraphicClassNames() {
  std::lock_guard L(RegistryLock);
  Fill();
  std::vector<std::string> Names;
  // Ordered by the upper-case key, but each entry gives the spelling it was registered with.
  for (auto& [Key, Entry] : Registry()) Names.push_back(Entry.first);
  return Names;
}

std::unique_ptr<TGraphic> LoadGraphic(const std::string& Name, TStream& Stream) {
  const TGraphicClass* C = GetGraphicClass(Name);
  // Throws for an unknown name or a class without a factory. The lock is already released here,
  // and errors from LoadFromStream pass through to the caller.
  if (!C || !C->Create) throw EInvalidGraphic(SUnknownPictureFormat);
  std::unique_ptr<TGraphic> G = C->Create();
  G->LoadFromStream(Stream);
  return G;
}

void FreeGraphicClassList() {
  std::lock_guard L(RegistryLock);
  Registry().clear();
  RegistryFilled = false;
}

// ---- TppCustomImage

TppCustomImage::TppCustomImage(TComponent* AOwner) : TppCustomComponent(AOwner) {
  // Each image makes a TppDrawImage, starts at 50 by 50 in sp units, and has AutoSize off.
  SetDrawCommandClass([]() -> TppDrawCommand* { return new TppDrawImage(nullptr); });
  SetSpBounds(GetspLeft(), GetspTop(), 50, 50);
  AssignAutoSize(false);
  // Every change to the picture runs PictureChanged. The destructor clears this hook before the
  // members go.
  FPicture.Picture().OnChange = [this](TPicture*) { PictureChanged(); };
}

TppCustomImage::~TppCustomImage() {
  BeforeDestruction();
  FPicture.Picture().OnChange = nullptr;
}

// Center and MaintainAspectRatio return early when unchanged. Stretch and DirectDraw do not, so
// setting them always runs PictureChanged.
void TppCustomImage::SetCenter(bool Value) {
  if (Value == FCenter) return;
  PropertyChanging("Center");
  FCenter = Value;
  PictureChanged();
}

void TppCustomImage::SetMaintainAspectRatio(bool Value) {
  if (Value == FMaintainAspectRatio) return;
  PropertyChanging("MaintainAspectRatio");
  FMaintainAspectRatio = Value;
  PictureChanged();
}

void TppCustomImage::SetStretch(bool Value) {
  PropertyChanging("Stretch");
  FStretch = Value;
  PictureChanged();
}

void TppCustomImage::SetDirectDraw(bool Value) {
  FDirectDraw = Value;
  PictureChanged();
}

TppPicture* TppCustomImage::GetPicture() { return &FPicture; }

// A null value clears the graphic rather than assigning.
void TppCustomImage::SetPicture(const TppPicture* Value) {
  PropertyChanging("Picture");
  if (Value)
    FPicture.Assign(Value);
  else
    FPicture.Picture().SetGraphic(nullptr);
  PictureChanged();
}

void TppCustomImage::PictureChanged() {
  // While reading, nothing is resized or notified; ConvertFromVersion and loading settle the
  // state.
  if (IsReadingOrLoading()) return;
  const TPicture& P = FPicture.Picture();
  // AutoSize takes the picture's own size only when both dimensions are non-zero; an empty picture
  // keeps the box.
  if (AutoSize() && P.Width() > 0 && P.Height() > 0) SetSpBounds(GetspLeft(), GetspTop(), P.Width(), P.Height());
  InvalidateDesignControl();
  PropertyChanged();
  // The counter changes on a new page and goes into ImageName, so each page's command names its
  // image apart from the others.
  if (IsNewPage()) ++FImageNumber;
}

void TppCustomImage::SetAutoSize(bool Value) {
  TppCustomComponent::SetAutoSize(Value);
  PictureChanged();
}

void TppCustomImage::SetTransparent(bool Value) {
  TppCustomComponent::SetTransparent(Value);
  PictureChanged();
}

std::string TppCustomImage::GetCaption() {
  // A data-aware image with a field shows the field's alias from its pipeline, or the raw field
  // name without a pipeline. Otherwise it shows the user name.
  if (IsDataAware() && !DataField().empty()) {
    if (TppDataPipeline* P = GetDataPipeline()) return P->GetFieldAlias(DataField());
    return DataField();
  }
  return GetUserName();
}

void TppCustomImage::Init() {
  TppCustomComponent::Init();
  // Restarts the per-page image numbering for each run.
  FImageNumber = 0;
}

void TppCustomImage::CalcPrintPosition() {
  // Virtual: TppDBImage reloads from its field here.
  GetPicture();  // a data-aware image loads its picture here
  // Every device draws the page this picture goes on (an archive keeps its bytes for later): one
  // that does not decode stops the run here, never prints as a blank.
  if (const TGraphic* G = FPicture.Graphic(); G && !G->Empty()) {
    try {
      CheckDecodes(*G);
    } catch (const EInvalidGraphic& E) {
      // A picture that does not decode is reported, and the position is still worked out.
      DecodeFailed(E.Message());
    }
  }
  TppCustomComponent::CalcPrintPosition();
}

void TppCustomImage::CheckDecodes(const TGraphic& G) const {
  // At the size the screen draws it (a stretched picture fills the box), so that a large picture's
  // check decodes what the drawing takes from the cache, not the whole picture.
  if (FStretch) G.CheckDecodes(GetspWidth(), GetspHeight());
  else G.CheckDecodes();
}

void TppCustomImage::DecodeFailed(const std::string& Why) {
  TppCustomReport* R = GetReport();
  TppCustomEngine* E = R ? R->Engine() : nullptr;
  // Reports only while the engine is printing; at design time a failed decode stays silent.
  if (!E || !E->Printing()) return;
  const std::string Who = GetUserName().empty() ? Name() : GetUserName();
  const std::string Where = FailedRecord();
  // The picture's own reason follows (a picture too large names its size).
  R->GetMainReport()->PrintError(ModuleText(290, SppImageLoadFailed) + ": " + Who +
                                 (Where.empty() ? std::string() : ", " + Where) + "." +
                                 (Why.empty() ? std::string() : " " + Why));
}

void TppCustomImage::ConvertFromVersion(int Version) {
  TppCustomComponent::ConvertFromVersion(Version);
  const TGraphic* G = FPicture.Graphic();
  // Streams up to that version get DirectDraw set when the graphic is a metafile, and cleared for
  // any other non-empty graphic.
  if (Version <= ppVersionDirectDraw && G && !G->Empty()) FDirectDraw = dynamic_cast<const TMetafile*>(G) != nullptr;
}

void TppCustomImage::PropertiesToDrawCommand(TppDrawCommand* DrawCommand) {
  TppCustomComponent::PropertiesToDrawCommand(DrawCommand);
  auto* D = dynamic_cast<TppDrawImage*>(DrawCommand);
  if (!D) return;
  const TRect R = PageRect();
  D->SetLeft(R.Left);
  D->SetTop(R.Top);
  D->SetWidth(R.Width());
  D->SetHeight(R.Height());
  D->SetStretch(FStretch);
  D->SetCenter(FCenter);
  D->SetMaintainAspectRatio(FMaintainAspectRatio);
  D->SetDirectDraw(FDirectDraw);
  // An unnamed image gets a unique name first, since the image name is built from it. For example,
  // "Image1" on number 2 gives "Image12".
  if (Name().empty()) SetName(GetUniqueName(this));
  D->SetImageName(Name() + std::to_string(FImageNumber));
  D->SetPicture(&FPicture);
  D->SetTransparent(Transparent());
}

// ---- TppImage

TppImage::TppImage(TComponent* AOwner) : TppCustomImage(AOwner) {}

TppImage::~TppImage() { BeforeDestruction(); }

// ---- TppDBImage

TppDBImage::TppDBImage(TComponent* AOwner) : TppCustomImage(AOwner) {}

TppDBImage::~TppDBImage() { BeforeDestruction(); }

void TppDBImage::SetAutoDisplay(bool Value) {
  if (Value == FAutoDisplay) return;
  FAutoDisplay = Value;
  // Turning AutoDisplay on loads at once; turning it off keeps the current picture.
  if (Value) LoadPicture();
}

void TppDBImage::SetGraphicType(const std::string& Value) {
  // Unknown names are ignored silently. The comparison with the current type is case-sensitive,
  // while the lookup is not.
  if (!GetGraphicClass(Value) || Value == FGraphicType) return;
  PropertyChanging("GraphicType");
  FGraphicType = Value;
  if (IsReadingOrLoading()) return;
  // Only "MetaFile" in exactly this spelling turns DirectDraw on; any other type turns it off.
  SetDirectDraw(FGraphicType == "MetaFile");
  PropertyChanged();
  InvalidateLayout();
}

std::string TppDBImage::GetDescription() const {
  return DataField().empty() ? GetUserName() : GetUserName() + ": " + DataField();
}

void TppDBImage::SetDataField(const std::string& Value) {
  TppCustomImage::SetDataField(Value);
  LoadPicture();
  PropertyChanged();
}

TppPicture* TppDBImage::GetPicture() {
  // Reloads on every call, including the call in CalcPrintPosition for each print.
  LoadPicture();
  return &PictureHolder();
}

void TppDBImage::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCustomImage::Notify(Partner, Operation);
  if (HasState(csDestroying)) return;
  // Only in the designer and outside printing: a removed partner or changed data reloads the
  // picture so the layout shows the current record.
  if ((Operation == ppopRemove || Operation == ppopDataChange) && Designing() && !IsReportPrinting()) LoadPicture();
}

bool TppDBImage::ScriptListens() const {
  for (int I = 0; I < GetEventNotifyCount(); ++I)
    if (GetEventNotifyItem(I)->EventMask().Contains(ciDBImageGetPicture)) return true;
  return false;
}

void TppDBImage::LoadPicture() {
  TPicture& Picture = PictureHolder().Picture();
  // The picture is cleared first, so a load that is skipped or fails leaves it empty.
  Picture.SetGraphic(nullptr);
  const bool Listened = ScriptListens();
  if (!FAutoDisplay && !OnGetPicture && !Listened) return;
  // A handler or a listening script takes precedence over the data. When both exist, OnGetPicture
  // runs first, then the script event, on the same picture.
  if (OnGetPicture || Listened) {
    if (OnGetPicture) OnGetPicture(this, &Picture);
    SendObjectEvent(ciDBImageGetPicture, "aPicture", TppPicture::StaticClassInfo(), &PictureHolder());
  } else if (IsDataAvailable()) {
    LoadFromData(Picture);
  }
  InvalidateDesignControl();
}

void TppDBImage::LoadFromData(TPicture& Picture) {
  TppDataPipeline* P = GetDataPipeline();
  TppDataType Type = dtNotKnown;
  try {
    // A field type that cannot be read counts as unknown, and nothing is loaded.
    Type = P->GetFieldDataType(DataField());
  } catch (const std::exception&) {
    Type = dtNotKnown;
  }
  if (Type == dtBLOB || Type == dtMemo || Type == dtGraphic) {
    try {
      const TGraphicClass* C = GetGraphicClass(FGraphicType);
      // A bitmap type comes through the pipeline's picture accessor. Any other type is streamed as
      // bytes into the registered class. An empty stream leaves the picture empty.
      if (C && C->ClassName == "TBitmap") {
        // The pipeline recognises the picture by its first bytes.
        if (TPicture* Field = P->GetFieldAsPicture(DataField())) Picture.Assign(*Field);
      } else {
        TMemoryStream Bytes;
        P->GetFieldAsStream(DataField(), Bytes);
        if (Bytes.Size() > 0) {
          Bytes.SetPosition(0);
          Picture.SetGraphic(LoadGraphic(FGraphicType, Bytes));
        }
      }
      // Bytes whose structure is whole may still not decode.
      if (const TGraphic* G = Picture.Graphic()) CheckDecodes(*G);
    } catch (const std::exception& E) {
      // Clears the picture and reports the message while printing.
      LoadFailed(Picture, E.what());
    }
  } else if (Type == dtString) {
    Variant Value;
    try {
      Value = P->GetFieldValue(DataField());
    } catch (const std::exception&) {
      // A string field's value that cannot be read, a null value, or a missing file loads nothing
      // and reports nothing.
      return;
    }
    if (Value.IsNull()) return;
    const std::string FileName = VarToStr(Value);
    if (FileName.empty() || !FileExists(FileName)) return;
    try {
      Picture.LoadFromFile(FileName);
      if (const TGraphic* G = Picture.Graphic()) CheckDecodes(*G);
    } catch (const std::exception& E) {
      LoadFailed(Picture, E.what());
    }
  }
}

std::string TppDBImage::FailedRecord() {
  // An image whose picture came from its handler names no record.
  TppDataPipeline* P = OnGetPicture || ScriptListens() ? nullptr : GetDataPipeline();
  return P ? P->RecordPlace() : std::string();
}

void TppDBImage::LoadFailed(TPicture& Picture, const std::string& Why) {
  Picture.SetGraphic(nullptr);
  DecodeFailed(Why);
}

void TppDBImage::PropertiesToDrawCommand(TppDrawCommand* DrawCommand) {
  TppCustomImage::PropertiesToDrawCommand(DrawCommand);
  auto* D = dynamic_cast<TppDrawImage*>(DrawCommand);
  TppDataPipeline* P = GetDataPipeline();
  // The pipeline name, field and record number go into the name, so each record's picture is named
  // apart, e.g. "DBImage1" + "Orders" + "Photo" + "7".
  if (D && P) D->SetImageName(Name() + P->Name() + DataField() + std::to_string(P->RecordNo()));
}

// ---- class records

const TClassInfo& TppCustomImage::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppCustomImage>("TppCustomImage", &TppCustomComponent::StaticClassInfo());
  return Info;
}

namespace {
// What both images publish beyond the control's.
template <class C>
TClassDef<C>& PublishImage(TClassDef<C>& D) {
  // Both images publish the same property list through this helper, so a change here applies to
  // both.
  return D.template SetProp<TppAnchorType>("Anchors", &C::Anchors, &C::SetAnchors)
      .Default(ppAnchorLeft | ppAnchorTop)
      .Prop("AutoSize", &C::AutoSize, &C::SetAutoSize)
      .Default(0)
      .Prop("Border", &C::Border, &C::SetBorder)
      .Prop("Center", &C::Center, &C::SetCenter)
      .Default(1)
      .Prop("DirectDraw", &C::DirectDraw, &C::SetDirectDraw)
      .Default(0)
      .Prop("Font", &C::Font, &C::SetFont)
      .Stored(false)  // an image has no text: never streamed
      .Prop("MaintainAspectRatio", &C::MaintainAspectRatio, &C::SetMaintainAspectRatio)
      .NoDefault()
      .Prop("ReprintOnOverFlow", &C::ReprintOnOverFlow, &C::SetReprintOnOverFlow)
      .Default(0)
      .Prop("Stretch", &C::Stretch, &C::SetStretch)
      .Default(0)
      .Prop("Transparent", &C::Transparent, &C::SetTransparent)
      .Default(0)
      .Prop("Visible", &C::Visible, &C::SetVisible)
      .Default(1)
      .Prop("Left", &C::GetLeft, &C::SetLeft)
      .Stored(false)
      .Prop("Top", &C::GetTop, &C::SetTop)
      .Stored(false)
      .Prop("Width", &C::GetWidth, &C::SetWidth)
      .Stored(false)
      .Prop("Height", &C::GetHeight, &C::SetHeight)
      .Stored(false)
      .Event("OnDrawCommandClick", &C::OnDrawCommandClick)
      .Event("OnDrawCommandCreate", &C::OnDrawCommandCreate);
}
}  // namespace

const TClassInfo& TppImage::StaticClassInfo() {
  using C = TppImage;
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppImage", &TppCustomImage::StaticClassInfo());
    PublishImage(D);
    // GetPicture is not const, so the getter casts const away. For TppDBImage, reading it reloads
    // the picture.
    D.Prop("Picture", [](const C& I) { return const_cast<C&>(I).GetPicture(); }, &C::SetPicture);
    return TClassInfo(D);
  }();
  return Info;
}

const TClassInfo& TppDBImage::StaticClassInfo() {
  using C = TppDBImage;
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppDBImage", &TppCustomImage::StaticClassInfo());
    PublishImage(D);
    // AutoDisplay and ParentDataPipeline default to on.
    D.Prop("AutoDisplay", &C::AutoDisplay, &C::SetAutoDisplay).Default(1);
    D.Prop("DataField", &C::DataField, &C::SetDataField);
    D.Prop("DataPipeline", &C::GetDataPipeline, &C::SetDataPipeline);
    D.Prop("GraphicType", &C::GraphicType, &C::SetGraphicType).NoDefault();
    D.Event("OnGetPicture", &C::OnGetPicture);
    D.Prop("ParentDataPipeline", &C::ParentDataPipeline, &C::SetParentDataPipeline).Default(1);
    return TClassInfo(D);
  }();
  return Info;
}
