/*
 * Connects a second-generation GUI object to its host. Pin traffic from the host passes through
 * guardHostCall to deliverPinValue and announcePinUpdate, while sendPinValue writes to the
 * IMpUiHost2 that attachHost stored. A missing host interface is answered with a result code here,
 * not thrown.
 */
#include "MpGuiBase2.h"

#include "factory/HostCallGuard.h"
#include "factory/InterfaceQuery.h"

int32_t MP_STDCALL MpGuiBase2::queryInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    if (returnInterface == nullptr)
        return gmpi::MpResultFail;
    using namespace gmpi;
    return gmpi_sdk::answerQuery<gmpi_sdk::Answers<MP_IID_UNKNOWN, IMpUserInterface2B>,
                                 gmpi_sdk::Answers<MP_IID_GUI_PLUGIN2, IMpUserInterface2B>,
                                 gmpi_sdk::Answers<MP_IID_GUI_PLUGIN2B, IMpUserInterface2B>>(this, iid,
                                                                                             returnInterface);
}

int32_t MP_STDCALL MpGuiBase2::attachHost(gmpi::IMpUnknown* hostObject)
{
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        // Cleared before the null test, so attachHost(nullptr) also detaches: it answers
        // MpResultUnsupported, and later sendPinValue calls answer MpResultFail.
        host = nullptr;
        if (hostObject == nullptr)
            return gmpi::MpResultUnsupported;

        // Only the pointer decides, not the query's result code.
        void* asked = nullptr;
        // A host that fails without writing asked leaves it null, which counts as having no
        // IMpUiHost2.
        hostObject->queryInterface(gmpi::MP_IID_UI_HOST2, &asked);
        host = static_cast<IMpUiHost2*>(asked);
        return host != nullptr ? gmpi::MpResultOk : gmpi::MpResultUnsupported;
    });
}

int32_t MP_STDCALL MpGuiBase2::receivePinValue(int32_t pinIndex, int32_t tag, int32_t size, const void* data)
{
    return gmpi_sdk::guardHostCall([&] { return deliverPinValue(pinIndex, tag, size, data); });
}

int32_t MP_STDCALL MpGuiBase2::onPinUpdate(int32_t pinIndex, int32_t tag)
{
    return gmpi_sdk::guardHostCall([&] { return announcePinUpdate(pinIndex, tag); });
}

int32_t MP_STDCALL MpGuiBase2::sendPinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice)
{
    // A write before a successful attachHost is refused, not kept for later.
    if (host == nullptr)
        return gmpi::MpResultFail;
    return host->writePinValue(pinIndex, size, data, voice);
}
