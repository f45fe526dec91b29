#pragma once

// A second-generation GUI object of the module, driven through
// IMpUserInterface2B: the host hands it over, delivers pin values and
// announces updates, and gives back its references at the end.

#include <cstdint>
#include <string_view>

namespace gmpi
{
class IMpUnknown;
class IMpUserInterface2B;
} // namespace gmpi

namespace mpsdk::host
{
class GuiObject
{
public:
    // Takes over the creator's reference on created. Throws HostError when the
    // object does not answer IMpUserInterface2B.
    explicit GuiObject(gmpi::IMpUnknown* created);
    ~GuiObject();
    GuiObject(const GuiObject&) = delete;
    GuiObject& operator=(const GuiObject&) = delete;

    // attachHost; throws HostError unless the object accepts the host.
    void attach(gmpi::IMpUnknown* hostObject);

    // receivePinValue with the raw bytes, then onPinUpdate. Throws HostError
    // when the object refuses either.
    void deliver(int32_t pinIndex, std::string_view rawValue);
    // Each half on its own: the value without the announcement, and the
    // announcement without a value. Throw HostError on a refusal.
    void receive(int32_t pinIndex, std::string_view rawValue);
    void update(int32_t pinIndex);
    // A button press: true, then false.
    void pressAndRelease(int32_t pinIndex);

    // Gives back both references the host holds and answers the count the
    // last release reported: 0 when the object is gone.
    int32_t releaseAll();

private:
    gmpi::IMpUnknown* created;
    gmpi::IMpUserInterface2B* gui = nullptr;
};
} // namespace mpsdk::host
