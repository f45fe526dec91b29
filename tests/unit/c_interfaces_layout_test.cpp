// The C header for hosts against the C++ declarations: the same identifiers,
// codes and plain types, each operation at the position the host knows it by,
// and calls made through the C tables landing in the C++ operations of the
// module's objects and of C++ host objects, with their arguments intact.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <mpsdk/interfaces/CInterfaces.h>
#include <mpsdk/interfaces/Interfaces.h>
#include <mpsdk/factory/MpFactory.h>
#include "gfx_test_objects.h"
#include <mpsdk/gui/MpString.h>
#include "gui_test_objects.h"
#include "support/TablePositions.h"
#include <mpsdk/dialogs/MpCompletionHandler.h>

namespace
{
namespace at = testing_host::positions;

// The position of a function pointer in a C table.
#define POSITION(Table, operation) (offsetof(Table, operation) / sizeof(void*))
// A C table holds exactly `count` operations.
#define OPERATIONS(Table, count) static_assert(sizeof(Table) == (count) * sizeof(void*), #Table " size")

// Plain types and constants.
static_assert(sizeof(mp_guid) == sizeof(gmpi::MpGuid) && offsetof(mp_guid, data1) == offsetof(gmpi::MpGuid, data1) &&
              offsetof(mp_guid, data2) == offsetof(gmpi::MpGuid, data2) &&
              offsetof(mp_guid, data3) == offsetof(gmpi::MpGuid, data3) &&
              offsetof(mp_guid, data4) == offsetof(gmpi::MpGuid, data4));
// The factory test passes u"..." literals and reads returned text by casting between pointers to
// these two types, which needs elements of equal width.
static_assert(sizeof(mp_char16) == sizeof(char16_t));
// The braces bring both sides to int32_t before comparing, and would not compile for a constant
// that does not fit.
static_assert(int32_t{MP_RESULT_OK} == int32_t{gmpi::MpResultOk} &&
              int32_t{MP_RESULT_FAIL} == int32_t{gmpi::MpResultFail} &&
              int32_t{MP_RESULT_UNSUPPORTED} == int32_t{gmpi::MpResultUnsupported});
// A host sizes its buffer with the C constant, as the factory test does, so it must equal the
// capacity the module works with.
static_assert(MP_DIAGNOSTIC_TEXT_BYTES == gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY);
static_assert(MP_FILE_DIALOG_KIND_OPEN == MP_FILE_DIALOG_OPEN && MP_FILE_DIALOG_KIND_SAVE == MP_FILE_DIALOG_SAVE);
// Asks for the identical function pointer type, so a host can assign the exported function without
// a cast.
static_assert(std::is_same_v<mp_get_factory_function, gmpi::MpGetFactoryFunction>);
static_assert(sizeof(mp_size) == sizeof(MpSize) && offsetof(mp_size, height) == offsetof(MpSize, height));
// Rectangles cross the tables by value as well as by address. The member order is easy to get
// wrong: the tests write {1, 2, 3, 4} and expect top 1, bottom 2, left 3, right 4.
static_assert(sizeof(mp_rect) == sizeof(MpRect) && offsetof(mp_rect, top) == offsetof(MpRect, top) &&
              offsetof(mp_rect, bottom) == offsetof(MpRect, bottom) &&
              offsetof(mp_rect, left) == offsetof(MpRect, left) && offsetof(mp_rect, right) == offsetof(MpRect, right));

// Every table: its positions and its length.
static_assert(POSITION(mp_unknown_table, queryInterface) == at::unknown::queryInterface &&
              POSITION(mp_unknown_table, addRef) == at::unknown::addRef &&
              POSITION(mp_unknown_table, release) == at::unknown::release);
// The length check catches an operation appended to a table, which checks of known positions would
// let through. The counts further down include these three operations.
OPERATIONS(mp_unknown_table, 3);
// Both factory tables are held to the same positions for the operations they share, so a host that
// knows just the older table can use it on an object with the newer one.
static_assert(POSITION(mp_factory2_table, createInstance) == at::factory::createInstance &&
              POSITION(mp_factory2_table, getSdkInfo) == at::factory::getSdkInfo &&
              POSITION(mp_factory2_table, createInstance2) == at::factory::createInstance2 &&
              POSITION(mp_factory_table, createInstance) == at::factory::createInstance &&
              POSITION(mp_factory_table, getSdkInfo) == at::factory::getSdkInfo);
// Three root operations and two of its own; the newer table has one more, createInstance2, which
// makes six.
OPERATIONS(mp_factory_table, 5);
OPERATIONS(mp_factory2_table, 6);
static_assert(POSITION(mp_module_diagnostics_table, getRegistrationProblemCount) ==
                  at::moduleDiagnostics::getRegistrationProblemCount &&
              POSITION(mp_module_diagnostics_table, getRegistrationProblem) ==
                  at::moduleDiagnostics::getRegistrationProblem &&
              POSITION(mp_module_diagnostics_table, getFailureCount) == at::moduleDiagnostics::getFailureCount &&
              POSITION(mp_module_diagnostics_table, getLastFailure) == at::moduleDiagnostics::getLastFailure);
OPERATIONS(mp_module_diagnostics_table, 7);
// getLastFailure is checked again as the last operation shared with the older table: the two
// message operations have to come after it, which takes the count from 7 to 9.
static_assert(POSITION(mp_module_diagnostics2_table, getLastFailure) == at::moduleDiagnostics::getLastFailure &&
              POSITION(mp_module_diagnostics2_table, getMessageCount) == at::moduleDiagnostics::getMessageCount &&
              POSITION(mp_module_diagnostics2_table, getMessage) == at::moduleDiagnostics::getMessage);
OPERATIONS(mp_module_diagnostics2_table, 9);
static_assert(POSITION(mp_module_description_table, getClassCount) == at::moduleDescription::getClassCount &&
              POSITION(mp_module_description_table, getClass) == at::moduleDescription::getClass &&
              POSITION(mp_module_description_table, getClassIdentifier) == at::moduleDescription::getClassIdentifier &&
              POSITION(mp_module_description_table, getPin) == at::moduleDescription::getPin &&
              POSITION(mp_module_description_table, getPinName) == at::moduleDescription::getPinName);
OPERATIONS(mp_module_description_table, 8);
// The same names are used bare and behind gmpi::, so the C header cannot define them as number
// macros: the preprocessor would replace the name after gmpi:: too and this would not compile.
static_assert(MP_GENERATION_FIRST == gmpi::MP_GENERATION_FIRST && MP_GENERATION_SECOND == gmpi::MP_GENERATION_SECOND &&
              MP_DRAWS_WINDOWED == gmpi::MP_DRAWS_WINDOWED && MP_DRAWS_COMPOSITED == gmpi::MP_DRAWS_COMPOSITED &&
              MP_DRAWS_COMPOSITED_CONTEXT == gmpi::MP_DRAWS_COMPOSITED_CONTEXT &&
              MP_PIN_KIND_TEXT == gmpi::MP_PIN_KIND_TEXT && MP_PIN_KIND_BOOL == gmpi::MP_PIN_KIND_BOOL &&
              MP_PIN_KIND_INT == gmpi::MP_PIN_KIND_INT && MP_PIN_IN == gmpi::MP_PIN_IN && MP_PIN_OUT == gmpi::MP_PIN_OUT &&
              MP_PIN_IN_OUT == gmpi::MP_PIN_IN_OUT && MP_DEVELOPER_MESSAGES_KEPT == gmpi::MP_DEVELOPER_MESSAGES_KEPT);
// First-generation objects receive their host through this separate table, while the second
// generation has attachHost in its main table.
static_assert(POSITION(mp_legacy_initialization_table, attachHost) == at::legacyInitialization::attachHost);
OPERATIONS(mp_legacy_initialization_table, 4);
// The reserved entries are pinned like the rest, because a slot left out would move the operations
// behind it.
static_assert(POSITION(mp_user_interface_table, reservedA) == at::userInterface::reservedA &&
              POSITION(mp_user_interface_table, receivePinValue) == at::userInterface::receivePinValue &&
              POSITION(mp_user_interface_table, onPinUpdate) == at::userInterface::onPinUpdate &&
              POSITION(mp_user_interface_table, reservedB) == at::userInterface::reservedB &&
              POSITION(mp_user_interface_table, reservedC) == at::userInterface::reservedC &&
              POSITION(mp_user_interface_table, reservedD) == at::userInterface::reservedD);
OPERATIONS(mp_user_interface_table, 9);
static_assert(POSITION(mp_user_interface2_table, attachHost) == at::userInterface2::attachHost &&
              POSITION(mp_user_interface2_table, reservedE) == at::userInterface2::reservedE &&
              POSITION(mp_user_interface2_table, receivePinValue) == at::userInterface2::receivePinValue &&
              POSITION(mp_user_interface2_table, reservedF) == at::userInterface2::reservedF &&
              POSITION(mp_user_interface2_table, reservedI) == at::userInterface2::reservedI &&
              POSITION(mp_user_interface2_table, onPinUpdate) == at::userInterface2::onPinUpdate);
// Three root operations and the six checked above make nine. The length accounts for the two
// remaining slots, whose positions are not compared.
OPERATIONS(mp_user_interface2_table, 11);
static_assert(POSITION(mp_string_table, setBytes) == at::string::setBytes &&
              POSITION(mp_string_table, byteCount) == at::string::byteCount &&
              POSITION(mp_string_table, bytes) == at::string::bytes);
OPERATIONS(mp_string_table, 6);
static_assert(POSITION(mp_completion_callback_table, notifyCompletion) == at::completionCallback::notifyCompletion);
OPERATIONS(mp_completion_callback_table, 4);
static_assert(POSITION(mp_ui_host_table, writePinValue) == at::uiHost::writePinValue);
OPERATIONS(mp_ui_host_table, 4);
// writePinValue is compared with the constants of each host generation separately, since the two
// tables need not place it alike.
static_assert(POSITION(mp_ui_host2_table, writePinValue) == at::uiHost2::writePinValue &&
              POSITION(mp_ui_host2_table, resolveResourcePath) == at::uiHost2::resolveResourcePath);
// The root operations and the two checked above fill five slots; the length covers the other six.
OPERATIONS(mp_ui_host2_table, 11);
static_assert(POSITION(mp_dialog_provider_table, newFileDialog) == at::dialogProvider::newFileDialog);
OPERATIONS(mp_dialog_provider_table, 4);
static_assert(POSITION(mp_file_picker_table, addFileType) == at::filePicker::addFileType &&
              POSITION(mp_file_picker_table, presetFileName) == at::filePicker::presetFileName &&
              POSITION(mp_file_picker_table, presetFolder) == at::filePicker::presetFolder &&
              POSITION(mp_file_picker_table, showDialog) == at::filePicker::showDialog &&
              POSITION(mp_file_picker_table, getChosenPath) == at::filePicker::getChosenPath);
OPERATIONS(mp_file_picker_table, 8);
static_assert(POSITION(mp_graphics_win_gdi_table, desiredSize) == at::graphicsWinGdi::desiredSize &&
              POSITION(mp_graphics_win_gdi_table, setBounds) == at::graphicsWinGdi::setBounds &&
              POSITION(mp_graphics_win_gdi_table, createChildWindow) == at::graphicsWinGdi::createChildWindow &&
              POSITION(mp_graphics_win_gdi_table, destroyChildWindow) == at::graphicsWinGdi::destroyChildWindow);
OPERATIONS(mp_graphics_win_gdi_table, 7);
// desiredSize and setBounds lie between numbered entry points. The run from entryPoint6 to
// entryPoint10 is pinned at both ends, as elements 1 and 5 of the array, and the length of 11
// leaves no room for an extra slot.
static_assert(POSITION(mp_graphics_composited_table, entryPoint3) == at::graphicsComposited::entryPoints[0] &&
              POSITION(mp_graphics_composited_table, desiredSize) == at::graphicsComposited::desiredSize &&
              POSITION(mp_graphics_composited_table, setBounds) == at::graphicsComposited::setBounds &&
              POSITION(mp_graphics_composited_table, entryPoint6) == at::graphicsComposited::entryPoints[1] &&
              POSITION(mp_graphics_composited_table, entryPoint10) == at::graphicsComposited::entryPoints[5]);
OPERATIONS(mp_graphics_composited_table, 11);
static_assert(POSITION(mp_composited_gfx_host_table, invalidateRect) == at::compositedGfxHost::invalidateRect &&
              POSITION(mp_composited_gfx_host_table, getCapture) == at::compositedGfxHost::getCapture &&
              POSITION(mp_composited_gfx_host_table, setCapture) == at::compositedGfxHost::setCapture &&
              POSITION(mp_composited_gfx_host_table, releaseCapture) == at::compositedGfxHost::releaseCapture);
OPERATIONS(mp_composited_gfx_host_table, 7);
// This table has room for just the three root operations, so there is no position of its own to
// compare.
OPERATIONS(mp_window_gfx_host_table, 3);
static_assert(POSITION(mp_composited_drawing_table, draw) == at::compositedDrawing::draw &&
              POSITION(mp_composited_drawing_table, onPointerDown) == at::compositedDrawing::onPointerDown &&
              POSITION(mp_composited_drawing_table, onPointerMove) == at::compositedDrawing::onPointerMove &&
              POSITION(mp_composited_drawing_table, onPointerUp) == at::compositedDrawing::onPointerUp);
OPERATIONS(mp_composited_drawing_table, 7);
// Uses one name for both the table member and the position constant, so that the two sides of a
// comparison cannot name different operations.
#define DRAWING_AT(operation) POSITION(mp_drawing_context_table, operation) == at::drawingContext::operation
static_assert(DRAWING_AT(setColour) && DRAWING_AT(setLineWidth) && DRAWING_AT(fillRect) && DRAWING_AT(strokeRect) &&
              DRAWING_AT(fillRoundedRect) && DRAWING_AT(strokeRoundedRect) && DRAWING_AT(fillEllipse) &&
              DRAWING_AT(strokeEllipse) && DRAWING_AT(beginPath) && DRAWING_AT(moveTo) && DRAWING_AT(lineTo) &&
              DRAWING_AT(cubicTo) && DRAWING_AT(closePath) && DRAWING_AT(fillPath) && DRAWING_AT(strokePath) &&
              DRAWING_AT(drawText) && DRAWING_AT(measureText) && DRAWING_AT(pushClip) && DRAWING_AT(popClip) &&
              DRAWING_AT(pushTranslation) && DRAWING_AT(popTranslation));
#undef DRAWING_AT
// The 21 operations compared above and the three root operations.
OPERATIONS(mp_drawing_context_table, 24);
static_assert(sizeof(mp_size_f) == sizeof(gmpi::MpSizeF) &&
              offsetof(mp_size_f, height) == offsetof(gmpi::MpSizeF, height));
// The C header gathers buttons and modifier keys under one prefix, while the C++ side names them
// as two groups. The values must agree, since both sides read the same flags argument.
static_assert(MP_POINTER_FLAG_LEFT == gmpi::MP_POINTER_LEFT && MP_POINTER_FLAG_RIGHT == gmpi::MP_POINTER_RIGHT &&
              MP_POINTER_FLAG_MIDDLE == gmpi::MP_POINTER_MIDDLE && MP_POINTER_FLAG_SHIFT == gmpi::MP_MODIFIER_SHIFT &&
              MP_POINTER_FLAG_CONTROL == gmpi::MP_MODIFIER_CONTROL && MP_POINTER_FLAG_ALT == gmpi::MP_MODIFIER_ALT);
static_assert(MP_TEXT_ALIGNMENT_LEFT == gmpi::MP_TEXT_ALIGN_LEFT && MP_TEXT_ALIGNMENT_CENTRE == gmpi::MP_TEXT_ALIGN_CENTRE &&
              MP_TEXT_ALIGNMENT_RIGHT == gmpi::MP_TEXT_ALIGN_RIGHT && MP_TEXT_ALIGNMENT_TOP == gmpi::MP_TEXT_ALIGN_TOP &&
              MP_TEXT_ALIGNMENT_MIDDLE == gmpi::MP_TEXT_ALIGN_MIDDLE &&
              MP_TEXT_ALIGNMENT_BOTTOM == gmpi::MP_TEXT_ALIGN_BOTTOM);

// A C++ object seen through its C declaration.
template <class C, class Cpp>
C* asC(Cpp* object)
{
    // The address is taken as it is, with no adjustment. An object with several base parts has a
    // table for each, so the caller must first static_cast to the interface whose table it wants.
    // The cast also relies on the table pointer lying at the start of that part.
    return reinterpret_cast<C*>(object);
}

gmpi::IMpUnknown* createModernGui()
{
    // Going through IMpUserInterface2B settles which base part the returned pointer belongs to.
    // The factory test later reads the created object through the second-generation table, so the
    // part matters.
    return static_cast<gmpi::IMpUserInterface2B*>(new gui_test::ModernGui());
}

// A file picker and dialog provider in C++, recording what reaches them.
class RecordingPicker final : public IMpFilePicker
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid&, void** out) noexcept override
    {
        *out = nullptr;
        return gmpi::MpResultUnsupported;
    }
    // The count is fixed at one because the picker is a member of its provider: a release through
    // the table must not try to delete it.
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
    int32_t MP_STDCALL addFileType(const char* extension, const char* description) noexcept override
    {
        calls.push_back(std::string("addFileType ") + extension + "," + description);
        // The operations of these recording classes answer with numbers of their own, 31 to 38, so
        // the return value alone tells which one a table slot reached.
        return 31;
    }
    int32_t MP_STDCALL presetFileName(const char* fileName) noexcept override
    {
        calls.push_back(std::string("presetFileName ") + fileName);
        return 32;
    }
    int32_t MP_STDCALL presetFolder(const char* folder) noexcept override
    {
        calls.push_back(std::string("presetFolder ") + folder);
        return 33;
    }
    int32_t MP_STDCALL showDialog(gmpi_gui::ICompletionCallback* completion) noexcept override
    {
        // Notes whether a callback arrived, but neither keeps nor calls it.
        calls.push_back(completion ? "showDialog callback" : "showDialog null");
        return 34;
    }
    int32_t MP_STDCALL getChosenPath(gmpi::IString* returnPath) noexcept override
    {
        // The length is given without a terminating zero. This call leaves no entry in calls; its
        // effect is seen in the caller's string.
        returnPath->setBytes("chosen", 6);
        return 35;
    }
    std::vector<std::string> calls;
};

// Hands out the address of its own picker, so the picker lives exactly as long as the provider and
// the receiver has nothing to delete.
class RecordingProvider final : public IMpDialogProvider
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid&, void** out) noexcept override
    {
        *out = nullptr;
        return gmpi::MpResultUnsupported;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
    int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept override
    {
        kind = dialogType;
        *returnFileDialog = &picker;
        return 36;
    }
    RecordingPicker picker;
    // Stays at -1 until a dialog is asked for.
    int32_t kind = -1;
};

// The base class supplies the remaining operations of the second host interface, so that just the
// two under test need a body here.
class ResolvingHost final : public mpsdk::host::UiHost2Defaults
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid&, void** out) noexcept override
    {
        *out = nullptr;
        return gmpi::MpResultUnsupported;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept override
    {
        // Builds the text from the given size and not up to a zero byte, so a wrong size shows in
        // the result. Pin 4, size 2, "ok" and voice 0 give "4:ok:0".
        written = std::to_string(pinIndex) + ":" + std::string(static_cast<const char*>(data), size) + ":" +
                  std::to_string(voice);
        return 37;
    }
    int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                           gmpi::IString* returnFullPath) noexcept override
    {
        // Returns the file name unchanged as the path, so one comparison shows that the name came
        // in and that the caller's string object was reached.
        returnFullPath->setBytes(fileName, static_cast<int32_t>(std::strlen(fileName)));
        resolved = std::string(fileName) + "," + resourceType;
        return 38;
    }
    std::string written;
    std::string resolved;
};
} // namespace

TEST(CInterfaces, IdentifiersAreTheModulesOwn)
{
    const struct
    {
        const mp_guid* c;
        const gmpi::MpGuid* cpp;
    } pairs[] = {
        {&mp_iid_unknown, &gmpi::MP_IID_UNKNOWN},
        {&mp_iid_factory, &gmpi::MP_IID_FACTORY},
        {&mp_iid_factory2, &gmpi::MP_IID_FACTORY2},
        {&mp_iid_module_diagnostics, &gmpi::MP_IID_MODULE_DIAGNOSTICS},
        {&mp_iid_module_diagnostics2, &gmpi::MP_IID_MODULE_DIAGNOSTICS2},
        {&mp_iid_module_description, &gmpi::MP_IID_MODULE_DESCRIPTION},
        {&mp_iid_user_interface, &gmpi::MP_IID_GUI_PLUGIN},
        {&mp_iid_legacy_initialization, &gmpi::MP_IID_LEGACY_INITIALIZATION},
        {&mp_iid_user_interface2, &gmpi::MP_IID_GUI_PLUGIN2},
        {&mp_iid_user_interface2b, &gmpi::MP_IID_GUI_PLUGIN2B},
        {&mp_iid_string, &gmpi::MP_IID_RETURNSTRING},
        {&mp_iid_completion_callback, &gmpi_gui::MP_IID_COMPLETION_CALLBACK},
        {&mp_iid_ui_host, &gmpi::MP_IID_UI_HOST},
        {&mp_iid_ui_host2, &gmpi::MP_IID_UI_HOST2},
        {&mp_iid_dialog_provider, &gmpi::MP_IID_DIALOG_PROVIDER},
        {&mp_iid_graphics_win_gdi, &gmpi::MP_IID_GRAPHICS_WIN_GDI},
        {&mp_iid_graphics_composited, &gmpi::SE_IID_GRAPHICS_COMPOSITED},
        {&mp_iid_composited_gfx_host, &gmpi::MP_IID_COMPOSITED_GFX_HOST},
        {&mp_iid_window_gfx_host, &gmpi::MP_IID_WINDOW_GFX_HOST},
        {&mp_iid_window_gfx_host2, &gmpi::MP_IID_WINDOW_GFX_HOST2},
        {&mp_iid_composited_drawing, &gmpi::MP_IID_COMPOSITED_DRAWING},
        {&mp_iid_drawing_context, &gmpi::MP_IID_DRAWING_CONTEXT},
    };
    for (const auto& pair : pairs)
    {
        // Compares all bytes of the structure. The entries have no names, so a failure prints the
        // position in the list.
        EXPECT_EQ(std::memcmp(pair.c, pair.cpp, sizeof(mp_guid)), 0) << &pair - pairs;
        EXPECT_TRUE(mp_same_guid(pair.c, pair.c));
        // mp_same_guid looks at every byte, the last included.
        mp_guid other = *pair.c;
        // Flips one bit in the last byte of a copy; a comparison that stopped a byte early would
        // still call the two equal.
        other.data4[7] ^= 1;
        EXPECT_FALSE(mp_same_guid(pair.c, &other));
    }
}

TEST(CInterfaces, TheModulesObjectsAnswerThroughTheCTables)
{
    // The diagnostics are shared by the whole module, so registrations made by other tests in this
    // process would otherwise add to the count of one expected below.
    gmpi_sdk::moduleDiagnostics = gmpi_sdk::ModuleDiagnostics{};
    MpFactory factory;
    factory.registerClass(2, u"Modern", &createModernGui);
    factory.registerClass(2, u"Modern", &createModernGui); // one registration problem

    // The factory: IMpFactory2's table and the diagnostics' table.
    auto* cFactory = asC<mp_factory2>(static_cast<gmpi::IMpFactory2*>(&factory));
    void* out = nullptr;
    ASSERT_EQ(cFactory->table->queryInterface(cFactory, &mp_iid_factory2, &out), MP_RESULT_OK);
    EXPECT_EQ(out, cFactory);
    // The answer is 1 although queryInterface has just handed out a pointer: the factory's count
    // does not grow. It is a local object here, and the test releases none of the pointers it gets
    // from it.
    EXPECT_EQ(cFactory->table->addRef(cFactory), 1);
    int32_t version = 0;
    mp_char16 text[32] = {};
    // The capacity of 32 is the number of characters in text, not its size in bytes.
    EXPECT_EQ(cFactory->table->getSdkInfo(cFactory, &version, 32, text), MP_RESULT_OK);
    EXPECT_EQ(version, 30800);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), MpFactory::buildText());
    // Sub-type 2 is the one registered for "Modern", so the unknown name is what has to cause the
    // refusal.
    EXPECT_EQ(cFactory->table->createInstance2(cFactory, reinterpret_cast<const mp_char16*>(u"Nothing"), 2, &out),
              MP_RESULT_UNSUPPORTED);

    ASSERT_EQ(cFactory->table->queryInterface(cFactory, &mp_iid_module_diagnostics, &out), MP_RESULT_OK);
    // No asC is needed, since queryInterface returns the address of the part that carries the
    // requested table.
    auto* cDiagnostics = static_cast<mp_module_diagnostics*>(out);
    int32_t count = -1;
    EXPECT_EQ(cDiagnostics->table->getRegistrationProblemCount(cDiagnostics, &count), MP_RESULT_OK);
    // Two registrations were made, and the second one alone counts as a problem.
    EXPECT_EQ(count, 1);
    char problem[MP_DIAGNOSTIC_TEXT_BYTES];
    // Problems are numbered from zero, so 0 is the first and, here, the last one.
    EXPECT_EQ(cDiagnostics->table->getRegistrationProblem(cDiagnostics, 0, sizeof problem, problem), MP_RESULT_OK);
    EXPECT_STREQ(problem, "class \"Modern\" (sub-type 2) registered twice: the first registration stays in force");
    EXPECT_EQ(cDiagnostics->table->getFailureCount(cDiagnostics, &count), MP_RESULT_OK);
    EXPECT_EQ(cDiagnostics->table->getLastFailure(cDiagnostics, sizeof problem, problem), MP_RESULT_OK);

    // A second-generation object: created, handed a host, given a value.
    gui_test::RecordingHost host;
    ASSERT_EQ(cFactory->table->createInstance2(cFactory, reinterpret_cast<const mp_char16*>(u"Modern"), 2, &out),
              MP_RESULT_OK);
    auto* cGui = static_cast<mp_user_interface2*>(out);
    // Looks at the same object from the C++ side to read its members. This takes no reference, so
    // gui must not be used after the last release below.
    auto* gui = dynamic_cast<gui_test::ModernGui*>(static_cast<gmpi::IMpUnknown*>(out));
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(cGui->table->attachHost(cGui, asC<mp_unknown>(host.object())), MP_RESULT_OK);
    EXPECT_EQ(cGui->table->reservedE(cGui), MP_RESULT_OK);
    EXPECT_EQ(cGui->table->reservedF(cGui), MP_RESULT_FAIL);
    EXPECT_EQ(cGui->table->reservedI(cGui), MP_RESULT_FAIL);
    // Four different bytes, so a value copied in part or in the wrong order cannot pass for the
    // right one.
    const int32_t number = 0x01020304;
    // The 4 is the size of number in bytes; the first-generation object below gets a one-byte flag
    // with size 1.
    EXPECT_EQ(cGui->table->receivePinValue(cGui, 1, 0, 4, &number), MP_RESULT_OK);
    // Pin 1 exists and the tag 77 is recorded with the update, while pin 9 below is refused.
    EXPECT_EQ(cGui->table->onPinUpdate(cGui, 1, 77), MP_RESULT_OK);
    EXPECT_EQ(gui->pinNumber.value, number);
    EXPECT_EQ(gui->numberTags, std::vector<int32_t>{77});
    EXPECT_EQ(cGui->table->onPinUpdate(cGui, 9, 0), MP_RESULT_FAIL);
    // Creation left one reference and attaching the host added none to the object, so this makes
    // two. The second release brings the count to 0 and ends the object.
    EXPECT_EQ(cGui->table->addRef(cGui), 2);
    EXPECT_EQ(cGui->table->release(cGui), 1);
    EXPECT_EQ(cGui->table->release(cGui), 0);

    // A first-generation object: its own table and its hand-over table.
    auto* legacy = new gui_test::LegacyGui();
    auto* cLegacy = asC<mp_user_interface>(static_cast<gmpi::IMpUserInterface*>(legacy));
    EXPECT_EQ(cLegacy->table->reservedA(cLegacy), MP_RESULT_OK);
    EXPECT_EQ(cLegacy->table->reservedD(cLegacy), MP_RESULT_OK);
    // The successful query adds a reference, so the object stands at two until both tables have
    // released it below.
    ASSERT_EQ(cLegacy->table->queryInterface(cLegacy, &mp_iid_legacy_initialization, &out), MP_RESULT_OK);
    auto* cHandOver = static_cast<mp_legacy_initialization*>(out);
    EXPECT_EQ(cHandOver->table->attachHost(cHandOver, asC<mp_unknown>(host.object())), MP_RESULT_OK);
    // The host was handed over as a plain mp_unknown, and the object must have found its IMpUiHost
    // part from there. The cast makes the comparison use the address of that part.
    EXPECT_EQ(legacy->currentHost(), static_cast<IMpUiHost*>(&host));
    const uint8_t flag = 1;
    EXPECT_EQ(cLegacy->table->receivePinValue(cLegacy, 0, 0, 1, &flag), MP_RESULT_OK);
    EXPECT_EQ(cLegacy->table->onPinUpdate(cLegacy, 0, 0), MP_RESULT_OK);
    EXPECT_EQ(legacy->flagUpdates, 1);
    // Leaves 1 and the next release leaves 0, although they go through different tables: both lead
    // to the same count.
    EXPECT_EQ(cHandOver->table->release(cHandOver), 1);
    EXPECT_EQ(cLegacy->table->release(cLegacy), 0);

    // The string lent to the host, and the completion handler.
    gmpi_sdk::MpString string;
    auto* cString = asC<mp_string>(static_cast<gmpi::IString*>(&string));
    EXPECT_EQ(cString->table->setBytes(cString, "abc", 3), MP_RESULT_OK);
    // The count leaves out the terminating zero, but bytes must still supply one for the
    // comparison as a C string.
    EXPECT_EQ(cString->table->byteCount(cString), 3);
    EXPECT_STREQ(cString->table->bytes(cString), "abc");
    // Starts at 1 so that the 0 passed below proves the handler ran.
    int32_t completed = 1;
    gmpi_gui::MpCompletionHandler handler([&](int32_t result) { completed = result; });
    auto* cCompletion = asC<mp_completion_callback>(static_cast<gmpi_gui::ICompletionCallback*>(&handler));
    cCompletion->table->notifyCompletion(cCompletion, 0);
    EXPECT_EQ(completed, 0);

    // A composited drawing object: sizes and rectangles passed by value.
    auto* drawing = new gfx_test::CompositedGui();
    // Adds a second reference to the one from creation. One is given back through the C table and
    // the other through C++, which destroys the object.
    ASSERT_EQ(drawing->queryInterface(gmpi::SE_IID_GRAPHICS_COMPOSITED, &out), gmpi::MpResultOk);
    auto* cDrawing = static_cast<mp_graphics_composited*>(out);
    mp_size size = {};
    // The two sides are limited separately: 5 is raised to 15 and 500 is lowered to 100.
    EXPECT_EQ(cDrawing->table->desiredSize(cDrawing, mp_size{5, 500}, &size), MP_RESULT_OK);
    EXPECT_EQ(size.width, 15);
    EXPECT_EQ(size.height, 100);
    EXPECT_EQ(cDrawing->table->setBounds(cDrawing, mp_rect{1, 2, 3, 4}), MP_RESULT_OK);
    EXPECT_EQ(drawing->bounds.top, 1);
    EXPECT_EQ(drawing->bounds.bottom, 2);
    EXPECT_EQ(drawing->bounds.left, 3);
    EXPECT_EQ(drawing->bounds.right, 4);
    // Calls the last slot of the table, which is reached correctly when nothing before it has
    // shifted.
    EXPECT_EQ(cDrawing->table->entryPoint10(cDrawing), 0);
    EXPECT_EQ(cDrawing->table->release(cDrawing), 1);
    EXPECT_EQ(drawing->release(), 0);
}

TEST(CInterfaces, CallsThroughTheHostsCTablesReachItsOperations)
{
    ResolvingHost host;
    auto* cHost = asC<mp_ui_host2>(static_cast<IMpUiHost2*>(&host));
    EXPECT_EQ(cHost->table->writePinValue(cHost, 4, 2, "ok", 0), 37);
    EXPECT_EQ(host.written, "4:ok:0");
    gmpi_sdk::MpString path;
    // The MpString crosses as a C string object and is filled by the host through IString, so this
    // call exercises tables in both directions.
    EXPECT_EQ(cHost->table->resolveResourcePath(cHost, "a.txt", "Text",
                                                asC<mp_string>(static_cast<gmpi::IString*>(&path))),
              38);
    EXPECT_EQ(host.resolved, "a.txt,Text");
    EXPECT_EQ(path.str(), "a.txt");

    RecordingProvider provider;
    auto* cProvider = asC<mp_dialog_provider>(static_cast<IMpDialogProvider*>(&provider));
    // The C++ side writes an IMpFilePicker pointer into this variable. It can be used as a C
    // object because both types stand for the same address.
    mp_file_picker* cPicker = nullptr;
    EXPECT_EQ(cProvider->table->newFileDialog(cProvider, MP_FILE_DIALOG_KIND_SAVE, &cPicker), 36);
    EXPECT_EQ(provider.kind, MP_FILE_DIALOG_SAVE);
    // Stops the test on a mismatch, since the calls below go through this pointer.
    ASSERT_EQ(static_cast<void*>(cPicker), static_cast<IMpFilePicker*>(&provider.picker));
    EXPECT_EQ(cPicker->table->addFileType(cPicker, "txt", ""), 31);
    EXPECT_EQ(cPicker->table->presetFileName(cPicker, "name"), 32);
    EXPECT_EQ(cPicker->table->presetFolder(cPicker, "folder"), 33);
    // An empty handler will do: the recording picker never calls it.
    gmpi_gui::MpCompletionHandler handler([](int32_t) {});
    EXPECT_EQ(cPicker->table->showDialog(
                  cPicker, asC<mp_completion_callback>(static_cast<gmpi_gui::ICompletionCallback*>(&handler))),
              34);
    gmpi_sdk::MpString chosen;
    EXPECT_EQ(cPicker->table->getChosenPath(cPicker, asC<mp_string>(static_cast<gmpi::IString*>(&chosen))), 35);
    EXPECT_EQ(chosen.str(), "chosen");
    // The list is in call order. The empty description leaves the trailing comma in the first
    // entry, and getChosenPath adds none.
    EXPECT_EQ(provider.picker.calls, (std::vector<std::string>{"addFileType txt,", "presetFileName name",
                                                               "presetFolder folder", "showDialog callback"}));

    gfx_test::GraphicsHost graphicsHost;
    auto* cGraphicsHost = asC<mp_composited_gfx_host>(static_cast<IMpCompositedGfxHost*>(&graphicsHost));
    const mp_rect rect = {1, 2, 3, 4};
    EXPECT_EQ(cGraphicsHost->table->invalidateRect(cGraphicsHost, &rect), 7);
    ASSERT_EQ(graphicsHost.invalidations.size(), 1u);
    // Compares addresses and not contents: the host must receive the caller's own rectangle and
    // not a copy.
    EXPECT_EQ(static_cast<const void*>(graphicsHost.invalidations[0]), static_cast<const void*>(&rect));
    // Differs from the local variable's 0, so the 1 read back must have come from the host.
    graphicsHost.captured = 1;
    int32_t captured = 0;
    EXPECT_EQ(cGraphicsHost->table->getCapture(cGraphicsHost, &captured), 7);
    EXPECT_EQ(captured, 1);
    EXPECT_EQ(cGraphicsHost->table->setCapture(cGraphicsHost), 7);
    EXPECT_EQ(cGraphicsHost->table->releaseCapture(cGraphicsHost), 7);
    // The getCapture call above adds to neither counter.
    EXPECT_EQ(graphicsHost.captureCalls, 1);
    EXPECT_EQ(graphicsHost.releaseCalls, 1);
}
