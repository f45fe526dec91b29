/*
 * A host written in C on the installed C header alone: it loads the built
 * module by path, finds MP_GetFactory, and drives TextFileGui through the
 * tables as any C host would. It implements IMpUiHost2, a dialog provider and
 * a file picker as C structs of function pointers, loads a file through the
 * trigger pin, saves other text through the save dialog, reads it back
 * through the open dialog, and asks the factory for its diagnostics.
 *
 * Usage: c_host MODULE        Exit status 0 when every check held.
 */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif

#include <mpsdk/interfaces/CInterfaces.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- The loader and a work folder: the only code that differs by system ---- */

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE Library;
static Library openLibrary(const char* path)
{
    return LoadLibraryA(path);
}
/* The return value is only a found-or-not flag; the usable pointer is what memcpy leaves in
   *function. The Windows branch returns the address of the caller's variable and the other branch
   the symbol's own address, so a caller may test the result for null and nothing more. */
static void* findFunction(Library library, const char* name, mp_get_factory_function* function)
{
    FARPROC found = GetProcAddress(library, name);
    memcpy(function, &found, sizeof *function);
    return found ? (void*)function : NULL;
}
static void closeLibrary(Library library)
{
    FreeLibrary(library);
}
static int makeFolder(char* path, size_t capacity)
{
    char base[MAX_PATH];
    /* GetTempPathA returns the length without the terminator, or the size it needs when the buffer
       is too small, so a result of MAX_PATH or more means base was not filled. */
    const DWORD length = GetTempPathA(MAX_PATH, base);
    if (length == 0 || length >= MAX_PATH)
        return 0;
    snprintf(path, capacity, "%sc-host-%lu", base, (unsigned long)GetCurrentProcessId());
    return CreateDirectoryA(path, NULL) != 0;
}
static void removeFolder(const char* path)
{
    RemoveDirectoryA(path);
}
#else
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>
typedef void* Library;
static Library openLibrary(const char* path)
{
    /* RTLD_NOW resolves the module's undefined functions here, so a missing one fails the load
       instead of ending the run at some later call. RTLD_LOCAL keeps its symbols from being used
       to resolve libraries loaded after it. */
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
static void* findFunction(Library library, const char* name, mp_get_factory_function* function)
{
    void* found = dlsym(library, name);
    memcpy(function, &found, sizeof *function); /* ISO C has no cast from an object pointer to a function pointer */
    return found;
}
static void closeLibrary(Library library)
{
    dlclose(library);
}
static int makeFolder(char* path, size_t capacity)
{
    const char* base = getenv("TMPDIR");
    /* mkdtemp replaces the six X characters in place, so path has to be a writable buffer, and
       afterwards it holds the real folder name. An unset or empty TMPDIR falls back to /tmp. */
    snprintf(path, capacity, "%s/c-host-XXXXXX", base && *base ? base : "/tmp");
    return mkdtemp(path) != NULL;
}
static void removeFolder(const char* path)
{
    rmdir(path);
}
#endif

/* ---- Checks ------------------------------------------------------------- */

static unsigned checks;
/* Decides the exit status at the end of main; check alone raises it. */
static unsigned failed;

/* Counts a failure and returns, so one run can report several. Code that would go on to use a null
   result must therefore test for it separately, as main does after the calls that give it its
   objects. The message arguments are evaluated even when the check holds. */
static void check(int holds, const char* format, ...)
{
    va_list list;
    ++checks;
    if (holds)
        return;
    ++failed;
    printf("FAILED: ");
    va_start(list, format);
    vprintf(format, list);
    va_end(list);
    printf("\n");
}

/* ---- Text ------------------------------------------------------------------ */

enum
{
    /* Capacity of the text buffers in UTF-16 units, terminator included, so a text has at most 511
       units. */
    maxUnits = 512
};

/* Units of ASCII text, terminated. */
static void unitsOfAscii(const char* text, mp_char16* units)
{
    size_t i;
    /* The step through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9
       becomes 0x00E9, not 0xFFE9. The caller's array needs room for one unit per byte and the
       final zero. */
    for (i = 0; text[i]; ++i)
        units[i] = (mp_char16)(unsigned char)text[i];
    units[i] = 0;
}

/* Counts units, not characters, so a surrogate pair counts as two: savedUnits gives 10. The
   terminator is not counted. */
static size_t unitCount(const mp_char16* units)
{
    size_t count = 0;
    while (units[count])
        ++count;
    return count;
}

/* The raw form of a text pin's value: the units, least significant byte first. */
static int32_t rawText(const mp_char16* units, unsigned char* bytes)
{
    size_t i;
    const size_t count = unitCount(units);
    /* Splitting by mask and shift gives the same byte order on any processor: 0x20AC becomes AC
       20. The terminator is not sent, so the 13 units of loadedUnits give 26 bytes; the returned
       size alone marks the end. */
    for (i = 0; i < count; ++i)
    {
        bytes[2 * i] = (unsigned char)(units[i] & 0xFF);
        bytes[2 * i + 1] = (unsigned char)(units[i] >> 8);
    }
    return (int32_t)(2 * count);
}

/* ---- The host's objects ------------------------------------------------------ */

typedef struct FilePicker
{
    const mp_file_picker_table* table; /* first: this struct is an mp_file_picker */
    int32_t kind;
    /* Starts at 1 for the reference handed to the module; main expects 0 once the object is gone. */
    int32_t references;
    unsigned shown;
    /* The path this picker will answer with, copied from nextChoice when the picker is made. */
    char chosen[1024];
} FilePicker;

/* Hands out its pickers from a fixed array and does not reuse a slot, so a picker's address stays
   valid and main can still inspect it after its last release. The index is the order of creation:
   0 for the save dialog, 1 for the open dialog. */
typedef struct DialogProvider
{
    const mp_dialog_provider_table* table;
    FilePicker pickers[4];
    unsigned pickerCount;
    /* Has to be set before the module asks for a dialog. It stays in force until changed, so the
       open dialog gets the path set for the save dialog. */
    const char* nextChoice;
} DialogProvider;

/* Records what the module sends, for main to compare afterwards. The table comes first here and in
   DialogProvider too, because the functions cast the interface pointer straight to the struct. */
typedef struct Host
{
    const mp_ui_host2_table* table;
    DialogProvider* dialogs;
    mp_char16 text[maxUnits]; /* the last value the module sent on pin 0 */
    unsigned textWrites;
    char saveDone[16];        /* '1' and '0' for each value on pin 4 */
    /* Counts malformed pin values and also calls to operations that hostNotUsed stands in for;
       main expects 0. */
    unsigned badWrites;
    unsigned resourceQueries;
} Host;

/* Host: IMpUiHost2. */
static int32_t MP_STDCALL hostQueryInterface(mp_ui_host2* self, const mp_guid* iid, void** returnInterface)
{
    Host* host = (Host*)self;
    if (!returnInterface)
        return MP_RESULT_FAIL;
    *returnInterface = NULL;
    /* The host and unknown identifiers give the same pointer, while the dialog provider is a
       separate object reached through the host. No reference is counted, since these objects live
       in main's frame. */
    if (mp_same_guid(iid, &mp_iid_ui_host2) || mp_same_guid(iid, &mp_iid_unknown))
        *returnInterface = host;
    else if (mp_same_guid(iid, &mp_iid_dialog_provider))
        *returnInterface = host->dialogs;
    return *returnInterface ? MP_RESULT_OK : MP_RESULT_UNSUPPORTED;
}

/* Fills both counting slots of hostTable, so an unbalanced reference to the host is not noticed
   here. */
static int32_t MP_STDCALL hostCount(mp_ui_host2* self)
{
    (void)self;
    return 1; /* the host's objects live as long as the run */
}

static int32_t MP_STDCALL hostWritePinValue(mp_ui_host2* self, int32_t pinIndex, int32_t size, const void* data,
                                            int32_t voice)
{
    Host* host = (Host*)self;
    const unsigned char* bytes = (const unsigned char*)data;
    /* A null pointer is accepted with size 0, which is how an empty text may arrive. */
    if (size < 0 || (size > 0 && !data) || voice != 0)
    {
        ++host->badWrites;
        return MP_RESULT_FAIL;
    }
    if (pinIndex == 0)
    {
        int32_t i;
        /* The size is in bytes, so 26 gives 13 units. Longer texts are cut to 511 units to leave
           room for the terminator, and an odd last byte is dropped. */
        const int32_t units = size / 2 < maxUnits - 1 ? size / 2 : maxUnits - 1;
        /* The reverse of rawText, low byte first: AC 20 becomes 0x20AC. */
        for (i = 0; i < units; ++i)
            host->text[i] = (mp_char16)(bytes[2 * i] | bytes[2 * i + 1] << 8);
        host->text[units] = 0;
        ++host->textWrites;
    }
    else if (pinIndex == 4 && size >= 1)
    {
        /* The array starts out zeroed, so strlen finds the next free place, and the last byte is
           kept as the terminator. A value sent as 1 and then 0 leaves "10". */
        const size_t used = strlen(host->saveDone);
        if (used + 1 < sizeof host->saveDone)
            host->saveDone[used] = bytes[0] ? '1' : '0';
    }
    return MP_RESULT_OK;
}

/* Fills the six table slots the module is expected not to call. A call is refused and counted, and
   shows up in main's teardown check. */
static int32_t MP_STDCALL hostNotUsed(mp_ui_host2* self)
{
    ++((Host*)self)->badWrites;
    return MP_RESULT_FAIL;
}

static int32_t MP_STDCALL hostResolveResourcePath(mp_ui_host2* self, const char* fileName, const char* resourceType,
                                                  mp_string* returnFullPath)
{
    ++((Host*)self)->resourceQueries;
    (void)fileName;
    (void)resourceType;
    (void)returnFullPath;
    return MP_RESULT_FAIL; /* no resources: the module keeps full paths */
}

/* Entries are matched by position, so their order has to follow the members of mp_ui_host2_table. */
static const mp_ui_host2_table hostTable = {
    hostQueryInterface, hostCount,   hostCount,   hostWritePinValue, hostNotUsed, hostNotUsed,
    hostNotUsed,        hostNotUsed, hostNotUsed, hostNotUsed,       hostResolveResourcePath,
};

/* FilePicker: IMpFilePicker, confirming its file inside showDialog. */
static int32_t MP_STDCALL pickerQueryInterface(mp_file_picker* self, const mp_guid* iid, void** returnInterface)
{
    FilePicker* picker = (FilePicker*)self;
    if (!returnInterface)
        return MP_RESULT_FAIL;
    *returnInterface = NULL;
    /* Only the unknown identifier is answered. Success adds a reference that the caller has to
       release. */
    if (!mp_same_guid(iid, &mp_iid_unknown))
        return MP_RESULT_UNSUPPORTED;
    *returnInterface = picker;
    ++picker->references;
    return MP_RESULT_OK;
}

static int32_t MP_STDCALL pickerAddRef(mp_file_picker* self)
{
    return ++((FilePicker*)self)->references;
}

/* Frees nothing, because the picker is part of the provider's array. The check comes before the
   decrement, so a release too many is reported when it happens. */
static int32_t MP_STDCALL pickerRelease(mp_file_picker* self)
{
    FilePicker* picker = (FilePicker*)self;
    check(picker->references > 0, "a file picker was released more often than referenced");
    return --picker->references;
}

static int32_t MP_STDCALL pickerAddFileType(mp_file_picker* self, const char* extension, const char* description)
{
    (void)self;
    check(extension && strcmp(extension, "txt") == 0 && description, "addFileType(\"%s\")", extension);
    return MP_RESULT_OK;
}

/* Serves two neighbouring slots of pickerTable, since both take one text and only its presence is
   checked. */
static int32_t MP_STDCALL pickerPreset(mp_file_picker* self, const char* text)
{
    (void)self;
    check(text != NULL, "a preset without text");
    return MP_RESULT_OK;
}

static int32_t MP_STDCALL pickerShowDialog(mp_file_picker* self, mp_completion_callback* completion)
{
    FilePicker* picker = (FilePicker*)self;
    void* asked = NULL;
    ++picker->shown;
    check(completion->table->queryInterface(completion, &mp_iid_completion_callback, &asked) == MP_RESULT_OK &&
              asked == (void*)completion,
          "the completion callback does not answer its identifier with itself");
    /* Gives back the reference the successful query above took. */
    if (asked)
        completion->table->release(completion);
    /* The module is called back before showDialog returns, so it has to cope with completion
       arriving inside its own call. In return, main can check the outcome as soon as
       pressAndRelease is back. */
    completion->table->notifyCompletion(completion, 0);
    return MP_RESULT_OK;
}

/* Writes the path into the string object the module passed in and reads it back. The length is
   given without the terminator, so the strcmp also shows that the module's string adds one of its
   own. */
static int32_t MP_STDCALL pickerGetChosenPath(mp_file_picker* self, mp_string* returnPath)
{
    FilePicker* picker = (FilePicker*)self;
    const int32_t length = (int32_t)strlen(picker->chosen);
    check(returnPath->table->setBytes(returnPath, picker->chosen, length) == MP_RESULT_OK, "setBytes failed");
    check(returnPath->table->byteCount(returnPath) == length, "byteCount is not the length set");
    check(strcmp(returnPath->table->bytes(returnPath), picker->chosen) == 0, "bytes are not the bytes set");
    return MP_RESULT_OK;
}

static const mp_file_picker_table pickerTable = {
    pickerQueryInterface, pickerAddRef, pickerRelease,    pickerAddFileType,
    pickerPreset,         pickerPreset, pickerShowDialog, pickerGetChosenPath,
};

/* DialogProvider: IMpDialogProvider. */
static int32_t MP_STDCALL providerQueryInterface(mp_dialog_provider* self, const mp_guid* iid, void** returnInterface)
{
    if (!returnInterface)
        return MP_RESULT_FAIL;
    *returnInterface = NULL;
    if (mp_same_guid(iid, &mp_iid_dialog_provider) || mp_same_guid(iid, &mp_iid_unknown))
        *returnInterface = self;
    return *returnInterface ? MP_RESULT_OK : MP_RESULT_UNSUPPORTED;
}

static int32_t MP_STDCALL providerCount(mp_dialog_provider* self)
{
    (void)self;
    return 1;
}

static int32_t MP_STDCALL providerNewFileDialog(mp_dialog_provider* self, int32_t dialogType,
                                                mp_file_picker** returnFileDialog)
{
    DialogProvider* provider = (DialogProvider*)self;
    FilePicker* picker;
    *returnFileDialog = NULL;
    /* After four pickers the request fails, with the result already set to null. */
    if (provider->pickerCount == sizeof provider->pickers / sizeof provider->pickers[0])
        return MP_RESULT_FAIL;
    /* Slots are taken in order and start out zeroed by main, so the shown count begins at 0. */
    picker = &provider->pickers[provider->pickerCount++];
    picker->table = &pickerTable;
    picker->kind = dialogType;
    picker->references = 1; /* the module's */
    snprintf(picker->chosen, sizeof picker->chosen, "%s", provider->nextChoice);
    *returnFileDialog = (mp_file_picker*)picker;
    return MP_RESULT_OK;
}

static const mp_dialog_provider_table providerTable = {
    providerQueryInterface,
    providerCount,
    providerCount,
    providerNewFileDialog,
};

/* ---- Driving the object ---------------------------------------------------- */

static mp_user_interface2* gui;

/* The value goes first and the notice second, so the module already has the new value when
   onPinUpdate tells it about the pin. gui has to be set before this is called. */
static void deliver(int32_t pin, const void* bytes, int32_t size)
{
    check(gui->table->receivePinValue(gui, pin, 0, size, bytes) == MP_RESULT_OK, "receivePinValue(%d)", (int)pin);
    check(gui->table->onPinUpdate(gui, pin, 0) == MP_RESULT_OK, "onPinUpdate(%d)", (int)pin);
}

static void deliverText(int32_t pin, const mp_char16* units)
{
    unsigned char bytes[2 * maxUnits];
    /* rawText fills bytes while the arguments are evaluated, before deliver is entered. Only the
       buffer's address is passed beside it, so the order of evaluation does not matter. */
    deliver(pin, bytes, rawText(units, bytes));
}

/* Sends both edges of a button as one-byte values. The dialog opens and completes within these two
   calls. */
static void pressAndRelease(int32_t pin)
{
    const unsigned char down = 1;
    const unsigned char up = 0;
    deliver(pin, &down, 1);
    deliver(pin, &up, 1);
}

static int sameUnits(const mp_char16* a, const mp_char16* b)
{
    size_t i = 0;
    /* Stops at the first difference or at the end of a, and the units found there decide. For "ab"
       and "abc" it stops at index 2, where 0 and 'c' differ, so neither text is read past its
       terminator. */
    while (a[i] && a[i] == b[i])
        ++i;
    return a[i] == b[i];
}

static int writeFile(const char* path, const char* bytes)
{
    /* Binary mode keeps the bytes exactly as given on Windows too. */
    FILE* file = fopen(path, "wb");
    int written;
    if (!file)
        return 0;
    written = fwrite(bytes, 1, strlen(bytes), file) == strlen(bytes);
    /* fclose stands first so that the file is closed even after a short write. Its result counts
       because buffered bytes may only reach the disk there. */
    return fclose(file) == 0 && written;
}

/* Compares the whole file, so a byte order mark, a stored terminator or a translated line end
   would make it fail. The expected text has to be shorter than the 256-byte buffer, or extra bytes
   would go unseen. */
static int fileHolds(const char* path, const char* bytes)
{
    char held[256];
    size_t count;
    FILE* file = fopen(path, "rb");
    if (!file)
        return 0;
    count = fread(held, 1, sizeof held, file);
    fclose(file);
    return count == strlen(bytes) && memcmp(held, bytes, count) == 0;
}

static int32_t diagnosticsCount(mp_module_diagnostics* diagnostics, int failures)
{
    /* A call that reports success without writing a count leaves -1, which fails main's comparison
       with 0. */
    int32_t count = -1;
    check((failures ? diagnostics->table->getFailureCount(diagnostics, &count)
                    : diagnostics->table->getRegistrationProblemCount(diagnostics, &count)) == MP_RESULT_OK,
          "a diagnostics count failed");
    return count;
}

/* Returns 2 when the run cannot be set up (arguments, module, export, work folder), 1 when a check
   failed or an object needed later is missing, and 0 otherwise. The steps build on each other: the
   open step reads the file the save step wrote, and reference counts are checked only after the
   object's release. */
int main(int argc, char** argv)
{
    /* "Grüße, Köln €" in UTF-8 on disk and as pin units. */
    static const char loadedUtf8[] = "Gr\xC3\xBC\xC3\x9F" "e, K\xC3\xB6ln \xE2\x82\xAC";
    /* The literal above is split after \x9F because the following e is a hexadecimal digit and
       would be taken into the escape. */
    static const mp_char16 loadedUnits[] = {'G', 'r', 0xFC, 0xDF, 'e', ',', ' ', 'K', 0xF6, 'l', 'n', ' ', 0x20AC, 0};
    /* "saved ✓ 😀" */
    static const char savedUtf8[] = "saved \xE2\x9C\x93 \xF0\x9F\x98\x80";
    /* U+1F600 lies above U+FFFF and takes two units: 0x1F600 - 0x10000 = 0xF600, whose upper ten
       bits give 0xD83D and lower ten 0xDE00. */
    static const mp_char16 savedUnits[] = {'s', 'a', 'v', 'e', 'd', ' ', 0x2713, ' ', 0xD83D, 0xDE00, 0};

    static const mp_char16 textFileId[] = {'O', 'r', 'v', 'i', 'k', '-', 'T', 'e', 'x', 't', ' ', 'F', 'i', 'l', 'e', 0};
    static const mp_char16 buildText[] = {'M', 'S', ' ', 'C', 'o', 'm', 'p', 'i', 'l', 'e', 'r', ' ', 'V', '1',
                                          '9', '2', '9', ' ', '(', 'R', 'e', 'l', 'e', 'a', 's', 'e', ')', 0};
    Library library;
    mp_get_factory_function getFactory;
    mp_unknown* entry = NULL;
    mp_factory2* factory = NULL;
    mp_module_diagnostics* diagnostics = NULL;
    mp_module_diagnostics2* diagnostics2 = NULL;
    mp_module_description* description = NULL;
    mp_unknown* created = NULL;
    Host host;
    DialogProvider provider;
    char folder[512];
    char loadedPath[600];
    char savedPath[600];
    mp_char16 pathUnits[maxUnits];
    mp_char16 info[40];
    int32_t version = 0;
    int32_t trigger = 1;
    char text[MP_DIAGNOSTIC_TEXT_BYTES];

    /* Unbuffered, so messages already printed are not lost if the module crashes the process. */
    setvbuf(stdout, NULL, _IONBF, 0);
    if (argc != 2)
    {
        printf("usage: c_host MODULE\n");
        return 2;
    }
    library = openLibrary(argv[1]);
    if (!library)
    {
        printf("cannot load %s\n", argv[1]);
        return 2;
    }
    if (!findFunction(library, MP_GET_FACTORY_NAME, &getFactory))
    {
        printf("%s does not export %s\n", argv[1], MP_GET_FACTORY_NAME);
        return 2;
    }

    /* The factory. */
    check(getFactory((void**)&entry) == MP_RESULT_OK && entry, "MP_GetFactory");
    if (!entry)
        return 1;
    check(entry->table->queryInterface(entry, &mp_iid_factory2, (void**)&factory) == MP_RESULT_OK &&
              (void*)factory == (void*)entry,
          "the factory does not answer IMpFactory2 with itself");
    if (!factory)
        return 1;
    check(factory->table->getSdkInfo(factory, &version, 40, info) == MP_RESULT_OK && version == 30800 &&
              sameUnits(info, buildText),
          "getSdkInfo: version %ld", (long)version);

    /* Its diagnostics: a correct module reports nothing. */
    check(entry->table->queryInterface(entry, &mp_iid_module_diagnostics, (void**)&diagnostics) == MP_RESULT_OK &&
              diagnostics,
          "the factory does not answer its diagnostics");

    /* Its description: one class, sub-type 2, second generation, six pins. */
    check(entry->table->queryInterface(entry, &mp_iid_module_description, (void**)&description) == MP_RESULT_OK &&
              description,
          "the factory does not answer its description");
    if (description)
    {
        /* In pin order, which gives the numbers used below: 0 text, 1 file name, 2 open, 3 save, 4
           save done, 5 load trigger. */
        static const char* const pinNames[] = {"pinText",       "pinFileName", "pinOpenButton",
                                               "pinSaveButton", "pinSaveDone", "pinLoadTrigger"};
        static const int32_t pinKinds[] = {MP_PIN_KIND_TEXT, MP_PIN_KIND_TEXT, MP_PIN_KIND_BOOL,
                                           MP_PIN_KIND_BOOL, MP_PIN_KIND_BOOL, MP_PIN_KIND_INT};
        mp_char16 identifier[20];
        /* drawing starts at -1 because 0 is the expected answer; a call that wrote nothing would
           otherwise pass. */
        int32_t classes = 0, subType = 0, generation = 0, drawing = -1, pins = 0, length = 0, pin;
        check(description->table->getClassCount(description, &classes) == MP_RESULT_OK && classes == 1,
              "the description lists %ld classes", (long)classes);
        check(description->table->getClass(description, 0, &subType, &generation, &drawing, &pins) == MP_RESULT_OK &&
                  subType == 2 && generation == MP_GENERATION_SECOND && drawing == 0 && pins == 6,
              "the class is described as sub-type %ld, generation %ld, drawing %ld, %ld pins", (long)subType,
              (long)generation, (long)drawing, (long)pins);
        check(description->table->getClassIdentifier(description, 0, 20, identifier, &length) == MP_RESULT_OK &&
                  length == 15 && sameUnits(identifier, textFileId),
              "the class's identifier");
        for (pin = 0; pin < 6; ++pin)
        {
            int32_t index = -1, kind = 0, direction = 0;
            /* The direction must have at least one bit of MP_PIN_IN_OUT set and none outside it. */
            check(description->table->getPin(description, 0, pin, &index, &kind, &direction) == MP_RESULT_OK &&
                      index == pin && kind == pinKinds[pin] && (direction & ~MP_PIN_IN_OUT) == 0 && direction != 0,
                  "pin %ld described as index %ld, kind %ld, direction %ld", (long)pin, (long)index, (long)kind,
                  (long)direction);
            check(description->table->getPinName(description, 0, pin, sizeof text, text, NULL) == MP_RESULT_OK &&
                      strcmp(text, pinNames[pin]) == 0,
                  "pin %ld named \"%s\"", (long)pin, text);
        }
        description->table->release(description);
    }

    /* The object, and the host handed over. */
    memset(&host, 0, sizeof host);
    /* Zeroing matters: pickerCount has to start at 0, and the host's saveDone has to be an empty
       string. */
    memset(&provider, 0, sizeof provider);
    host.table = &hostTable;
    host.dialogs = &provider;
    provider.table = &providerTable;
    check(factory->table->createInstance2(factory, textFileId, 2, (void**)&created) == MP_RESULT_OK && created,
          "createInstance2");
    if (!created)
        return 1;
    check(created->table->queryInterface(created, &mp_iid_user_interface2b, (void**)&gui) == MP_RESULT_OK &&
              (void*)gui == (void*)created,
          "the object does not answer IMpUserInterface2B with itself");
    /* created and gui are one object holding two references. Dropping the first must leave exactly
       gui's, which is why the release at teardown is expected to return 0. */
    check(created->table->release(created) == 1, "the object's count");
    check(gui->table->attachHost(gui, (mp_unknown*)&host) == MP_RESULT_OK, "attachHost");

    if (!makeFolder(folder, sizeof folder))
    {
        printf("cannot make a work folder\n");
        return 2;
    }
    /* A folder name of up to 511 characters plus the file name fits in 600, so neither path is
       cut. */
    snprintf(loadedPath, sizeof loadedPath, "%s/loaded.txt", folder);
    snprintf(savedPath, sizeof savedPath, "%s/saved.txt", folder);

    /* Load through the file-name and trigger pins. */
    check(writeFile(loadedPath, loadedUtf8), "cannot write %s", loadedPath);
    unitsOfAscii(loadedPath, pathUnits);
    deliverText(1, pathUnits);
    /* An integer pin takes the four bytes of an int32_t. */
    deliver(5, &trigger, 4);
    /* Exactly one text is expected, so the file name and the trigger together must not load twice. */
    check(host.textWrites == 1 && sameUnits(host.text, loadedUnits), "load: %u texts sent", host.textWrites);

    /* Save through the save dialog, confirmed inside showDialog. */
    deliverText(0, savedUnits);
    provider.nextChoice = savedPath;
    pressAndRelease(3);
    /* One picker after both button edges shows that only one of the two opened a dialog. */
    check(provider.pickerCount == 1 && provider.pickers[0].kind == MP_FILE_DIALOG_KIND_SAVE &&
              provider.pickers[0].shown == 1,
          "save: no save dialog shown");
    check(fileHolds(savedPath, savedUtf8), "save: %s does not hold the text's UTF-8", savedPath);
    /* "10" means save-done went up once and came down once. */
    check(strcmp(host.saveDone, "10") == 0, "save: save-done sent \"%s\", not a pulse", host.saveDone);

    /* Open it again through the open dialog. */
    deliverText(0, loadedUnits);
    /* The module was just given the other text, so receiving savedUnits shows that it came from
       the file and not from its own pin. */
    pressAndRelease(2);
    check(provider.pickerCount == 2 && provider.pickers[1].kind == MP_FILE_DIALOG_KIND_OPEN, "open: no open dialog");
    check(sameUnits(host.text, savedUnits), "open: the text pin did not get the saved text");

    /* A pin no one has, and the diagnostics after it all. */
    check(gui->table->onPinUpdate(gui, 99, 0) == MP_RESULT_FAIL, "onPinUpdate(99) is not refused");
    /* Asked after the refused pin 99, so this also shows that a refusal is not recorded as a
       failure. */
    check(diagnosticsCount(diagnostics, 0) == 0, "registration problems in a correct module");
    check(diagnosticsCount(diagnostics, 1) == 0, "contained failures in a correct module");
    check(diagnostics->table->getLastFailure(diagnostics, sizeof text, text) == MP_RESULT_OK && text[0] == 0,
          "a last failure in a correct module: \"%s\"", text);
    check(diagnostics->table->getRegistrationProblem(diagnostics, 0, sizeof text, text) == MP_RESULT_FAIL,
          "a registration problem 0 in a correct module");
    /* textfile leaves its developer no message. */
    check(entry->table->queryInterface(entry, &mp_iid_module_diagnostics2, (void**)&diagnostics2) == MP_RESULT_OK &&
              (void*)diagnostics2 == (void*)diagnostics,
          "the factory does not answer its diagnostics with messages in the same table");
    if (diagnostics2)
    {
        int32_t messages = -1;
        check(diagnostics2->table->getMessageCount(diagnostics2, &messages) == MP_RESULT_OK && messages == 0,
              "%ld messages from a module that leaves none", (long)messages);
        diagnostics2->table->release(diagnostics2);
    }

    /* Teardown. */
    check(gui->table->release(gui) == 0, "the object lives on after its last release");
    /* Only meaningful after the object's last release, since until then it may rightly hold its
       pickers. */
    check(provider.pickers[0].references == 0 && provider.pickers[1].references == 0, "a file picker was kept");
    check(host.badWrites == 0, "the module wrote malformed values or called operations it never uses");
    /* These pointers each hold a reference of their own, even where they point to the same object.
       All are released before closeLibrary, because the functions in their tables are code inside
       the module. */
    diagnostics->table->release(diagnostics);
    factory->table->release(factory);
    entry->table->release(entry);
    closeLibrary(library);
    /* The files go first, because removeFolder only removes an empty folder. */
    remove(loadedPath);
    remove(savedPath);
    removeFolder(folder);

    printf("c_host: %u checks, %u failed\n", checks, failed);
    return failed == 0 ? 0 : 1;
}
