#pragma once

// "Module loaded, object created": the start of every test that drives the
// built module as a host does, through MP_GetFactory and table positions
// only.
//
//   class MyHostTest : public testing_host::LoadedModuleTest { ... };
//   TEST_F(MyHostTest, X) { void* ui = createTextFileGui(); ... release ... }
//
//   class MyGuiTest : public testing_host::TextFileGuiTest { ... };   // ui ready, released at the end

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <mpsdk/interfaces/Interfaces.h>
#include <mpsdk/host/ModuleLibrary.h>
#include "support/BuiltModule.h"
#include "support/TableCall.h"
#include "support/TablePositions.h"

namespace testing_host
{
// The registered class of the module, as a host names it.
inline constexpr const char16_t* textFileGuiId = u"Orvik-Text File";
inline constexpr int32_t textFileGuiSubType = 2;

// A raw value arrives for a pin of a second-generation GUI object, then its
// update is announced, as a host sends them; both answer MpResultOk.
inline void deliverPinValue(void* ui, int32_t pin, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(callAt<int32_t>(ui, positions::userInterface2::receivePinValue, pin, int32_t{0},
                              static_cast<int32_t>(bytes.size()), static_cast<const void*>(bytes.data())),
              gmpi::MpResultOk);
    ASSERT_EQ(callAt<int32_t>(ui, positions::userInterface2::onPinUpdate, pin, int32_t{0}), gmpi::MpResultOk);
}

class LoadedModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.loaded()) << module.loadError();
        getFactory = module.entry();
        ASSERT_NE(getFactory, nullptr);
        ASSERT_EQ(getFactory(&factory), gmpi::MpResultOk);
        ASSERT_NE(factory, nullptr);
    }

    // A new TextFileGui from the factory's createInstance2, as
    // gmpi::IMpUserInterface2B with the one reference the caller releases;
    // null (and a failure recorded) when the module would not create it.
    void* createTextFileGui()
    {
        void* created = nullptr;
        EXPECT_EQ(callAt<int32_t>(factory, positions::factory::createInstance2, textFileGuiId, textFileGuiSubType,
                                  &created),
                  gmpi::MpResultOk);
        if (created == nullptr)
            return nullptr;
        void* ui = nullptr;
        EXPECT_EQ(callAt<int32_t>(created, positions::unknown::queryInterface, &gmpi::MP_IID_GUI_PLUGIN2B, &ui),
                  gmpi::MpResultOk);
        EXPECT_EQ(callAt<int32_t>(created, positions::unknown::release), 1); // the query's reference remains
        return ui;
    }

    mpsdk::host::ModuleLibrary module{builtModulePath(), mpsdk::host::ModuleLibrary::KeepFailure};
    gmpi::MpGetFactoryFunction getFactory = nullptr;
    // The factory's one table (gmpi::IMpUnknown, IMpFactory and IMpFactory2).
    void* factory = nullptr;
};

// A TextFileGui created for each test and released after it (its last
// release must destroy it).
class TextFileGuiTest : public LoadedModuleTest
{
protected:
    void SetUp() override
    {
        LoadedModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        ui = createTextFileGui();
        ASSERT_NE(ui, nullptr);
    }

    void TearDown() override { releaseObject(); }

    void releaseObject()
    {
        if (ui)
        {
            EXPECT_EQ(callAt<int32_t>(ui, positions::unknown::release), 0);
        }
        ui = nullptr;
    }

    void* ui = nullptr;
};
} // namespace testing_host
