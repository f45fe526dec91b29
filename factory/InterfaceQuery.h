#pragma once

// Answers queryInterface for a fixed list of (identifier, interface) pairs, so
// no class writes the comparison chain by hand:
//
//   return gmpi_sdk::answerQuery<
//       gmpi_sdk::Answers<gmpi::MP_IID_UNKNOWN, gmpi::IMpUserInterface2B>,
//       gmpi_sdk::Answers<gmpi::MP_IID_GUI_PLUGIN2, gmpi::IMpUserInterface2B>>(this, iid, out);
//
// On a match the pointer of the named base part is stored and the object's
// own addRef runs; otherwise out is null and the answer is MpResultUnsupported.

#include "IMpUnknown.h"

namespace gmpi_sdk
{
template <const gmpi::MpGuid& Id, class Interface>
struct Answers
{
    template <class Self>
    static bool tryAnswer(Self* self, const gmpi::MpGuid& iid, void** returnInterface)
    {
        if (!(iid == Id))
            return false;
        Interface* asked = static_cast<Interface*>(self);
        *returnInterface = asked;
        asked->addRef();
        return true;
    }
};

template <class... Entries, class Self>
int32_t answerQuery(Self* self, const gmpi::MpGuid& iid, void** returnInterface)
{
    *returnInterface = nullptr;
    if ((Entries::tryAnswer(self, iid, returnInterface) || ...))
        return gmpi::MpResultOk;
    return gmpi::MpResultUnsupported;
}
} // namespace gmpi_sdk
