#pragma once
#include "platform/rtl/SysUtils.h"

// Base of the band report library's exceptions; texts are English, save those users meet (a run
// that stops, a damaged file, an export), in Portuguese (LXConsts.h).
DECLARE_EXCEPTION(ELXError, Exception)
