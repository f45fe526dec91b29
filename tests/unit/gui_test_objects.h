#pragma once

// Small GUI objects of both generations and a host that records what the
// module writes, shared by the pin and GUI base tests.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/gui/MpGuiBase.h>
#include <mpsdk/gui/SeGuiInvisibleBase.h>
#include <mpsdk/gui/StringGuiPin.h>
#include <mpsdk/host/UiHost2Defaults.h>

namespace gui_test
{
struct PinWrite
{
    int32_t pinIndex;
    std::vector<unsigned char> bytes;
    int32_t voice;
};

// A host object offering IMpUiHost and/or IMpUiHost2 (one writePinValue
// serves both) and answering its queries with a chosen code.
class RecordingHost final : public IMpUiHost, public mpsdk::host::UiHost2Defaults
{
public:
    bool offersUiHost = true;
    bool offersUiHost2 = true;
    int32_t queryAnswer = gmpi::MpResultOk; // answered whatever the outcome
    int32_t writeAnswer = gmpi::MpResultOk;
    std::vector<PinWrite> writes;

    gmpi::IMpUnknown* object() { return static_cast<IMpUiHost*>(this); }

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        *returnInterface = nullptr;
        if (offersUiHost && iid == gmpi::MP_IID_UI_HOST)
            *returnInterface = static_cast<IMpUiHost*>(this);
        if (offersUiHost2 && iid == gmpi::MP_IID_UI_HOST2)
            *returnInterface = static_cast<IMpUiHost2*>(this);
        return queryAnswer;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }

    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept override
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        writes.push_back({pinIndex, std::vector<unsigned char>(bytes, bytes + size), voice});
        return writeAnswer;
    }

    int32_t MP_STDCALL resolveResourcePath(const char*, const char*, gmpi::IString*) noexcept override
    {
        return gmpi::MpResultFail;
    }
};

template <class T>
std::vector<unsigned char> rawOf(const T& value)
{
    std::vector<unsigned char> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

inline std::vector<unsigned char> rawOf(const std::u16string& text)
{
    std::vector<unsigned char> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i)
    {
        bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
    return bytes;
}

// The pins and handlers of both test GUI classes: pin 0 bool with a plain
// handler, pin 1 int with an indexed handler, pin 2 text without callback.
// A handler runs `reaction` (which may throw) after recording the call.
struct GuiPins
{
    MpGuiPin<bool> pinFlag;
    MpGuiPin<int> pinNumber;
    StringGuiPin pinText;

    int flagUpdates = 0;
    std::vector<int32_t> numberTags;
    std::function<void()> reaction;

    void flagChanged()
    {
        ++flagUpdates;
        if (reaction)
            reaction();
    }
    void numberChanged(int32_t tag)
    {
        numberTags.push_back(tag);
        if (reaction)
            reaction();
    }
};

class LegacyGui final : public MpGuiBase, public GuiPins
{
public:
    explicit LegacyGui(int* destroyed = nullptr) : destroyed(destroyed)
    {
        registerPin(0, pinFlag, &LegacyGui::onFlag);
        registerPin(1, pinNumber, &LegacyGui::onNumber);
        registerPin(2, pinText);
    }
    ~LegacyGui() override
    {
        if (destroyed)
            ++*destroyed;
    }

    using MpGuiBase::connectHost;
    using MpGuiBase::registerPin;
    int32_t count() const { return currentReferenceCount(); }
    IMpUiHost* currentHost() const { return host; }

    void onFlag() { flagChanged(); }
    void onNumber(int32_t tag) { numberChanged(tag); }

private:
    int* destroyed;
};

class ModernGui final : public gmpi_sdk::Counted<SeGuiInvisibleBase>, public GuiPins
{
public:
    explicit ModernGui(int* destroyed = nullptr) : destroyed(destroyed)
    {
        registerPin(pinFlag, &ModernGui::onFlag); // automatic: 0
        registerPin(1, pinNumber, &ModernGui::onNumber);
        registerPin(pinText); // automatic: 2
    }
    ~ModernGui() override
    {
        if (destroyed)
            ++*destroyed;
    }

    using SeGuiInvisibleBase::registerPin;
    int32_t count() const { return currentReferenceCount(); }
    IMpUiHost2* currentHost() const { return host; }

    void onFlag() { flagChanged(); }
    void onNumber(int32_t tag) { numberChanged(tag); }

private:
    int* destroyed;
};
} // namespace gui_test
