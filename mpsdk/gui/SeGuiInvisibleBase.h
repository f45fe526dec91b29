#pragma once

#include <mpsdk/interfaces/ReferenceCounting.h>
#include <mpsdk/gui/MpGuiBase2.h>

// The base of second-generation GUI objects that draw nothing. It counts
// references (count 1 at creation, the release that brings it to 0 destroys
// the object), as every first-generation base does, so a class on it is
// declared as on any other base:
//
//   class Meter final : public SeGuiInvisibleBase { ... };
//
// gmpi_sdk::Counted<SeGuiInvisibleBase>, as mpsdk 1.0 required, still
// compiles and adds nothing. MpGuiBase2 itself leaves counting to the class
// built on it.
class SeGuiInvisibleBase : public gmpi_sdk::Counted<MpGuiBase2>
{
};
