// queryInterface as every object of the module answers it, through each of
// its tables and by table position, as a host calls it: a null out pointer
// answers MpResultFail and changes nothing (never a crash), gmpi::IMpUnknown
// gives the object's primary pointer from any table, and an identifier the
// object does not answer leaves null. One table of cases covers every class
// built on the boundary helper.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <mpsdk/factory/MpFactory.h>
#include "gfx_test_objects.h"
#include <mpsdk/gui/MpString.h>
#include "gui_test_objects.h"
#include "support/TableCall.h"
#include "support/TablePositions.h"
#include <mpsdk/dialogs/MpCompletionHandler.h>
#include "textfile/TextFileGui.h"

using testing_host::callAt;
namespace at = testing_host::positions;

namespace
{
// One object: every table it has (the primary first), the identifiers it
// answers, and how the test ends it.
struct Subject
{
    std::vector<void*> tables;
    std::vector<gmpi::MpGuid> answered;
    std::function<void()> end;
};

struct Case
{
    std::string name;
    std::function<Subject()> make;
};

// An object created the way its factory function or a host creates it,
// ended by its last release.
template <class Object, class... Interfaces>
Subject counted(std::vector<gmpi::MpGuid> answered)
{
    auto* object = new Object();
    std::vector<void*> tables{static_cast<Interfaces*>(object)...};
    void* primary = tables.front();
    return {tables, answered, [primary] { callAt<int32_t>(primary, at::unknown::release); }};
}

const std::vector<Case>& everyClass()
{
    using namespace gmpi;
    static const std::vector<Case> cases = {
        {"MpFactory",
         [] {
             MpFactory& factory = gmpi_sdk::getFactory();
             return Subject{{static_cast<IMpFactory2*>(&factory)},
                            {MP_IID_UNKNOWN, MP_IID_FACTORY, MP_IID_FACTORY2},
                            [] {}};
         }},
        {"MpString",
         [] {
             auto* string = new gmpi_sdk::MpString();
             return Subject{{static_cast<IString*>(string)}, {MP_IID_UNKNOWN, MP_IID_RETURNSTRING}, [string] {
                                delete string;
                            }};
         }},
        {"MpCompletionHandler",
         [] {
             auto* handler = new gmpi_gui::MpCompletionHandler();
             return Subject{{static_cast<gmpi_gui::ICompletionCallback*>(handler)},
                            {MP_IID_UNKNOWN, gmpi_gui::MP_IID_COMPLETION_CALLBACK},
                            [handler] { delete handler; }};
         }},
        {"MpGuiBase", [] {
             return counted<gui_test::LegacyGui, IMpUserInterface, IMpLegacyInitialization>(
                 {MP_IID_UNKNOWN, MP_IID_GUI_PLUGIN, MP_IID_LEGACY_INITIALIZATION});
         }},
        {"MpGuiBase2", [] {
             return counted<gui_test::ModernGui, IMpUserInterface2B>(
                 {MP_IID_UNKNOWN, MP_IID_GUI_PLUGIN2, MP_IID_GUI_PLUGIN2B});
         }},
        {"TextFileGui",
         [] {
             void* primary = createTextFileGui();
             return Subject{{primary},
                            {MP_IID_UNKNOWN, MP_IID_GUI_PLUGIN2, MP_IID_GUI_PLUGIN2B},
                            [primary] { callAt<int32_t>(primary, at::unknown::release); }};
         }},
        {"SeGuiCompositedGfxBase", [] {
             return counted<gfx_test::CompositedGui, IMpUserInterface, IMpLegacyInitialization,
                            ISeGraphicsComposited>(
                 {MP_IID_UNKNOWN, MP_IID_GUI_PLUGIN, MP_IID_LEGACY_INITIALIZATION, SE_IID_GRAPHICS_COMPOSITED});
         }},
        {"MpGuiWindowsGfxBase", [] {
             return counted<gfx_test::LegacyWindowGui, IMpUserInterface, IMpLegacyInitialization, IMpGraphicsWinGdi>(
                 {MP_IID_UNKNOWN, MP_IID_GUI_PLUGIN, MP_IID_LEGACY_INITIALIZATION, MP_IID_GRAPHICS_WIN_GDI});
         }},
        {"SeGuiWindowsGfxBase", [] {
             return counted<gfx_test::ModernWindowGui, IMpUserInterface, IMpLegacyInitialization, IMpGraphicsWinGdi>(
                 {MP_IID_UNKNOWN, MP_IID_GUI_PLUGIN, MP_IID_LEGACY_INITIALIZATION, MP_IID_GRAPHICS_WIN_GDI});
         }},
    };
    return cases;
}

// The count as addRef answers it, given back at once.
int32_t countSeenThrough(void* table)
{
    const int32_t count = callAt<int32_t>(table, at::unknown::addRef);
    callAt<int32_t>(table, at::unknown::release);
    return count;
}

gmpi::MpGuid withByteChanged(gmpi::MpGuid id, int byte)
{
    reinterpret_cast<unsigned char*>(&id)[byte] ^= 0x01;
    return id;
}
} // namespace

TEST(QueryInterface, ANullOutPointerAnswersFailAndChangesNothingOnEveryTableOfEveryObject)
{
    for (const Case& c : everyClass())
    {
        SCOPED_TRACE(c.name);
        const Subject subject = c.make();
        const int32_t before = countSeenThrough(subject.tables.front());
        std::vector<gmpi::MpGuid> asked = subject.answered;
        asked.push_back(withByteChanged(gmpi::MP_IID_UNKNOWN, 15));
        for (void* table : subject.tables)
            for (const gmpi::MpGuid& iid : asked)
                EXPECT_EQ(callAt<int32_t>(table, at::unknown::queryInterface, &iid, static_cast<void**>(nullptr)),
                          gmpi::MpResultFail);
        EXPECT_EQ(countSeenThrough(subject.tables.front()), before);
        subject.end();
    }
}

TEST(QueryInterface, EveryTableGivesThePrimaryPointerAndRefusesWithNull)
{
    for (const Case& c : everyClass())
    {
        SCOPED_TRACE(c.name);
        const Subject subject = c.make();
        const int32_t before = countSeenThrough(subject.tables.front());
        for (void* table : subject.tables)
        {
            void* out = nullptr;
            EXPECT_EQ(callAt<int32_t>(table, at::unknown::queryInterface, &gmpi::MP_IID_UNKNOWN, &out),
                      gmpi::MpResultOk);
            EXPECT_EQ(out, subject.tables.front());
            callAt<int32_t>(out, at::unknown::release);

            // Any one byte of an answered identifier changed, the last
            // included: refused, and out is null whatever it held.
            for (const gmpi::MpGuid& answered : subject.answered)
                for (int byte : {0, 4, 6, 8, 15})
                {
                    const gmpi::MpGuid iid = withByteChanged(answered, byte);
                    out = &out;
                    const int32_t answer = callAt<int32_t>(table, at::unknown::queryInterface, &iid, &out);
                    bool alsoAnswered = false;
                    for (const gmpi::MpGuid& other : subject.answered)
                        alsoAnswered = alsoAnswered || other == iid;
                    if (alsoAnswered)
                    {
                        callAt<int32_t>(out, at::unknown::release);
                        continue;
                    }
                    EXPECT_EQ(answer, gmpi::MpResultUnsupported);
                    EXPECT_EQ(out, nullptr);
                }
        }
        EXPECT_EQ(countSeenThrough(subject.tables.front()), before);
        subject.end();
    }
}
