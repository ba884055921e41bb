/*
 * Builds the scripting descriptors for the custom memo and the data memo, and registers them with
 * the descriptor registry. The custom memo descriptor takes the stretchable descriptor as its
 * parent, and the data memo descriptor takes the custom memo's. Each descriptor is a
 * function-local static built on its first call, so registering and unregistering refer to the
 * same objects.
 */
#include "ppreport/descriptors/ppMemoRTTI.h"

#include "platform/classes/StringList.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppRTTIDef.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/descriptors/ppStrtchRTTI.h"
#include "ppreport/generation/ppMemo.h"

const TraRTTI& TraTppCustomMemoRTTI() {
  using M = TppCustomMemo;
  // The memo's Get... accessors refill its stream and lists and are not const, so the read lambdas
  // below cast const away to reach them.
  auto Mutable = [](const M& O) -> M& { return const_cast<M&>(O); };
  static const TraRTTI Info =
      TraRTTIDef<M>("TraTppCustomMemoRTTI", TraTppStretchableRTTI())
          // Listed here, served by the printable's descriptor.
          .Describe("Text", vkString, false)
          .Undescribed()
          .Listed()
          // The memo's own stream, refilled from the lines at each read: it lives as long as the memo.
          .Prop("MemoStream", [Mutable](const M& O) { return Mutable(O).GetMemoStream(); })
          .Prop("PrintLines", [Mutable](const M& O) { return Mutable(O).GetPrintLines(); })
          .Prop("mmLeading", &M::mmLeading)
          .Prop("spLeading",
                [](const M& O) {
                  // Read-only, with no setter: the leading in microns, converted to vertical
                  // screen pixels and truncated to 32 bits.
                  return static_cast<int32_t>(ConvertFromMicrons(O.mmLeading(), utScreenPixels, ppVertical, nullptr));
                })
          .Prop("CharWrap", &M::CharWrap, &M::SetCharWrap)
          .Prop("Color", &M::Color, &M::SetColor)
          .AsEnum("TColor")
          .Prop("Leading", &M::GetLeading, &M::SetLeading)
          .Prop("Lines", [Mutable](const M& O) { return Mutable(O).GetLines(); }, &M::SetLines)
          .Prop("TabStopPositions", [Mutable](const M& O) { return Mutable(O).GetTabStopPositions(); },
                &M::SetTabStopPositions);
  return Info;
}

const TraRTTI& TraTppDBMemoRTTI() {
  using M = TppDBMemo;
  // Naming the custom memo descriptor as parent inherits all of its entries, and builds it first
  // if it has not been built yet.
  static const TraRTTI Info =
      TraRTTIDef<M>("TraTppDBMemoRTTI", TraTppCustomMemoRTTI())
          .Event("OnGetMemo", ciDBMemoGetMemo, {TraParamSpec("Lines", vkClass, &TStrings::StaticClassInfo)})
          .Prop("AutoDisplay", &M::AutoDisplay, &M::SetAutoDisplay);
  return Info;
}

void InitializeMemoRTTIUnit() {
  // Registers the parent before the descriptor that inherits from it.
  for (const TraRTTI* D : {&TraTppCustomMemoRTTI(), &TraTppDBMemoRTTI()}) TraRTTIClassRegistry::RegisterRTTIClass(*D);
}

void FinalizeMemoRTTIUnit() {
  // Unregisters the same static objects that were registered.
  for (const TraRTTI* D : {&TraTppCustomMemoRTTI(), &TraTppDBMemoRTTI()}) TraRTTIClassRegistry::UnregisterRTTIClass(*D);
}
