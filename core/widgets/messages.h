#pragma once

// The program's private window messages. They travel as tnk::messages::MessageEvent; a window
// receives them by overriding customEvent() (see platform/messages/window_messages.h).

#include "platform/messages/window_messages.h"

// Start the prepared import (import wizard to the conversion window).
inline constexpr uint MsgStartImport = 0x13A0;
// 0x13A1 told every form of a saved or deleted QSO; that is DatabaseNotifier().QSOsChanged now.
// A command with its code in wParam (2 deferred initialisation, 100 store the window's properties, ...).
inline constexpr uint MsgProgramCommand = 0x13A3;
// A cluster line was stored in the spot list; wParam the line kind, lParam its running number.
inline constexpr uint MsgSpotLine = 0x13A4;
// A main-menu command for the active window; wParam the command (3 print, 4 open, 5 preview, ...).
inline constexpr uint MsgActiveFormCommand = 0x13A5;
// A QSO group changed; lParam the group id.
inline constexpr uint MsgQSOGroupChanged = 0x13A6;
// The propagation parameters changed.
inline constexpr uint MsgPropChanged = 0x13A7;
// A message of the outside CW program, re-posted to every form.
inline constexpr uint MsgCWProgram = 0x13A8;
