// The built module seen from a host: MP_GetFactory, the factory's interface
// table by position, its identifiers, and creation of the module's class.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <mpsdk/interfaces/Interfaces.h>
#include <mpsdk/interfaces/Unknown.h>
#include "support/LoadedModuleTest.h"
#include "support/TableCall.h"

using testing_host::callAt;

namespace
{
namespace at = testing_host::positions;
// Short names for the key of the registered class; creation needs both the identifier and the
// sub-type to match.
const char16_t* const textFileId = testing_host::textFileGuiId;
constexpr int32_t textFileSubType = testing_host::textFileGuiSubType;

// A host object that records whether the module asked it for anything.
class RecordingHost final : public gmpi::IMpUnknown
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid&, void** out) noexcept override
    {
        // Counted before the refusal, so even a question that gets no interface shows in queries.
        ++queries;
        *out = nullptr;
        return gmpi::MpResultUnsupported;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
    int queries = 0;
};

// Thin wrappers that call the factory by table position. They pass their arguments on unchanged,
// null pointers included, so the tests can use them for refusals as well as for successes.
class FactoryHost : public testing_host::LoadedModuleTest
{
protected:
    int32_t query(const gmpi::MpGuid& iid, void** out)
    {
        return callAt<int32_t>(factory, at::unknown::queryInterface, &iid, out);
    }
    int32_t createInstance2(const char16_t* id, int32_t subType, void** out)
    {
        return callAt<int32_t>(factory, at::factory::createInstance2, id, subType, out);
    }
    // host is a bare pointer, so callers first cast their object to IMpUnknown*, the type whose
    // table the module would call through.
    int32_t createInstance(const char16_t* id, int32_t subType, void* host, void** out)
    {
        return callAt<int32_t>(factory, at::factory::createInstance, id, subType, host, out);
    }
};
} // namespace

TEST_F(FactoryHost, GetFactoryAnswersTheSameFactoryEveryCall)
{
    for (int i = 0; i < 3; ++i)
    {
        // Reset in each round, so every call has to write the pointer again.
        void* again = nullptr;
        EXPECT_EQ(getFactory(&again), gmpi::MpResultOk);
        EXPECT_EQ(again, factory);
    }
}

TEST_F(FactoryHost, AnswersItsThreeIdentifiersWithTheSamePointer)
{
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_FACTORY, &gmpi::MP_IID_FACTORY2, &gmpi::MP_IID_UNKNOWN})
    {
        void* out = nullptr;
        EXPECT_EQ(query(*iid, &out), gmpi::MpResultOk);
        EXPECT_EQ(out, factory);
    }
}

TEST_F(FactoryHost, RefusesIdentifiersThatDifferInOneByte)
{
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_FACTORY, &gmpi::MP_IID_FACTORY2, &gmpi::MP_IID_UNKNOWN})
        for (size_t byte = 0; byte < sizeof(gmpi::MpGuid); ++byte)
        {
            // A fresh copy for each byte, so just one bit differs from the real identifier: a byte
            // 0x10 becomes 0x11. A comparison that skipped some byte would accept one of these
            // copies.
            gmpi::MpGuid other = *iid;
            reinterpret_cast<unsigned char*>(&other)[byte] ^= 0x01;
            // Starts as a non-null pointer, so the null expected after the refusal proves that the
            // module cleared it.
            void* out = &out;
            EXPECT_EQ(query(other, &out), gmpi::MpResultUnsupported) << "byte " << byte;
            EXPECT_EQ(out, nullptr) << "byte " << byte;
        }
    // Real identifiers of other interfaces, which the factory must refuse just like the altered
    // ones.
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_RETURNSTRING, &gmpi::MP_IID_GUI_PLUGIN2B, &gmpi::MP_IID_UI_HOST2})
    {
        void* out = &out;
        EXPECT_EQ(query(*iid, &out), gmpi::MpResultUnsupported);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(FactoryHost, ANullOutPointerIsRefusedByEveryOperationThatHasOne)
{
    EXPECT_EQ(getFactory(nullptr), gmpi::MpResultFail);
    // MP_IID_GUI_PLUGIN2B gets MpResultUnsupported when there is an out pointer, but MpResultFail
    // here: a null out pointer decides the answer even for an identifier the factory does not
    // know.
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_FACTORY, &gmpi::MP_IID_FACTORY2, &gmpi::MP_IID_UNKNOWN,
                                    &gmpi::MP_IID_GUI_PLUGIN2B})
        EXPECT_EQ(query(*iid, nullptr), gmpi::MpResultFail);
    EXPECT_EQ(createInstance2(textFileId, textFileSubType, nullptr), gmpi::MpResultFail);
    EXPECT_EQ(createInstance(textFileId, textFileSubType, nullptr, nullptr), gmpi::MpResultFail);
    EXPECT_EQ(callAt<int32_t>(factory, at::factory::getSdkInfo, static_cast<int32_t*>(nullptr), int32_t{28},
                              static_cast<char16_t*>(nullptr)),
              gmpi::MpResultFail);
    // Nothing was created and left behind: the factory still works.
    void* out = nullptr;
    EXPECT_EQ(query(gmpi::MP_IID_FACTORY2, &out), gmpi::MpResultOk);
}

TEST_F(FactoryHost, CountsNothing)
{
    // Each round releases once more than it adds, so four rounds leave a surplus of four releases.
    // A factory that counted would fall to zero and could be destroyed; this one answers 1 each
    // time and still works afterwards.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(callAt<int32_t>(factory, at::unknown::addRef), 1);
        EXPECT_EQ(callAt<int32_t>(factory, at::unknown::release), 1);
        EXPECT_EQ(callAt<int32_t>(factory, at::unknown::release), 1);
    }
    void* out = nullptr;
    EXPECT_EQ(query(gmpi::MP_IID_FACTORY2, &out), gmpi::MpResultOk);
}

TEST_F(FactoryHost, SdkInfo)
{
    // The text has 27 characters and fills the stated capacity of 28 exactly with its null. The
    // vector is longer and filled with '#', so text[28], the first unit past the capacity, shows
    // any overrun.
    std::vector<char16_t> text(40, u'#');
    int32_t version = 0;
    EXPECT_EQ(callAt<int32_t>(factory, at::factory::getSdkInfo, &version, int32_t{28}, text.data()), gmpi::MpResultOk);
    EXPECT_EQ(version, 30800);
    EXPECT_EQ(std::u16string(text.data()), u"MS Compiler V1929 (Release)");
    EXPECT_EQ(text[28], u'#');
}

TEST_F(FactoryHost, UnregisteredKeysAreUnsupported)
{
    // The list includes the registered identifier itself: with the wrong sub-type it must be
    // refused too, since both parts make up the key.
    const std::u16string ids[] = {u"Orvik-Text File", u"orvik-Text File", u"Orvik-Text File ", u"", u"Nothing"};
    for (const auto& id : ids)
        for (int32_t subType : {1, 3, -2, 0})
        {
            void* out = &out;
            EXPECT_EQ(createInstance2(id.c_str(), subType, &out), gmpi::MpResultUnsupported);
            EXPECT_EQ(out, nullptr);
        }
    // Near misses with the right sub-type: a different case or a trailing space is enough for a
    // refusal, through either creation call.
    for (const char16_t* id : {u"orvik-Text File", u"Orvik-Text File ", u"Orvik-text File"})
    {
        void* out = &out;
        EXPECT_EQ(createInstance2(id, textFileSubType, &out), gmpi::MpResultUnsupported);
        EXPECT_EQ(out, nullptr);
        RecordingHost host;
        // The call before has set out to null, so it is made non-null again for this one.
        out = &out;
        EXPECT_EQ(createInstance(id, textFileSubType, static_cast<gmpi::IMpUnknown*>(&host), &out),
                  gmpi::MpResultUnsupported);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(FactoryHost, CreatesTheTextFileClass)
{
    void* object = nullptr;
    const int32_t result = createInstance2(textFileId, textFileSubType, &object);
    // A build without the class skips the test; any other result but MpResultOk fails it.
    if (result == gmpi::MpResultUnsupported)
        GTEST_SKIP() << "Orvik-Text File is not registered in this build";
    ASSERT_EQ(result, gmpi::MpResultOk);
    ASSERT_NE(object, nullptr);
    // A new object comes with one reference that belongs to the caller, so addRef answers 2 and
    // the two releases answer 1 and 0. After the 0 the pointer must not be used again; it is reset
    // before the next creation.
    EXPECT_EQ(callAt<int32_t>(object, at::unknown::addRef), 2);
    EXPECT_EQ(callAt<int32_t>(object, at::unknown::release), 1);
    EXPECT_EQ(callAt<int32_t>(object, at::unknown::release), 0);

    // A second-generation object: createInstance hands it no host; the host
    // object is not even asked for an interface.
    RecordingHost host;
    object = nullptr;
    ASSERT_EQ(createInstance(textFileId, textFileSubType, static_cast<gmpi::IMpUnknown*>(&host), &object),
              gmpi::MpResultOk);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(host.queries, 0);
    EXPECT_EQ(callAt<int32_t>(object, at::unknown::release), 0);

    // Releasing the factory changes nothing.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(callAt<int32_t>(factory, at::unknown::release), 1);
    // Creation has to work after the surplus releases above, and the new object again starts with
    // a single reference, which the last line gives back.
    object = nullptr;
    ASSERT_EQ(createInstance2(textFileId, textFileSubType, &object), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(object, at::unknown::release), 0);
}
