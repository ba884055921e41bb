#pragma once
// A window's style and state, shared by the forms and by code without widgets that keeps them for
// a window it will open (a report's preview settings).
#include "platform/classes/TypInfo.h"

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
DEFINE_ENUM_INFO(TWindowState, "wsNormal", "wsMinimized", "wsMaximized")
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
DEFINE_ENUM_INFO(TFormStyle, "fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop")
