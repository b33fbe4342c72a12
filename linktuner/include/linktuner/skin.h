// The tuner's wrapper of the skinning control: it calls the control hosted on a window
// through automation, by the dispatch identifiers of the control's methods.
#pragma once

#include "platform/skin_automation.h"

namespace linktuner {

// Attached to a window's skin control; its methods are the control's. A wizard page's skin
// refresh goes through the skin object of the sheet first.
class CSkin : public platform::skin::SkinAutomation {};

}  // namespace linktuner
