/*
 * Starts and stops the pp generation library with a reference count, so nested or repeated
 * start-ups share one registration. Only the first start-up registers the draw-command classes,
 * runs each unit's start-up, registers the palette components and the engine factory. Only the
 * last matching finish undoes them, in reverse order.
 */
#include "ppreport/generation/ppGeneration.h"

#include <array>

#include "platform/classes/ScopeGuard.h"
#include "ppreport/core/PPReport.h"
#include "ppreport/core/ppModelPalette.h"
#include "ppreport/core/ppUnits.h"
#include "ppreport/generation/ppBarCod.h"
#include "ppreport/generation/ppBarCodDrwCmd.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppCtrls.h"
#include "ppreport/generation/ppCtrlsImage.h"
#include "ppreport/generation/ppDBCalc.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppEngine.h"
#include "ppreport/generation/ppMemo.h"
#include "ppreport/generation/ppPageBreak.h"
#include "ppreport/generation/ppPageStyle.h"
#include "ppreport/generation/ppRegion.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/generation/ppRichTx.h"
#include "ppreport/generation/ppRichTxDrwCmd.h"
#include "ppreport/generation/ppShapes.h"
#include "ppreport/generation/ppSubRpt.h"
#include "ppreport/generation/ppVar.h"

namespace {
// Counts the start-ups not yet matched by a finish; the registrations exist while it is above
// zero.
int GenerationInitCount = 0;

// The report components, which the palette registers for streaming too.
std::array<const TClassInfo*, 18> PaletteComponents() {
  // The same list serves registration and unregistration, so both always cover the same 18
  // classes.
  return {&TppLabel::StaticClassInfo(),     &TppMemo::StaticClassInfo(),     &TppRichText::StaticClassInfo(),
          &TppSystemVariable::StaticClassInfo(), &TppVariable::StaticClassInfo(), &TppImage::StaticClassInfo(),
          &TppShape::StaticClassInfo(),     &TppLine::StaticClassInfo(),     &TppBarCode::StaticClassInfo(),
          &TppDBText::StaticClassInfo(),    &TppDBMemo::StaticClassInfo(),   &TppDBRichText::StaticClassInfo(),
          &TppDBCalc::StaticClassInfo(),    &TppDBImage::StaticClassInfo(),  &TppDBBarCode::StaticClassInfo(),
          &TppRegion::StaticClassInfo(),    &TppSubReport::StaticClassInfo(), &TppPageBreak::StaticClassInfo()};
}
}  // namespace

void InitializePPGeneration() {
  // Runs before the count check, so every call pairs with the FinalizePPReport that
  // FinalizePPGeneration makes on each matched call.
  InitializePPReport();
  if (GenerationInitCount++ > 0) return;
  // If a later step throws, the guard sets the count back to zero and balances the
  // InitializePPReport above, so the next call starts over.
  TOnException Undo([] {
    GenerationInitCount = 0;
    FinalizePPReport();
  });
  RegisterPPClasses({&TppDrawBarCode::StaticClassInfo(), &TppDrawRichText::StaticClassInfo()});
  InitializeRichEditUnit();
  InitializeBandsUnit();
  InitializePageStyleUnit();
  InitializeReportUnit();
  ppRegisterModelComponents(PaletteComponents());
  InitializeVarUnit();
  RegisterEngineFactory();
}

void FinalizePPGeneration() {
  // A finish with no start-up left to match returns here, so it leaves the report library's own
  // count untouched.
  if (GenerationInitCount == 0) return;
  if (--GenerationInitCount == 0) {
    // Undoes the start-up steps in the reverse of their order in InitializePPGeneration.
    UnregisterEngineFactory();
    FinalizeVarUnit();
    ppUnregisterModelComponents(PaletteComponents());
    FinalizeReportUnit();
    FinalizePageStyleUnit();
    FinalizeBandsUnit();
    FinalizeRichEditUnit();
    UnregisterPPClasses({&TppDrawBarCode::StaticClassInfo(), &TppDrawRichText::StaticClassInfo()});
  }
  FinalizePPReport();
}
