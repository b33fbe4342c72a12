// The whole headless window model in one include, for convenience; the platform's own sources
// and the programs include the headers of what they use.
//
// Windows form a tree and keep everything a screen would show (platform/ui/window.h); one
// message queue per thread runs their messages, paints and timers (platform/ui/message_queue.h);
// every user action enters through ui::inject (platform/ui/input.h). On top of them: the
// built-in controls (platform/ui/controls/), dialogs, property sheets and forms, menus, the
// notification area, the host of message boxes and common dialogs, and the hook a display
// mirrors the model through (platform/ui/display.h).
#pragma once

#include "platform/ui/accelerators.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/controls/item_list.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notify.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/controls/tool_tip.h"
#include "platform/ui/cursor.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/display.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/host.h"
#include "platform/ui/input.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "platform/ui/sheet.h"
#include "platform/ui/tray.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_table.h"
