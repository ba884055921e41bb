// TWriter: the binary component stream written from the class tables.
#include <algorithm>
#include <cstring>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/Collection.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/Win1252.h"

namespace {
// True when every character has a Windows-1252 byte (the 8-bit string tags).
bool FitsWin1252(std::string_view S) {
  for (size_t I = 0; I < S.size();) {
    if (static_cast<unsigned char>(S[I]) < 0x80) {
      ++I;
      continue;
    }
    char32_t C = NextUtf8(S, I);
    if (C == 0xFFFFFFFF || CodePointToWin1252(C) < 0) return false;
  }
  return true;
}
}  // namespace

// FStart is the stream position when the writer was made.
TWriter::TWriter(TStream& Stream) : FStream(Stream), FStart(Stream.Position()) {}

TWriter::~TWriter() {
  try {
    // The destructor discards any exception from the last flush; WriteDescendent and the outermost
    // WriteComponent flush explicitly, so their stream errors do reach the caller.
    FlushBuffer();
  } catch (...) {
  }
}

void TWriter::FlushBuffer() {
  if (FBuffer.empty()) return;
  // Bytes collect in FBuffer and reach the stream only here; FWritten counts the bytes flushed so
  // far.
  FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
  FWritten += FBuffer.size();
  FBuffer.clear();
}

void TWriter::SetRoot(TComponent* Value) {
  // The lookup root starts as the root; ComponentName names references relative to it.
  FRoot = Value;
  FLookupRoot = Value;
}

void TWriter::Write(const void* Data, size_t Size) {
  if (Size == 0) return;
  // resize + memcpy: GCC 12 misreads vector::insert of a constant block as an overflow.
  size_t At = FBuffer.size();
  FBuffer.resize(At + Size);
  std::memcpy(FBuffer.data() + At, Data, Size);
}

void TWriter::WriteLE(uint64_t V, int N) {
  // Little-endian, low byte first: WriteLE(0x1234, 2) appends 0x34, then 0x12.
  for (int I = 0; I < N; ++I) FBuffer.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

void TWriter::WriteInteger(int64_t Value) {
  // Picks the smallest tag that holds the value: 100 takes vaInt8 and one byte, 200 takes vaInt16
  // and two bytes, and -129 also takes vaInt16.
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    WriteValue(vaInt8);
    WriteLE(static_cast<uint64_t>(Value), 1);
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    WriteValue(vaInt16);
    WriteLE(static_cast<uint64_t>(Value), 2);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(vaInt32);
    WriteLE(static_cast<uint64_t>(Value), 4);
  } else {
    WriteValue(vaInt64);
    WriteLE(static_cast<uint64_t>(Value), 8);
  }
}

void TWriter::WriteFloat(long double Value) {
  WriteValue(vaExtended);
  TExtendedBytes B = EncodeExtended(Value);
  Write(B.data(), B.size());
}

void TWriter::WriteSingle(float Value) {
  WriteValue(vaSingle);
  uint32_t B;
  // The float's bits are copied unchanged and written as four little-endian bytes.
  std::memcpy(&B, &Value, 4);
  WriteLE(B, 4);
}

void TWriter::WriteCurrency(int64_t TenThousandths) {
  WriteValue(vaCurrency);
  // The integer count of ten-thousandths is written as eight bytes, with no conversion.
  WriteLE(static_cast<uint64_t>(TenThousandths), 8);
}

void TWriter::WriteDate(TDateTime Value) {
  WriteValue(vaDate);
  uint64_t B;
  std::memcpy(&B, &Value, 8);
  WriteLE(B, 8);
}

void TWriter::WriteString(const std::string& Value) {
  // A string that Windows-1252 can hold uses one byte per character: up to 255 bytes takes
  // vaString with a one-byte length, so a 300-character ASCII string takes vaLString with a
  // four-byte length. Any other string is written as vaWString, with its UTF-16 code-unit count
  // and then two bytes per unit.
  if (FitsWin1252(Value)) {
    std::string B = Utf8ToWin1252(Value);
    if (B.size() <= 255) {
      WriteValue(vaString);
      WriteLE(B.size(), 1);
    } else {
      WriteValue(vaLString);
      WriteLE(B.size(), 4);
    }
    Write(B.data(), B.size());
    return;
  }
  std::u16string U = Utf8ToUtf16(Value);
  WriteValue(vaWString);
  WriteLE(U.size(), 4);
  for (char16_t C : U) WriteLE(C, 2);
}

void TWriter::WriteStr(const std::string& Value) {
  // Writes no tag, only a one-byte length, so the text may be at most 255 bytes after conversion;
  // the error message quotes the first 40 bytes.
  std::string B = Utf8ToWin1252(Value);
  if (B.size() > 255) throw EWriteError(Format(SNameTooLong, {Value.substr(0, 40)}));
  WriteLE(B.size(), 1);
  Write(B.data(), B.size());
}

void TWriter::WriteClassName(const std::string& Value) {
  // Class names have a tighter limit, MaxClassNameBytes, which is checked before the usual
  // 255-byte check in WriteStr.
  if (Utf8ToWin1252(Value).size() > MaxClassNameBytes) throw EWriteError(Format(SClassNameTooLong, {Value.substr(0, 40)}));
  WriteStr(Value);
}

void TWriter::WriteIdent(const std::string& Ident) {
  // These four words, in any letter case, become bare tags with no text, so "true" is written as
  // vaTrue.
  if (SameTextAscii(Ident, "False"))
    WriteValue(vaFalse);
  else if (SameTextAscii(Ident, "True"))
    WriteValue(vaTrue);
  else if (SameTextAscii(Ident, "nil"))
    WriteValue(vaNil);
  else if (SameTextAscii(Ident, "Null"))
    WriteValue(vaNull);
  else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

void TWriter::WriteSet(uint64_t Bits, const TEnumInfo& Enum) {
  WriteValue(vaSet);
  // Writes the name of each set bit, then an empty name as the end mark. Bits 0b101 over the
  // values a, b, c write "a", "c", "". Bits past the enum's values or past bit 63 are not written.
  for (size_t I = 0; I < Enum.Values.size() && I < 64; ++I)
    if (Bits & (uint64_t(1) << I)) WriteStr(Enum.Values[I]);
  WriteStr("");
}

void TWriter::WriteBinary(const void* Data, size_t Size) {
  if (Size > UINT32_MAX) throw EWriteError(SBinaryTooLarge);
  WriteValue(vaBinary);
  WriteLE(Size, 4);
  Write(Data, Size);
}

void TWriter::WriteCollection(TCollection* Collection) {
  WriteValue(vaCollection);
  // A null collection still writes vaCollection and the list end, which reads back as an empty
  // list. Item property names are not prefixed with the owner's path, and items have no ancestor.
  if (Collection) {
    TRestore<std::string> Path(FPropPath, std::string());
    TRestore<TPersistent*> Anc(FAncestor, nullptr);  // items are written whole
    for (int I = 0; I < Collection->Count(); ++I) {
      WriteListBegin();
      WriteProperties(Collection->Items(I));
      WriteListEnd();
    }
  }
  WriteListEnd();
}

void TWriter::WritePropName(std::string_view Name) {
  // FPropName is kept so that WhereWriting can name the property in error messages.
  FPropName = FPropPath;
  FPropName += Name;
  WriteStr(FPropName);
}

void TWriter::DefineProperty(std::string_view Name, TReaderProc, TWriterProc WriteData, bool HasData) {
  // The reader proc is ignored when writing; the name is written only when there is data and a
  // writer.
  if (HasData && WriteData) {
    WritePropName(Name);
    WriteData(*this);
  }
}

void TWriter::DefineBinaryProperty(std::string_view Name, TStreamProc, TStreamProc WriteData, bool HasData) {
  if (HasData && WriteData) {
    // The data goes to a memory stream first, so its length is known before the tag. The name is
    // written only after WriteData returns, so a throw from WriteData leaves no half-written
    // property.
    TMemoryStream M;
    WriteData(M);
    WritePropName(Name);
    WriteBinary(M.Memory(), M.Bytes().size());
  }
}

// ---- properties

std::string TWriter::WhereWriting() const {
  std::string Holder = FWriting ? FWriting->Name() : std::string();
  if (Holder.empty() && FWriting) Holder = FWriting->ClassName();
  // Gives the component's name, or its class name when the name is empty, then a dot and the
  // property path, for example "Button1.Font.Size".
  return Holder.empty() ? FPropName : Holder + "." + FPropName;
}

const std::string& TWriter::ReferencedName(TComponent* C) {
  // OnUnnamedReference may still give the component a name; if it is still unnamed after that,
  // writing stops.
  if (C->Name().empty() && OnUnnamedReference) OnUnnamedReference(*this, C);
  if (C->Name().empty()) throw EWriteError(Format(SUnnamedReference, {WhereWriting(), C->ClassName()}));
  return C->Name();
}

// How a component reference is named, relative to the lookup root.
std::string TWriter::ComponentName(TComponent* C) {
  TComponent* Root = LookupRoot();
  // A component owned by the root is written as "Edit1"; one owned by another named component as
  // "Form2.Edit1"; the lookup root itself as "Owner". Otherwise it is written as "Edit1.Owner".
  if (C == Root) return "Owner";
  // Without an owner only the global lookup finds it again: a reference the reader cannot
  // resolve would be dropped on load without a word.
  if (!C->Owner() && !(FindGlobalComponent && !C->Name().empty() && FindGlobalComponent(C->Name()) == C)) {
    const std::string What = C->Name().empty() ? C->ClassName() : C->Name() + " (" + C->ClassName() + ")";
    throw EWriteError(Format(SOwnerlessReference, {WhereWriting(), What}));
  }
  // Called for its check only: an unnamed reference throws here.
  ReferencedName(C);
  if (C->Owner() && C->Owner() == Root) return C->Name();
  if (C->Owner() && !C->Owner()->Name().empty()) return C->Owner()->Name() + "." + C->Name();
  return C->Name() + ".Owner";
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo& Prop) {
  // The ancestor's value replaces the default when there is an ancestor of the same class.
  TPersistent* Anc = FAncestor && FAncestor->ClassInfo() == Instance->ClassInfo() ? FAncestor : nullptr;
  switch (Prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64:
    case TPropKind::Char:
    case TPropKind::Enum:
    case TPropKind::Boolean:
    case TPropKind::Set: {
      int64_t V = Prop.GetOrd(Instance);
      // Without an ancestor, a value equal to Default is skipped: Default(0) omits 0, while
      // NoDefault writes every value. With an ancestor, only the ancestor's value is skipped.
      if (Anc ? V == Prop.GetOrd(Anc) : Prop.Default != NoDefault && V == Prop.Default) return;
      // A value the type has no name for would be lost: the stream has no text for it.
      auto OutOfType = [&] {
        FPropName = FPropPath + Prop.Name;
        return EWriteError(Format(SValueOutOfType, {WhereWriting(), V, Prop.Enum->Name}));
      };
      if (Prop.Kind == TPropKind::Set) {
        const size_t Values = std::min<size_t>(Prop.Enum->Values.size(), 64);
        // Bits above the enum's value count are rejected: with three values, V = 8 gives 8 >> 3 =
        // 1 and raises the error. Enums of 64 or more values are not checked.
        if (Values < 64 && (static_cast<uint64_t>(V) >> Values) != 0) throw OutOfType();
      }
      if (Prop.Kind == TPropKind::Enum) {
        std::string Name = Prop.Enum->NameOf(V);
        if (Name.empty()) throw OutOfType();
        WritePropName(Prop.Name);
        WriteIdent(Name);
        return;
      }
      WritePropName(Prop.Name);
      if (Prop.Kind == TPropKind::Boolean)
        WriteBoolean(V != 0);
      else if (Prop.Kind == TPropKind::Set)
        WriteSet(static_cast<uint64_t>(V), *Prop.Enum);
      else if (Prop.Kind == TPropKind::Char)
        WriteString(Win1252ToUtf8(std::string(1, static_cast<char>(V))));
      else
        WriteInteger(V);
      return;
    }
    case TPropKind::Float: {
      long double V = Prop.GetFloat(Instance);
      // Floats have no declared default: 0 is skipped unless there is an ancestor to compare with.
      if (V == (Anc ? Prop.GetFloat(Anc) : 0)) return;
      WritePropName(Prop.Name);
      switch (Prop.FloatType) {
        case TFloatType::Single: WriteSingle(static_cast<float>(V)); break;
        case TFloatType::Currency: {
          int64_t C;
          if (!CurrencyFromFloat(V, C)) throw EWriteError(SCurrencyOutOfRange);
          WriteCurrency(C);
          break;
        }
        case TFloatType::Date: WriteDate(static_cast<double>(V)); break;
        default: WriteFloat(V);
      }
      return;
    }
    case TPropKind::String: {
      std::string S = Prop.GetStr(Instance);
      if (Anc ? S == Prop.GetStr(Anc) : S.empty()) return;
      WritePropName(Prop.Name);
      WriteString(S);
      return;
    }
    case TPropKind::Method: {
      TMethod M = Prop.GetMethod(Instance);
      std::string Was = Anc ? Prop.GetMethod(Anc).Name : std::string();
      // GetMethod gives an empty name for a handler set only in code, so such a handler is written
      // as nil only when the ancestor had a named one; otherwise it is skipped.
      if (SameTextAscii(M.Name, Was)) return;
      WritePropName(Prop.Name);
      WriteIdent(M.Assigned() ? M.Name : "nil");
      return;
    }
    case TPropKind::Class: {
      TPersistent* Obj = Prop.GetObj(Instance);
      TPersistent* AncObj = Anc ? Prop.GetObj(Anc) : nullptr;
      auto* Comp = dynamic_cast<TComponent*>(Obj);
      // A null object, or a component that is not a subcomponent, is written as a reference by
      // name; read-only references are skipped. A subcomponent or any other persistent is written
      // in place, even through a read-only property.
      if (!Obj || (Comp && !Comp->HasState(csSubComponent))) {
        // A reference: by name; compared with the ancestor's by name.
        if (!Prop.Writable()) return;
        // FPropName is set first so that errors raised by ComponentName name this property.
        FPropName = FPropPath + Prop.Name;
        std::string Name = Comp ? ComponentName(Comp) : std::string();
        auto* AncComp = dynamic_cast<TComponent*>(AncObj);
        // Compared with the ancestor by component name only; nil is skipped when the ancestor has
        // no component there either.
        if (Comp ? AncComp && SameTextAscii(Comp->Name(), AncComp->Name()) : !AncComp) return;
        WritePropName(Prop.Name);
        WriteIdent(Comp ? Name : "nil");
      } else if (auto* Coll = dynamic_cast<TCollection*>(Obj)) {
        WritePropName(Prop.Name);
        WriteCollection(Coll);
      } else {
        // A nested persistent's properties are written under a dotted prefix such as "Font.",
        // against the ancestor's matching sub-object. Path and ancestor go back to their old
        // values at the end of this scope.
        TRestore<std::string> Path(FPropPath, FPropPath + Prop.Name + ".");
        TRestore<TPersistent*> Anc(FAncestor, AncObj);
        WriteProperties(Obj);
      }
      return;
    }
  }
}

void TWriter::WriteProperties(TPersistent* Instance) {
  // Deeper than any real object graph: a persistent that reaches itself would never end.
  if (FPropPath.size() > 1024) throw EWriteError(STooDeeplyNested);
  for (const TPropInfo* P : Instance->ClassInfo()->AllProps())
    if (P->IsStored(Instance) && (P->Writable() || P->Kind == TPropKind::Class)) WriteProperty(Instance, *P);
  Instance->DefineProperties(this);
}

// ---- components

void TWriter::WriteSignature() { Write(FilerSignature, 4); }

void TWriter::WritePrefix(uint8_t Flags, int ChildPos) {
  if (!Flags) return;
  // The prefix byte is written only when a flag is set: 0xF0 with the flags in its low bits, then
  // the child position when ffChildPos is set.
  WriteByte(0xF0 | Flags);
  if (Flags & ffChildPos) WriteInteger(ChildPos);
}

void TWriter::WriteData(TComponent* Instance) {
  // Marked inherited only while writing a descendant, and only when this component has an ancestor
  // counterpart.
  WritePrefix(FRootAncestor && FAncestor ? ffInherited : 0, 0);
  WriteClassName(Instance->ClassName());
  WriteStr(Instance->Name());
  {
    TRestore<TComponent*> Writing(FWriting, Instance);
    WriteProperties(Instance);
  }
  WriteListEnd();
  // The list end closes the properties; the children come next, then a second list end closes this
  // component.
  if (!FIgnoreChildren) Instance->GetChildren([this](TComponent* Child) { WriteComponent(Child); }, FRoot);
  WriteListEnd();
}

void TWriter::WriteComponent(TComponent* Component) {
  // Saves FAncestor so that siblings and the parent get their own back after this component is
  // written.
  TRestore<TPersistent*> Anc(FAncestor);
  if (FRootAncestor) {
    // The ancestor's counterpart: the ancestor root itself, or its component of the same name and class.
    TComponent* A = Component == FRoot ? FRootAncestor : FRootAncestor->FindComponent(Component->Name());
    FAncestor = A && A->ClassInfo() == Component->ClassInfo() ? A : nullptr;
  }
  {
    TRestore<int> Level(FLevel, FLevel + 1);
    Component->SetState(csWriting, true);
    // csWriting is cleared even when WriteState throws.
    TFinally Written([Component] { Component->SetState(csWriting, false); });
    Component->WriteState(*this);
  }
  // FLevel is back to its outer value here, so only the outermost component flushes; nested ones
  // leave their bytes in the buffer.
  if (FLevel == 0) FlushBuffer();
}

void TWriter::WriteDescendent(TComponent* ARoot, TComponent* AAncestor) {
  // The signature comes before the root. FRootAncestor is reset on exit; with no ancestor, values
  // are compared only with their defaults.
  SetRoot(ARoot);
  {
    TRestore<TComponent*> RootAncestor(FRootAncestor, AAncestor);
    WriteSignature();
    WriteComponent(ARoot);
  }
  FlushBuffer();
}

void TWriter::WriteRootComponent(TComponent* ARoot) { WriteDescendent(ARoot, nullptr); }

void WriteComponentToStream(TStream& Stream, TComponent* Instance) {
  // The final flush happens in WriteDescendent, so the writer's destructor finds an empty buffer.
  TWriter Writer(Stream);
  Writer.WriteRootComponent(Instance);
}
