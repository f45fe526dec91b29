// The built module's description of itself as a host reaches it: asked of
// the factory by identifier, called by table position. textfile describes
// its one class and the six pins of its layout; it leaves its developer no
// message whatever it is sent.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <mpsdk/interfaces/Description.h>
#include <mpsdk/interfaces/Diagnostics.h>
#include "support/LoadedModuleTest.h"
#include "support/TableCall.h"

using testing_host::callAt;

namespace
{
namespace at = testing_host::positions;

// Each test reaches the module through two pointers: factory from the base fixture, and
// description, a second interface that SetUp asks of that factory.
class DescriptionHost : public testing_host::TextFileGuiTest
{
protected:
    void SetUp() override
    {
        // The query below goes through factory, so the base set-up runs first. A failed ASSERT in
        // it only leaves the base's own SetUp, so the failure has to be looked for here before
        // factory is used.
        TextFileGuiTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(callAt<int32_t>(factory, at::unknown::queryInterface, &gmpi::MP_IID_MODULE_DESCRIPTION,
                                  &description),
                  gmpi::MpResultOk);
        ASSERT_NE(description, nullptr);
    }

    void* description = nullptr;
};
} // namespace

TEST_F(DescriptionHost, DescribesTheClassAndThePinsOfItsLayout)
{
    // The pointer differs from factory, yet asking it for MP_IID_UNKNOWN leads back to factory:
    // two tables, one object.
    EXPECT_NE(description, factory);
    void* back = nullptr;
    EXPECT_EQ(callAt<int32_t>(description, at::unknown::queryInterface, &gmpi::MP_IID_UNKNOWN, &back),
              gmpi::MpResultOk);
    EXPECT_EQ(back, factory);

    int32_t count = -1;
    ASSERT_EQ(callAt<int32_t>(description, at::moduleDescription::getClassCount, &count), gmpi::MpResultOk);
    ASSERT_EQ(count, 1);
    // Out values start away from the expected answers (subType 0 against 2, drawing -1 against 0,
    // pinCount 0 against 6), so a call that answers MpResultOk but writes nothing is caught.
    int32_t subType = 0, generation = 0, drawing = -1, pinCount = 0;
    ASSERT_EQ(callAt<int32_t>(description, at::moduleDescription::getClass, int32_t{0}, &subType, &generation,
                              &drawing, &pinCount),
              gmpi::MpResultOk);
    EXPECT_EQ(subType, 2);
    EXPECT_EQ(generation, gmpi::MP_GENERATION_SECOND);
    EXPECT_EQ(drawing, 0);
    char16_t identifier[32] = {};
    int32_t length = 0;
    EXPECT_EQ(callAt<int32_t>(description, at::moduleDescription::getClassIdentifier, int32_t{0}, int32_t{32},
                              static_cast<char16_t*>(identifier), &length),
              gmpi::MpResultOk);
    EXPECT_EQ(std::u16string(identifier), u"Orvik-Text File");
    // The length counts characters without the terminating null, while the capacity passed above
    // is 32 char16_t units, not bytes.
    EXPECT_EQ(length, 15);

    struct Pin
    {
        int32_t index;
        std::string name;
        int32_t kind;
        int32_t direction;
    };
    // Entries stand in pin order: the loop compares layout[i] with what the module says of pin i.
    const Pin layout[] = {
        {0, "pinText", gmpi::MP_PIN_KIND_TEXT, gmpi::MP_PIN_IN_OUT},
        {1, "pinFileName", gmpi::MP_PIN_KIND_TEXT, gmpi::MP_PIN_IN_OUT},
        {2, "pinOpenButton", gmpi::MP_PIN_KIND_BOOL, gmpi::MP_PIN_IN},
        {3, "pinSaveButton", gmpi::MP_PIN_KIND_BOOL, gmpi::MP_PIN_IN},
        {4, "pinSaveDone", gmpi::MP_PIN_KIND_BOOL, gmpi::MP_PIN_OUT},
        {5, "pinLoadTrigger", gmpi::MP_PIN_KIND_INT, gmpi::MP_PIN_IN},
    };
    // Has to be an ASSERT: pinCount bounds the loop that indexes layout, so a count of 7 would
    // read past its last entry.
    ASSERT_EQ(pinCount, 6);
    for (int32_t i = 0; i < pinCount; ++i)
    {
        const Pin& want = layout[i];
        SCOPED_TRACE(want.name);
        int32_t index = -1, kind = 0, direction = 0;
        EXPECT_EQ(callAt<int32_t>(description, at::moduleDescription::getPin, int32_t{0}, i, &index, &kind,
                                  &direction),
                  gmpi::MpResultOk);
        EXPECT_EQ(index, want.index);
        EXPECT_EQ(kind, want.kind);
        EXPECT_EQ(direction, want.direction);
        char name[32];
        // Filled with 'x' so that the null that ends the string must come from the module. The
        // length pointer is null in this call, which must still succeed.
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(callAt<int32_t>(description, at::moduleDescription::getPinName, int32_t{0}, i, int32_t{sizeof name},
                                  static_cast<char*>(name), static_cast<int32_t*>(nullptr)),
                  gmpi::MpResultOk);
        EXPECT_EQ(std::string(name), want.name);
    }
}

TEST_F(DescriptionHost, TextFileLeavesItsDeveloperNoMessage)
{
    void* diagnostics = nullptr;
    ASSERT_EQ(callAt<int32_t>(factory, at::unknown::queryInterface, &gmpi::MP_IID_MODULE_DIAGNOSTICS2, &diagnostics),
              gmpi::MpResultOk);
    // Traffic on every pin, values of each kind, the description read.
    int32_t count = 0;
    // The answer is left unread: the call is made only to see whether it leaves a message.
    callAt<int32_t>(description, at::moduleDescription::getClassCount, &count);
    for (int32_t pin = 0; pin < 6; ++pin)
    {
        // Five values for each of six pins, many of the wrong size for their pin, so the results
        // are not checked. The text with nulls inside needs its length of 4 spelled out, or the
        // string would end after "a".
        for (const std::string& bytes : {std::string(1, '\1'), std::string(1, '\0'), std::string(4, '\7'),
                                         std::string("a\0b\0", 4), std::string(3, 'z')})
            callAt<int32_t>(ui, at::userInterface2::receivePinValue, pin, int32_t{0}, static_cast<int32_t>(bytes.size()),
                            static_cast<const void*>(bytes.data()));
        callAt<int32_t>(ui, at::userInterface2::onPinUpdate, pin, int32_t{0});
    }
    // Starts at -1, so the 0 expected below must have been written by the module.
    int32_t messages = -1;
    EXPECT_EQ(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getMessageCount, &messages), gmpi::MpResultOk);
    EXPECT_EQ(messages, 0);
}
