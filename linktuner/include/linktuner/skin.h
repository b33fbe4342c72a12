// The tuner's wrapper of the skinning control (control 1028 of the main window).
#pragma once

#include "platform/skin.h"

namespace linktuner {

// Bound to the dialog's skin control; its methods are the control's.
class CSkin : public platform::skin::SkinControl {};

}  // namespace linktuner
