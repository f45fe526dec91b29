// A module on the framework with one fault: its pin callback crashes when the
// number 7 arrives. Built with mpsdk_add_module(... VALIDATE), its build must fail.

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/interfaces/ReferenceCounting.h>
#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/gui/SeGuiInvisibleBase.h>

namespace
{
class CrashingGui final : public gmpi_sdk::Counted<SeGuiInvisibleBase>
{
public:
    CrashingGui() { registerPin(0, pinNumber, &CrashingGui::onNumber); }

private:
    void onNumber()
    {
        if (pinNumber.value == 7)
        {
            volatile int* nowhere = nullptr;
            *nowhere = pinNumber.value;
        }
    }

    MpGuiPin<int> pinNumber;
};

gmpi::IMpUnknown* createCrashingGui()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new CrashingGui());
}

const gmpi_sdk::ClassRegistration registration{2, u"Validate-Hook Faulty", &createCrashingGui};
} // namespace
