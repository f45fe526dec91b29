// A host written in C, as an old 32-bit host is, that drives the built module
// only through MP_GetFactory and the tables of operations, and proves the
// calling convention at run time in both directions (see CheckedCall.h):
//
//   - every operation of every table a host calls (the export, the factory,
//     the GUI object, the completion callback, the string object) is called
//     through checkedCall, with the stack alignment varied from call to call;
//   - every operation the module calls on the host's objects (the host, its
//     dialog provider, its file pickers) is entered through a measuring gate.
//
// Along the way it loads a file with non-ASCII text and a non-ASCII name
// through the trigger pin, saves other non-ASCII text through the save dialog
// and reads it back through the open dialog.
//
// Usage: stdcall_host [path of textfile.dll]   (default: beside the program)
// Exit status 0 when every call balanced and every check held.

#include <windows.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <mpsdk/interfaces/CInterfaces.h>

#include "CheckedCall.h"

// The cast goes through uintptr_t so that pointers and integers alike become one 32-bit argument
// slot. No address bits are lost, since pointers are 32 bits wide in this process.
#define U32(value) ((uint32_t)(uintptr_t)(value))

// --- Identifiers, result codes, positions: the C header for hosts -----------

// The position of an operation in a table of the C header.
#define AT(Table, operation) ((int)(offsetof(Table, operation) / sizeof(void*)))

// An identifier nobody answers.
static const mp_guid iidNone = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// Every interface: 0 queryInterface, 1 addRef, 2 release.
enum
{
    // These three positions are used on every object, whatever its kind, because each interface's
    // table starts with the same three operations. Dividing the byte offset by the pointer size
    // gives the index: offset 8 is position 2.
    queryInterfaceAt = AT(mp_unknown_table, queryInterface),
    addRefAt = AT(mp_unknown_table, addRef),
    releaseAt = AT(mp_unknown_table, release)
};
// The factory.
enum
{
    createInstanceAt = AT(mp_factory2_table, createInstance),
    getSdkInfoAt = AT(mp_factory2_table, getSdkInfo),
    createInstance2At = AT(mp_factory2_table, createInstance2)
};
// The second-generation GUI object; 4 and 6 to 9 are reserved.
enum
{
    attachHostAt = AT(mp_user_interface2_table, attachHost),
    reservedEAt = AT(mp_user_interface2_table, reservedE),
    receivePinValueAt = AT(mp_user_interface2_table, receivePinValue),
    // main walks from reservedF to reservedI with a loop, so these positions have to stay
    // contiguous.
    reservedFAt = AT(mp_user_interface2_table, reservedF),
    reservedIAt = AT(mp_user_interface2_table, reservedI),
    onPinUpdateAt = AT(mp_user_interface2_table, onPinUpdate)
};
// The completion callback and the string object.
enum
{
    notifyCompletionAt = AT(mp_completion_callback_table, notifyCompletion),
    setBytesAt = AT(mp_string_table, setBytes),
    byteCountAt = AT(mp_string_table, byteCount),
    bytesAt = AT(mp_string_table, bytes)
};
// TextFileGui's pins.
enum
{
    textPin = 0,
    fileNamePin = 1,
    openButtonPin = 2,
    saveButtonPin = 3,
    saveDonePin = 4,
    // uiHostWritePinValue takes this as the highest valid pin, so a pin added after it must move
    // that bound too.
    loadTriggerPin = 5
};

// --- Checks ----------------------------------------------------------------

static unsigned failedChecks;

// Counts and prints a failure, then lets the run go on, so one run can report several failures.
// Many callers place the module call itself inside the first argument. It must therefore remain a
// real function: a macro that dropped its argument would drop those calls as well.
static void check(int holds, const char* format, ...)
{
    if (holds)
        return;
    ++failedChecks;
    va_list list;
    va_start(list, format);
    printf("FAILED: ");
    vprintf(format, list);
    printf("\n");
    va_end(list);
}

// --- Calls into the module ---------------------------------------------------

typedef struct ModuleOperation
{
    // The pointer is kept, not the characters, so the name must outlive the run; callers pass
    // string literals. Names are compared by content, so call sites using the same text share one
    // entry.
    const char* name;
    unsigned calls;
    unsigned unbalancedCalls;
    unsigned registerChangingCalls;
    // Holds the first nonzero imbalance in bytes; later ones raise the count but do not replace
    // it. Negative means ESP ended lower than it began, that is, arguments were left on the stack.
    int32_t worstImbalance;
} ModuleOperation;

static ModuleOperation moduleOperations[64];
static unsigned moduleOperationCount;
// A skew of 8 sets bit 2, for instance. All four skews together give 15, the value main asks for
// at the end.
static unsigned alignmentsSeen; // bit per stack skew used: 0, 4, 8, 12

// Finds the entry by name or appends a new one. The array never moves, so the returned pointer
// stays valid. A full table ends the program with status 2 instead of losing counts.
static ModuleOperation* moduleOperation(const char* name)
{
    for (unsigned i = 0; i < moduleOperationCount; ++i)
        if (strcmp(moduleOperations[i].name, name) == 0)
            return &moduleOperations[i];
    if (moduleOperationCount == sizeof moduleOperations / sizeof moduleOperations[0])
    {
        printf("too many operations\n");
        exit(2);
    }
    moduleOperations[moduleOperationCount].name = name;
    return &moduleOperations[moduleOperationCount++];
}

// Every counted call into the module passes through here. The measurement is a local variable,
// because the module may call a host object that calls the module again, and each nested call
// needs its own record.
static uint32_t callModule(const char* name, const void* function, const uint32_t* args, uint32_t count)
{
    static uint32_t skew;
    CallMeasure measure;
    const uint32_t answer = checkedCall(function, args, count, skew, &measure);
    alignmentsSeen |= 1u << (skew / 4);
    skew = (skew + 4) % 16;

    // The entry is looked up after the call has returned, so the report lists operations in the
    // order in which they first returned, not the order in which they were entered.
    ModuleOperation* operation = moduleOperation(name);
    ++operation->calls;
    // The subtraction is unsigned and then read as signed. A callee that leaves two arguments
    // behind gives 0xFFFFFFF8, which becomes -8.
    const int32_t imbalance = (int32_t)(measure.stackAfter - measure.stackBefore);
    if (imbalance != 0)
    {
        ++operation->unbalancedCalls;
        if (operation->worstImbalance == 0)
            operation->worstImbalance = imbalance;
    }
    if (memcmp(measure.kept, measure.found, sizeof measure.kept) != 0)
        ++operation->registerChangingCalls;
    return answer;
}

// Calls the operation at `position` of the table of `object`, with `count`
// further 32-bit arguments after the object.
static int32_t callAt(const char* name, void* object, int position, int count, ...)
{
    // There is room for the object and seven further arguments, so count must not exceed 7. The
    // longest calls here, createInstance and receivePinValue, pass four.
    uint32_t args[8];
    args[0] = U32(object);
    va_list list;
    va_start(list, count);
    // Each variable argument is read as a uint32_t, so callers wrap everything in U32. An argument
    // of another width would shift the ones after it.
    for (int i = 0; i < count; ++i)
        args[1 + i] = va_arg(list, uint32_t);
    va_end(list);
    // The first word of an object is the address of its table, so the object must not be null. The
    // operation is fetched from the table on each call, as a C host does it.
    void* const* table = *(void* const* const*)object;
    return (int32_t)callModule(name, table[position], args, (uint32_t)count + 1);
}

// --- Text helpers ------------------------------------------------------------

static char* utf8Of(const wchar_t* text, int* length)
{
    // A length of -1 makes the conversion include the terminator, so the first call gives the full
    // buffer size. The reported length leaves the terminator out: a euro sign, a space and a 5
    // need 6 bytes and report 5. The caller frees the result.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* result = malloc((size_t)bytes);
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result, bytes, NULL, NULL);
    if (length)
        *length = bytes - 1;
    return result;
}

// --- The host's objects --------------------------------------------------------

typedef struct UiHost UiHost;
typedef struct DialogProvider DialogProvider;
typedef struct FilePicker FilePicker;

enum
{
    uiHostMagic = 0x48535431,   // a different value in each kind of object,
    providerMagic = 0x50525631, // so an object that arrives anywhere but as
    pickerMagic = 0x46505331    // the first stack argument is noticed
};

enum DialogBehaviour
{
    confirmInside, // completes with 0 inside showDialog
    holdForLater   // keeps the callback; the host completes it afterwards
};

// Pickers live inside the DialogProvider, so a count that reaches zero frees nothing. That lets
// main read the counts after the module has released its references.
struct FilePicker
{
    // The table pointer has to be the first member of each of these objects, because the module
    // finds the operations through the object's first word.
    const void* const* table;
    uint32_t magic;
    int32_t dialogType;
    int32_t references;
    enum DialogBehaviour behaviour;
    char* chosenPath; // UTF-8
    // Set only under holdForLater, and then with a reference of its own. Whoever takes it out must
    // complete it and release it.
    void* heldCompletion;
    unsigned shown;
};

struct DialogProvider
{
    const void* const* table;
    uint32_t magic;
    // Slots are handed out in order of creation and not reused, so in this run slot 0 is the save
    // dialog and slot 1 the open dialog.
    FilePicker pickers[4];
    unsigned pickerCount;
    // This and nextPath are copied into a picker when it is created. They must therefore be set
    // before the button press that makes the module ask for a dialog.
    enum DialogBehaviour nextBehaviour;
    char* nextPath;
};

struct UiHost
{
    const void* const* table;
    uint32_t magic;
    DialogProvider* dialogs;
    wchar_t text[256];       // the last text the module sent on the text pin
    unsigned textWrites;
    wchar_t fileName[MAX_PATH];
    // Kept as a terminated string of at most 15 marks. Appending finds the end with strlen, so the
    // array must start out zeroed.
    char saveDone[16];       // '1' and '0' for each save-done write
    unsigned badWrites;
    unsigned unexpectedCalls;
};

static void copyPinText(wchar_t* target, size_t capacity, int32_t size, const void* data)
{
    // The size is in bytes and the text carries no terminator, so it is halved into UTF-16 units
    // and one place is reserved for the zero. With a capacity of 256, a size of 600 means 300
    // units, of which 255 are kept. A negative size would turn into a huge count here;
    // uiHostWritePinValue refuses it first.
    size_t units = (size_t)size / 2;
    if (units >= capacity)
        units = capacity - 1;
    memcpy(target, data, units * 2);
    target[units] = 0;
}

// UiHost: IMpUiHost2.
static int32_t __stdcall uiHostQuery(UiHost* self, const mp_guid* iid, void** out)
{
    check(self->magic == uiHostMagic, "host.queryInterface: the object is not the first stack argument");
    if (mp_same_guid(iid, &mp_iid_ui_host2) || mp_same_guid(iid, &mp_iid_unknown))
    {
        *out = self;
        return MP_RESULT_OK;
    }
    // The dialog provider is a separate object with its own table, reached through the host's
    // queryInterface. The module gets it without any count changing, since host and provider are
    // not reference counted.
    if (mp_same_guid(iid, &mp_iid_dialog_provider))
    {
        *out = self->dialogs;
        return MP_RESULT_OK;
    }
    *out = NULL;
    return MP_RESULT_UNSUPPORTED;
}

// Serves both addRef and release. The answer is constant because the host lives in main's stack
// frame and its lifetime does not depend on the module's references.
static int32_t __stdcall uiHostCount(UiHost* self)
{
    check(self->magic == uiHostMagic, "host.addRef/release: the object is not the first stack argument");
    return 1;
}

static int32_t __stdcall uiHostWritePinValue(UiHost* self, int32_t pin, int32_t size, const void* data, int32_t voice)
{
    check(self->magic == uiHostMagic, "host.writePinValue: the object is not the first stack argument");
    // A malformed write is counted and refused before its data is touched. main requires the count
    // to be zero at the end. A null pointer is accepted only together with a size of 0.
    if (pin < 0 || pin > loadTriggerPin || size < 0 || (size > 0 && !data) || voice != 0)
    {
        ++self->badWrites;
        return MP_RESULT_FAIL;
    }
    // Only the text, file-name and save-done pins are recorded. A well-formed write to another pin
    // is accepted and leaves no trace.
    if (pin == textPin)
    {
        copyPinText(self->text, sizeof self->text / sizeof self->text[0], size, data);
        ++self->textWrites;
    }
    else if (pin == fileNamePin)
        copyPinText(self->fileName, MAX_PATH, size, data);
    else if (pin == saveDonePin && size >= 1)
    {
        const size_t used = strlen(self->saveDone);
        // Leaves the last element as the terminator; marks beyond the fifteenth are dropped. Only
        // the first byte of the value decides between '1' and '0'.
        if (used + 1 < sizeof self->saveDone)
            self->saveDone[used] = *(const char*)data ? '1' : '0';
    }
    return MP_RESULT_OK;
}

// One implementation stands behind all six hostOperation positions. It only counts the call, and
// main fails the run if the count is not zero.
static int32_t __stdcall uiHostNeverCalled(UiHost* self)
{
    ++self->unexpectedCalls;
    return MP_RESULT_UNSUPPORTED;
}

static int32_t __stdcall uiHostResolveResourcePath(UiHost* self, const char* fileName, const char* resourceType,
                                                   void* returnFullPath)
{
    check(self->magic == uiHostMagic, "host.resolveResourcePath: the object is not the first stack argument");
    check(fileName && resourceType && returnFullPath, "host.resolveResourcePath: null argument");
    return MP_RESULT_FAIL; // nothing resolved: the module keeps the full path
}

// The last number counts the object too and must match the implementation's parameters. Three
// arguments are 12 bytes, so the gate expects ESP to move by 16 with the return address.
HOST_OPERATION(host_queryInterface, uiHostQuery, 3);
HOST_OPERATION(host_addRef, uiHostCount, 1);
// addRef and release share an implementation but have a gate each, so the report counts them
// separately.
HOST_OPERATION(host_release, uiHostCount, 1);
HOST_OPERATION(host_writePinValue, uiHostWritePinValue, 5);
HOST_OPERATION(host_hostOperation, uiHostNeverCalled, 1);
HOST_OPERATION(host_resolveResourcePath, uiHostResolveResourcePath, 4);

// The tables hold the gates, each at its operation's position in the header's
// table (a gate is code, not a C function, so the arrays are of addresses).
static const void* const uiHostTable[] = {
    [AT(mp_ui_host2_table, queryInterface)] = host_queryInterface,
    [AT(mp_ui_host2_table, addRef)] = host_addRef,
    [AT(mp_ui_host2_table, release)] = host_release,
    [AT(mp_ui_host2_table, writePinValue)] = host_writePinValue,
    [AT(mp_ui_host2_table, hostOperation4)] = host_hostOperation,
    [AT(mp_ui_host2_table, hostOperation5)] = host_hostOperation,
    [AT(mp_ui_host2_table, hostOperation6)] = host_hostOperation,
    [AT(mp_ui_host2_table, hostOperation7)] = host_hostOperation,
    [AT(mp_ui_host2_table, hostOperation8)] = host_hostOperation,
    [AT(mp_ui_host2_table, hostOperation9)] = host_hostOperation,
    [AT(mp_ui_host2_table, resolveResourcePath)] = host_resolveResourcePath,
};
// Equal sizes show that the highest position is filled. Every position below it needs its own
// entry as well, because a designated initializer leaves an omitted element null.
_Static_assert(sizeof uiHostTable == sizeof(mp_ui_host2_table), "IMpUiHost2's table has eleven operations");

// FilePicker: IMpFilePicker.
static int32_t __stdcall pickerQuery(FilePicker* self, const mp_guid* iid, void** out)
{
    check(self->magic == pickerMagic, "picker.queryInterface: the object is not the first stack argument");
    if (mp_same_guid(iid, &mp_iid_unknown))
    {
        *out = self;
        // A successful query hands out a reference, which the module must give back through
        // release before main checks the counts.
        ++self->references;
        return MP_RESULT_OK;
    }
    *out = NULL;
    return MP_RESULT_UNSUPPORTED;
}

static int32_t __stdcall pickerAddRef(FilePicker* self)
{
    check(self->magic == pickerMagic, "picker.addRef: the object is not the first stack argument");
    return ++self->references;
}

static int32_t __stdcall pickerRelease(FilePicker* self)
{
    check(self->magic == pickerMagic, "picker.release: the object is not the first stack argument");
    // Checked before the decrement, so a surplus release is reported at the moment it happens. The
    // count then turns negative, which the teardown check also reports.
    check(self->references > 0, "picker.release: released more often than referenced");
    return --self->references;
}

static int32_t __stdcall pickerAddFileType(FilePicker* self, const char* extension, const char* description)
{
    check(self->magic == pickerMagic, "picker.addFileType: the object is not the first stack argument");
    check(extension && description, "picker.addFileType: null argument");
    return MP_RESULT_OK;
}

static int32_t __stdcall pickerPreset(FilePicker* self, const char* text)
{
    check(self->magic == pickerMagic, "picker.presetFileName/presetFolder: the object is not the first stack argument");
    check(text != NULL, "picker.presetFileName/presetFolder: null argument");
    return MP_RESULT_OK;
}

// Runs inside a call the module has not returned from: main called the module, the module came
// through the gate, and the calls below enter the module once more. Each level is measured on its
// own.
static int32_t __stdcall pickerShowDialog(FilePicker* self, void* completion)
{
    check(self->magic == pickerMagic, "picker.showDialog: the object is not the first stack argument");
    ++self->shown;
    // The completion callback's own table, as a host uses it.
    void* asked = NULL;
    check(callAt("completion.queryInterface", completion, queryInterfaceAt, 2, U32(&mp_iid_completion_callback), U32(&asked)) ==
              MP_RESULT_OK,
          "completion: does not answer its identifier");
    check(asked == completion, "completion: answers another pointer");
    // Gives back the reference that the successful query above handed out. The completion pointer
    // itself stays usable as this operation's argument.
    if (asked)
        callAt("completion.release", asked, releaseAt, 0);
    // With confirmInside the module hears of the result before showDialog has returned to it. The
    // other branch tests the opposite order, where the result arrives after the button press is
    // over.
    if (self->behaviour == confirmInside)
        callAt("completion.notifyCompletion", completion, notifyCompletionAt, 1, U32(0));
    else
    {
        // The extra reference keeps the callback alive after showDialog returns. main balances it
        // with a release once it has sent the completion.
        callAt("completion.addRef", completion, addRefAt, 0);
        self->heldCompletion = completion;
    }
    return MP_RESULT_OK;
}

// The string object belongs to the module and is filled in here. Its operations are tried out
// first, then the path is stored and read back, so that each one is measured at least once.
static int32_t __stdcall pickerGetChosenPath(FilePicker* self, void* returnPath)
{
    check(self->magic == pickerMagic, "picker.getChosenPath: the object is not the first stack argument");
    // The string object's whole table.
    void* asked = NULL;
    check(callAt("string.queryInterface", returnPath, queryInterfaceAt, 2, U32(&mp_iid_string), U32(&asked)) == MP_RESULT_OK &&
              asked == returnPath,
          "string: does not answer its identifier with itself");
    // asked still holds the object from the query before, so finding null proves that the refusal
    // cleared the output and did not just leave it alone.
    check(callAt("string.queryInterface", returnPath, queryInterfaceAt, 2, U32(&iidNone), U32(&asked)) ==
                  MP_RESULT_UNSUPPORTED &&
              asked == NULL,
          "string: answers an identifier it does not have");
    check(callAt("string.addRef", returnPath, addRefAt, 0) == 1, "string.addRef does not answer 1");
    check(callAt("string.release", returnPath, releaseAt, 0) == 1, "string.release does not answer 1");
    const int32_t length = (int32_t)strlen(self->chosenPath);
    // The length is in bytes and excludes the terminator. byteCount must answer the same number.
    check(callAt("string.setBytes", returnPath, setBytesAt, 2, U32(self->chosenPath), U32(length)) == MP_RESULT_OK,
          "string.setBytes failed");
    check(callAt("string.byteCount", returnPath, byteCountAt, 0) == length, "string.byteCount: wrong length");
    // callAt answers a signed value, so it goes back through uint32_t before it becomes an
    // address.
    const char* held = (const char*)(uintptr_t)(uint32_t)callAt("string.bytes", returnPath, bytesAt, 0);
    // Only the given length is compared; nothing here requires a terminator after the bytes.
    check(held && memcmp(held, self->chosenPath, (size_t)length) == 0, "string.bytes: not the bytes set");
    return MP_RESULT_OK;
}

HOST_OPERATION(picker_queryInterface, pickerQuery, 3);
HOST_OPERATION(picker_addRef, pickerAddRef, 1);
HOST_OPERATION(picker_release, pickerRelease, 1);
HOST_OPERATION(picker_addFileType, pickerAddFileType, 3);
HOST_OPERATION(picker_presetFileName, pickerPreset, 2);
HOST_OPERATION(picker_presetFolder, pickerPreset, 2);
HOST_OPERATION(picker_showDialog, pickerShowDialog, 2);
HOST_OPERATION(picker_getChosenPath, pickerGetChosenPath, 2);

static const void* const pickerTable[] = {
    [AT(mp_file_picker_table, queryInterface)] = picker_queryInterface,
    [AT(mp_file_picker_table, addRef)] = picker_addRef,
    [AT(mp_file_picker_table, release)] = picker_release,
    [AT(mp_file_picker_table, addFileType)] = picker_addFileType,
    [AT(mp_file_picker_table, presetFileName)] = picker_presetFileName,
    [AT(mp_file_picker_table, presetFolder)] = picker_presetFolder,
    [AT(mp_file_picker_table, showDialog)] = picker_showDialog,
    [AT(mp_file_picker_table, getChosenPath)] = picker_getChosenPath,
};
_Static_assert(sizeof pickerTable == sizeof(mp_file_picker_table), "IMpFilePicker's table has eight operations");

// DialogProvider: IMpDialogProvider.
static int32_t __stdcall providerQuery(DialogProvider* self, const mp_guid* iid, void** out)
{
    check(self->magic == providerMagic, "provider.queryInterface: the object is not the first stack argument");
    if (mp_same_guid(iid, &mp_iid_dialog_provider) || mp_same_guid(iid, &mp_iid_unknown))
    {
        *out = self;
        return MP_RESULT_OK;
    }
    *out = NULL;
    return MP_RESULT_UNSUPPORTED;
}

static int32_t __stdcall providerCount(DialogProvider* self)
{
    check(self->magic == providerMagic, "provider.addRef/release: the object is not the first stack argument");
    return 1;
}

static int32_t __stdcall providerNewFileDialog(DialogProvider* self, int32_t dialogType, FilePicker** out)
{
    check(self->magic == providerMagic, "provider.newFileDialog: the object is not the first stack argument");
    *out = NULL;
    // At most four dialogs are served per run. The output has already been cleared, so a refusal
    // leaves the module with null and not with a stale pointer.
    if (self->pickerCount == sizeof self->pickers / sizeof self->pickers[0])
        return MP_RESULT_FAIL;
    FilePicker* picker = &self->pickers[self->pickerCount++];
    // The fields not set here, such as shown and heldCompletion, rely on main having zeroed the
    // whole provider.
    picker->table = pickerTable;
    picker->magic = pickerMagic;
    picker->dialogType = dialogType;
    picker->references = 1; // the module's
    picker->behaviour = self->nextBehaviour;
    // The picker takes over the pointer without copying the text. main frees it through the picker
    // at the end, so each dialog needs a path allocated for it alone.
    picker->chosenPath = self->nextPath;
    *out = picker;
    return MP_RESULT_OK;
}

HOST_OPERATION(provider_queryInterface, providerQuery, 3);
HOST_OPERATION(provider_addRef, providerCount, 1);
HOST_OPERATION(provider_release, providerCount, 1);
HOST_OPERATION(provider_newFileDialog, providerNewFileDialog, 3);

static const void* const providerTable[] = {
    [AT(mp_dialog_provider_table, queryInterface)] = provider_queryInterface,
    [AT(mp_dialog_provider_table, addRef)] = provider_addRef,
    [AT(mp_dialog_provider_table, release)] = provider_release,
    [AT(mp_dialog_provider_table, newFileDialog)] = provider_newFileDialog,
};
_Static_assert(sizeof providerTable == sizeof(mp_dialog_provider_table),
               "IMpDialogProvider's table has four operations");

// Only operations listed here are checked and reported, so a new HOST_OPERATION needs an entry.
// The self-check operation is left out on purpose: its mismatch is provoked and would otherwise
// count as a fault.
static HostOperation* const hostOperations[] = {
    &host_queryInterface_op,     &host_addRef_op,           &host_release_op,          &host_writePinValue_op,
    &host_hostOperation_op,      &host_resolveResourcePath_op, &provider_queryInterface_op, &provider_addRef_op,
    &provider_release_op,        &provider_newFileDialog_op, &picker_queryInterface_op, &picker_addRef_op,
    &picker_release_op,          &picker_addFileType_op,    &picker_presetFileName_op, &picker_presetFolder_op,
    &picker_showDialog_op,       &picker_getChosenPath_op,
};

// --- The thunks' own check: they must see each kind of mismatch -------------

static int32_t __stdcall stdcallPair(int32_t first, int32_t second)
{
    // Weighting the first argument makes the order visible: 4 and 2 give 42, while swapped
    // arguments would give 24.
    return first * 10 + second;
}

// Same arithmetic as stdcallPair, so the only difference to be measured is that this callee leaves
// its 8 argument bytes on the stack.
static int32_t __cdecl cdeclPair(int32_t first, int32_t second)
{
    return first * 10 + second;
}

// A __stdcall function of one argument that changes EBX.
extern const char changesEbx[] __asm__("changes_ebx");
// At entry the return address is at the top of the stack and the argument 4 bytes above it. The
// function removes that argument correctly, so the changed register is the only deviation to be
// found.
__asm__(".text\n"
        "changes_ebx:\n"
        "\tmovl 4(%esp), %eax\n"
        "\tmovl %eax, %ebx\n"
        "\tret $4\n");

// A host operation implemented as __cdecl: it leaves its arguments behind.
static int32_t __cdecl cdeclOperation(void* self, int32_t value)
{
    (void)self;
    return value;
}
// Declared with two arguments, so the gate expects ESP to move by 12. The __cdecl function removes
// only its return address, a move of 4, and the gate has to count that as unbalanced.
HOST_OPERATION(selfcheck_cdeclOperation, cdeclOperation, 2);

// Uses checkedCall directly and not callModule, which keeps these provoked faults out of the
// module's statistics. Each of the four calls uses a different skew, and all are made even if an
// earlier one fails. It can succeed only once per process, because it expects the gate's counters
// to stand at exactly 1.
static int thunksSeeMismatches(void)
{
    CallMeasure measure;
    const uint32_t pair[] = {4, 2};
    int seen = 1;

    seen &= checkedCall((const void*)stdcallPair, pair, 2, 4, &measure) == 42 &&
            measure.stackAfter == measure.stackBefore && memcmp(measure.kept, measure.found, sizeof measure.kept) == 0;
    seen &= checkedCall((const void*)cdeclPair, pair, 2, 8, &measure) == 42 &&
            (int32_t)(measure.stackAfter - measure.stackBefore) == -8;
    const uint32_t one[] = {0x12345678};
    checkedCall(changesEbx, one, 1, 12, &measure);
    // Index 0 is EBX, which must hold the argument. The comparison starts at index 1 and covers
    // ESI, EDI and EBP, showing that the change is pinned to the right register.
    seen &= measure.stackAfter == measure.stackBefore && measure.found[0] == 0x12345678 &&
            memcmp(measure.kept + 1, measure.found + 1, 3 * sizeof measure.kept[0]) == 0;
    // The module's side of a call into a mismatched host operation: the gate
    // counts it, and the caller finds its stack 8 bytes short.
    const uint32_t call[] = {0, 7};
    // The object may be null here because cdeclOperation ignores it. The answer 7 also shows that
    // the gate passes EAX through unchanged.
    seen &= checkedCall(selfcheck_cdeclOperation, call, 2, 0, &measure) == 7 &&
            (int32_t)(measure.stackAfter - measure.stackBefore) == -8 &&
            selfcheck_cdeclOperation_op.calls == 1 && selfcheck_cdeclOperation_op.unbalancedCalls == 1;
    return seen;
}

// --- Driving the GUI object --------------------------------------------------

static void* ui;

static void deliver(int32_t pin, const void* bytes, int32_t size)
{
    // The value goes in first and the update notice follows, so the module already holds the new
    // bytes when it is told of the change.
    check(callAt("gui.receivePinValue", ui, receivePinValueAt, 4, U32(pin), U32(0), U32(size), U32(bytes)) == MP_RESULT_OK,
          "gui.receivePinValue(pin %d) failed", pin);
    check(callAt("gui.onPinUpdate", ui, onPinUpdateAt, 2, U32(pin), U32(0)) == MP_RESULT_OK,
          "gui.onPinUpdate(pin %d) failed", pin);
}

static void deliverText(int32_t pin, const wchar_t* text)
{
    // The size is in bytes without the terminator: "replaced" is sent as 16.
    deliver(pin, text, (int32_t)(wcslen(text) * 2));
}

// A button press is two separate deliveries, each a one-byte value with its own update notice. A
// dialog that the module opens in response is handled inside one of them.
static void pressAndRelease(int32_t pin)
{
    const uint8_t down = 1;
    const uint8_t up = 0;
    deliver(pin, &down, 1);
    deliver(pin, &up, 1);
}

static int writeFileBytes(const wchar_t* path, const char* bytes, size_t size)
{
    // Binary mode keeps the C library from changing line ends, so the file holds exactly the bytes
    // given.
    FILE* file = _wfopen(path, L"wb");
    if (!file)
        return 0;
    const int written = fwrite(bytes, 1, size, file) == size;
    // The file is closed whether or not the write succeeded. The result of fclose counts too,
    // because buffered bytes may reach the disk only then.
    return fclose(file) == 0 && written;
}

// Reads at most 4096 bytes and adds no terminator, so the caller must go by the size. On a null
// result the size is left untouched; otherwise the caller frees the buffer.
static char* readFileBytes(const wchar_t* path, size_t* size)
{
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return NULL;
    char* bytes = malloc(4096);
    *size = fread(bytes, 1, 4096, file);
    fclose(file);
    return bytes;
}

// --- The run -------------------------------------------------------------------

int main(int argc, char** argv)
{
    // Without buffering, lines already printed are not lost if a later call crashes the process.
    setvbuf(stdout, NULL, _IONBF, 0);

    // Runs before the module is loaded, because a clean report means something only if the
    // measuring code notices faults.
    if (!thunksSeeMismatches())
    {
        printf("the measuring thunks miss a mismatched convention: nothing they report can be trusted\n");
        return 2;
    }
    printf("Self-check: the thunks see a __cdecl callee (8 bytes left), a changed EBX and a __cdecl host operation.\n");

    // The module: named on the command line, or the one beside this program.
    wchar_t modulePath[MAX_PATH];
    if (argc > 1)
        MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, modulePath, MAX_PATH);
    else
    {
        GetModuleFileNameW(NULL, modulePath, MAX_PATH);
        // Only the part after the last backslash is replaced: C:\t\stdcall_host.exe becomes
        // C:\t\textfile.dll.
        wchar_t* slash = wcsrchr(modulePath, L'\\');
        wcscpy(slash ? slash + 1 : modulePath, L"textfile.dll");
    }
    HMODULE library = LoadLibraryW(modulePath);
    if (!library)
    {
        printf("cannot load %ls: error %lu\n", modulePath, GetLastError());
        return 2;
    }
    const void* getFactory = (const void*)GetProcAddress(library, MP_GET_FACTORY_NAME);
    if (!getFactory)
    {
        printf("the module does not export MP_GetFactory\n");
        return 2;
    }
    // A 32-bit __stdcall function is commonly decorated with an underscore and its argument bytes,
    // here 4 for one pointer. Only the plain name may be exported.
    check(GetProcAddress(library, "MP_GetFactory@4") == NULL && GetProcAddress(library, "_MP_GetFactory@4") == NULL,
          "the module also exports a decorated MP_GetFactory");

    // The export.
    void* factory = NULL;
    void* again = NULL;
    check(callModule("MP_GetFactory", getFactory, (uint32_t[]){U32(&factory)}, 1) == MP_RESULT_OK && factory,
          "MP_GetFactory failed");
    // The second request has to give the same pointer, so there is one factory per module.
    check(callModule("MP_GetFactory", getFactory, (uint32_t[]){U32(&again)}, 1) == MP_RESULT_OK && again == factory,
          "MP_GetFactory answers another factory");
    if (!factory)
        return 1;

    // The factory's table.
    void* asked = NULL;
    const mp_guid* const factoryIds[] = {&mp_iid_unknown, &mp_iid_factory, &mp_iid_factory2};
    // The index appears in the failure message and points into factoryIds.
    for (int i = 0; i < 3; ++i)
    {
        check(callAt("factory.queryInterface", factory, queryInterfaceAt, 2, U32(factoryIds[i]), U32(&asked)) ==
                      MP_RESULT_OK &&
                  asked == factory,
              "factory.queryInterface: identifier %d not answered with the factory", i);
    }
    // The loop left the factory in asked, so null here shows that the refusal overwrote it.
    check(callAt("factory.queryInterface", factory, queryInterfaceAt, 2, U32(&iidNone), U32(&asked)) ==
                  MP_RESULT_UNSUPPORTED &&
              asked == NULL,
          "factory.queryInterface: answers an identifier it does not have");
    check(callAt("factory.addRef", factory, addRefAt, 0) == 1, "factory.addRef does not answer 1");
    check(callAt("factory.release", factory, releaseAt, 0) == 1, "factory.release does not answer 1");

    int32_t version = 0;
    // The expected text has 27 characters and fills the 28 units exactly with its terminator. The
    // size passed below counts units, not bytes.
    wchar_t info[28];
    memset(info, 0, sizeof info);
    check(callAt("factory.getSdkInfo", factory, getSdkInfoAt, 3, U32(&version), U32(28), U32(info)) == MP_RESULT_OK,
          "factory.getSdkInfo failed");
    check(version == 30800 && wcscmp(info, L"MS Compiler V1929 (Release)") == 0,
          "factory.getSdkInfo: version %ld, text \"%ls\"", (long)version, info);

    static const wchar_t textFileId[] = L"Orvik-Text File";
    UiHost host;
    DialogProvider dialogs;
    // Zeroing matters for more than tidiness: saveDone must start as an empty string, and the
    // counters, picker slots and held callbacks must start at zero.
    memset(&host, 0, sizeof host);
    memset(&dialogs, 0, sizeof dialogs);
    host.table = uiHostTable;
    host.magic = uiHostMagic;
    host.dialogs = &dialogs;
    dialogs.table = providerTable;
    dialogs.magic = providerMagic;

    void* created = NULL;
    // The same identifier with sub-type 3 must be refused and leave the output null. The calls
    // that follow succeed with sub-type 2.
    check(callAt("factory.createInstance2", factory, createInstance2At, 3, U32(textFileId), U32(3), U32(&created)) ==
                  MP_RESULT_UNSUPPORTED &&
              created == NULL,
          "factory.createInstance2: creates under the wrong sub-type");
    check(callAt("factory.createInstance", factory, createInstanceAt, 4, U32(textFileId), U32(2), U32(&host),
                 U32(&created)) == MP_RESULT_OK &&
              created,
          "factory.createInstance failed");
    // An answer of 0 shows that createInstance handed out exactly one reference. This object only
    // exercises that path; the one created next is driven through the rest of the run.
    if (created)
        check(callAt("gui.release", created, releaseAt, 0) == 0, "gui.release: the object created first lives on");
    // Cleared so that the next check sees what createInstance2 stored and not the pointer just
    // released.
    created = NULL;
    check(callAt("factory.createInstance2", factory, createInstance2At, 3, U32(textFileId), U32(2), U32(&created)) ==
                  MP_RESULT_OK &&
              created,
          "factory.createInstance2 failed");
    if (!created)
        return 1;

    // The GUI object's table.
    check(callAt("gui.queryInterface", created, queryInterfaceAt, 2, U32(&mp_iid_user_interface2b), U32(&ui)) == MP_RESULT_OK &&
              ui == created,
          "gui.queryInterface: IMpUserInterface2B not answered with the object");
    check(callAt("gui.queryInterface", created, queryInterfaceAt, 2, U32(&mp_iid_user_interface2), U32(&asked)) ==
                  MP_RESULT_OK &&
              asked == created,
          "gui.queryInterface: IMpUserInterface2 not answered with the object");
    // The object starts at 1 and the two queries raise it to 3, so this release answers 2. The
    // next three calls give 3, 2 and 1. The one reference left belongs to ui and is given up at
    // teardown.
    check(callAt("gui.release", created, releaseAt, 0) == 2, "gui.release: wrong count");
    check(callAt("gui.addRef", ui, addRefAt, 0) == 3, "gui.addRef: wrong count");
    check(callAt("gui.release", ui, releaseAt, 0) == 2, "gui.release: wrong count");
    check(callAt("gui.release", ui, releaseAt, 0) == 1, "gui.release: wrong count");
    check(callAt("gui.reservedE", ui, reservedEAt, 0) == MP_RESULT_OK, "gui position 4 does not answer Ok");
    for (int position = reservedFAt; position <= reservedIAt; ++position)
        check(callAt("gui.reservedF-I", ui, position, 0) == MP_RESULT_FAIL, "gui position %d does not answer Fail",
              position);
    // createInstance2 takes no host, unlike createInstance, so the host is attached here. It has
    // to happen before any pin is delivered, since the module's answers are recorded in this host.
    check(callAt("gui.attachHost", ui, attachHostAt, 1, U32(&host)) == MP_RESULT_OK, "gui.attachHost failed");

    // A folder and files with names beyond ASCII.
    wchar_t folder[MAX_PATH];
    wchar_t loaded[MAX_PATH];
    wchar_t saved[MAX_PATH];
    const DWORD tempLength = GetTempPathW(MAX_PATH, folder);
    // The margin of 80 covers what is appended: at most 27 characters for the folder name and 16
    // for the longer file name, with the terminator.
    check(tempLength > 0 && tempLength < MAX_PATH - 80, "no temporary folder");
    // The folder is appended at tempLength, right after the backslash that ends the temporary
    // path. The process id keeps runs going on at the same time apart.
    swprintf(folder + tempLength, MAX_PATH - tempLength, L"stdcall-host-\u00E4\u00F6\u00FC-%lu",
             (unsigned long)GetCurrentProcessId());
    check(CreateDirectoryW(folder, NULL), "cannot create %ls", folder);
    swprintf(loaded, MAX_PATH, L"%ls\\Gr\u00FC\u00DFe \u4E16\u754C.txt", folder);
    swprintf(saved, MAX_PATH, L"%ls\\\u0421\u043E\u0445\u0440\u0430\u043D\u0435\u043D\u043E \u20AC.txt", folder);

    // Load: a file written by the host, read through the file-name and trigger pins.
    static const wchar_t firstText[] = L"\u00C4rger \u00FCber \u00DF, \u4E16\u754C, \u20AC 5, \xD834\xDD1E clef";
    int firstLength = 0;
    char* firstUtf8 = utf8Of(firstText, &firstLength);
    check(writeFileBytes(loaded, firstUtf8, (size_t)firstLength), "cannot write %ls", loaded);
    deliverText(fileNamePin, loaded);
    const int32_t trigger = 1;
    deliver(loadTriggerPin, &trigger, 4);
    // Exactly one text must have arrived: delivering the file name sends none, and the trigger
    // sends one.
    check(host.textWrites == 1 && wcscmp(host.text, firstText) == 0, "load: the text pin got \"%ls\"", host.text);

    // Save: other text, through the save dialog confirmed inside showDialog.
    static const wchar_t secondText[] = L"Sm\u00F6rg\u00E5sbord \u00E9t\u00E9 \u0391\u03B2\u03B3 \u3053\u3093\u306B\u3061\u306F "
                                        L"\xD83D\xDE00\nsecond line";
    // Files are text files: a line end is written as CR LF.
    static const wchar_t secondOnDisk[] = L"Sm\u00F6rg\u00E5sbord \u00E9t\u00E9 \u0391\u03B2\u03B3 \u3053\u3093\u306B\u3061\u306F "
                                          L"\xD83D\xDE00\r\nsecond line";
    deliverText(textPin, secondText);
    dialogs.nextBehaviour = confirmInside;
    // Ownership passes to the picker created by the press below, and the path is freed at the end
    // through its chosenPath.
    dialogs.nextPath = utf8Of(saved, NULL);
    pressAndRelease(saveButtonPin);
    // Type 1 is a save dialog and type 0 an open dialog.
    check(dialogs.pickerCount == 1 && dialogs.pickers[0].dialogType == 1 && dialogs.pickers[0].shown == 1,
          "save: no save dialog shown");
    int secondLength = 0;
    char* secondUtf8 = utf8Of(secondOnDisk, &secondLength);
    size_t onDisk = 0;
    // The file can be read at once, because a dialog confirmed inside showDialog is finished
    // before the press returns.
    char* savedBytes = readFileBytes(saved, &onDisk);
    // The comparison is with secondOnDisk, one byte longer than the text sent because its line end
    // is CR LF.
    check(savedBytes && onDisk == (size_t)secondLength && memcmp(savedBytes, secondUtf8, onDisk) == 0,
          "save: the file does not hold the text's UTF-8 bytes");
    check(wcscmp(host.fileName, saved) == 0, "save: the file-name pin got \"%ls\"", host.fileName);
    // The two marks mean one write of a nonzero value followed by one of zero.
    check(strcmp(host.saveDone, "10") == 0, "save: save-done sent \"%s\", not a pulse", host.saveDone);

    // Reload: the open dialog names the saved file, completed after showDialog
    // returned (so it only stores the name), then the trigger reads it.
    deliverText(textPin, L"replaced");
    // Puts the first file's name back. If the name chosen in the dialog were ignored, the trigger
    // would load firstText and the comparison at the end would fail.
    deliverText(fileNamePin, loaded);
    dialogs.nextBehaviour = holdForLater;
    dialogs.nextPath = utf8Of(saved, NULL);
    pressAndRelease(openButtonPin);
    FilePicker* openDialog = &dialogs.pickers[1];
    check(dialogs.pickerCount == 2 && openDialog->dialogType == 0 && openDialog->heldCompletion,
          "reload: no open dialog held");
    if (openDialog->heldCompletion)
    {
        void* completion = openDialog->heldCompletion;
        // Taken out of the picker before it is used, so no pointer stays behind to a callback that
        // the release below may destroy.
        openDialog->heldCompletion = NULL;
        callAt("completion.notifyCompletion", completion, notifyCompletionAt, 1, U32(0));
        callAt("completion.release", completion, releaseAt, 0);
    }
    check(wcscmp(host.fileName, saved) == 0, "reload: the file-name pin got \"%ls\"", host.fileName);
    const int32_t nextTrigger = 2;
    // The value differs from the 1 sent before, so the pin changes as well as being updated.
    deliver(loadTriggerPin, &nextTrigger, 4);
    // The count of 2 shows that completing the dialog sent no text by itself. The match with
    // secondText shows that CR LF came back as a single line feed.
    check(host.textWrites == 2 && wcscmp(host.text, secondText) == 0, "reload: %u texts sent, the last \"%ls\"",
          host.textWrites, host.text);

    // Teardown.
    check(callAt("gui.release", ui, releaseAt, 0) == 0, "gui.release: the object lives on");
    for (unsigned i = 0; i < dialogs.pickerCount; ++i)
        check(dialogs.pickers[i].references == 0, "dialog %u: %d references left", i, dialogs.pickers[i].references);
    check(host.badWrites == 0, "the module wrote %u malformed pin values", host.badWrites);
    check(host.unexpectedCalls == 0, "the module called host operations it never uses");
    check(FreeLibrary(library), "FreeLibrary failed");

    DeleteFileW(loaded);
    DeleteFileW(saved);
    // Comes after both files are deleted, because only an empty directory can be removed.
    RemoveDirectoryW(folder);
    free(firstUtf8);
    free(secondUtf8);
    free(savedBytes);
    // The slots were zeroed at the start, so if a dialog was never created this frees null, which
    // does nothing.
    free(dialogs.pickers[0].chosenPath);
    free(dialogs.pickers[1].chosenPath);

    // The report.
    unsigned faults = 0;
    printf("Calls into the module (ESP at the call 0, 4, 8 and 12 bytes below a 16-byte boundary in turn):\n");
    for (unsigned i = 0; i < moduleOperationCount; ++i)
    {
        const ModuleOperation* operation = &moduleOperations[i];
        // A call that both moved the stack and changed a register adds two to the total.
        faults += operation->unbalancedCalls + operation->registerChangingCalls;
        if (operation->unbalancedCalls)
            printf("  module %-28s %3u calls  stack UNBALANCED by %ld bytes  EBX/ESI/EDI/EBP %s\n", operation->name,
                   operation->calls, (long)operation->worstImbalance,
                   operation->registerChangingCalls ? "CHANGED" : "kept");
        else
            printf("  module %-28s %3u calls  stack balanced  EBX/ESI/EDI/EBP %s\n", operation->name, operation->calls,
                   operation->registerChangingCalls ? "CHANGED" : "kept");
    }
    printf("Calls from the module into the host's objects:\n");
    faults += hostOperationFaults(hostOperations, sizeof hostOperations / sizeof hostOperations[0], 1);
    check(alignmentsSeen == 15, "not every stack alignment was tried");
    printf("%u calling-convention faults, %u failed checks\n", faults, failedChecks);
    // Status 1 stands for faults or failed checks, while status 2 is used above when the run could
    // not be carried out at all.
    return faults == 0 && failedChecks == 0 ? 0 : 1;
}
