#pragma once

#include <mpsdk/gui/MpGuiBase2.h>

// The base of second-generation GUI objects that draw nothing.
class SeGuiInvisibleBase : public MpGuiBase2
{
};
