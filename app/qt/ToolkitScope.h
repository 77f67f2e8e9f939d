#pragma once
// Back into Qt from the tool's code: the x87 control word and MXCSR Qt
// expects. Every part of the window puts one around what it asks of Qt while
// the tool's code may be running (mirroring, repaint, dialogs).
#include "platform/X87.h"

class ToolkitScope : public X87ControlWordScope {
 public:
  ToolkitScope() : X87ControlWordScope(DefaultControlWord) {}

 private:
  DefaultMxcsrScope mxcsr_;
};
