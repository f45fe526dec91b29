// A small module on the framework, for the mistakes a module developer makes
// that the module itself does not show: it counts the words of the text on
// pin 0 and sends the count on pin 1; a release of the bool pin 2 sends 0.
// Class "Validate-Mistakes" (sub-type 2).
//
// Built with one MISTAKE_... definition it carries exactly one mistake, which
// the module reports only through its diagnostics:
//   MISTAKE_DUPLICATE_PIN      the reset pin registered under the count's index
//   MISTAKE_DUPLICATE_CLASS    a second class registered under the same identifier
//   MISTAKE_THROWING_CALLBACK  the text callback throws "odd text length" for a
//                              text of an odd number of units
//   MISTAKE_CREATES_NOTHING    the creation function answers no object
//   MISTAKE_WRITES_IN_PIN      the count pin described as the host's to write
//                              (in), though the module sends the count on it
//   MISTAKE_TELLS_DEVELOPER    the text callback leaves its developer a message
//                              and then throws

#include <stdexcept>

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/interfaces/ReferenceCounting.h>
#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/gui/SeGuiInvisibleBase.h>
#include <mpsdk/gui/StringGuiPin.h>
#include <mpsdk/factory/ModuleDiagnostics.h>

namespace
{
class WordCountGui final : public gmpi_sdk::Counted<SeGuiInvisibleBase>
{
public:
    WordCountGui()
    {
        registerPin(0, pinText, &WordCountGui::onText);
#if defined(MISTAKE_WRITES_IN_PIN)
        registerPin(1, pinCount, "pinCount", PinDirection::in); // meant out
#else
        registerPin(1, pinCount, "pinCount", PinDirection::out);
#endif
#if defined(MISTAKE_DUPLICATE_PIN)
        registerPin(1, pinReset, &WordCountGui::onReset); // meant 2
#else
        registerPin(2, pinReset, &WordCountGui::onReset);
#endif
    }

private:
    void onText()
    {
#if defined(MISTAKE_THROWING_CALLBACK)
        if (pinText.value.size() % 2 != 0)
            throw std::runtime_error("odd text length");
#elif defined(MISTAKE_TELLS_DEVELOPER)
        if (pinText.value.size() % 2 != 0)
        {
            gmpi_sdk::tellDeveloper("about to refuse a text of an odd length");
            throw std::runtime_error("odd text length");
        }
#endif
        int words = 0;
        bool inWord = false;
        for (const auto unit : pinText.value)
        {
            const bool space = unit == u' ' || unit == u'\n' || unit == u'\t' || unit == u'\r';
            words += !space && !inWord ? 1 : 0;
            inWord = !space;
        }
        pinCount.assign(words);
    }

    void onReset()
    {
        if (!pinReset.value)
            pinCount.assign(0);
    }

    StringGuiPin pinText;
    MpGuiPin<int> pinCount;
    MpGuiPin<bool> pinReset;
};

gmpi::IMpUnknown* createWordCountGui()
{
#if defined(MISTAKE_CREATES_NOTHING)
    return nullptr;
#else
    return static_cast<gmpi::IMpUserInterface2B*>(new WordCountGui());
#endif
}

const gmpi_sdk::ClassRegistration registration{2, u"Validate-Mistakes", &createWordCountGui};

#if defined(MISTAKE_DUPLICATE_CLASS)
gmpi::IMpUnknown* createOtherGui()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new WordCountGui());
}

const gmpi_sdk::ClassRegistration copiedRegistration{2, u"Validate-Mistakes", &createOtherGui};
#endif
} // namespace
