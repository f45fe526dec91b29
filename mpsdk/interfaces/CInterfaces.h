/*
 * The binary interface of a module, in C, for hosts written in C (or any
 * language that reads C declarations). It declares what ModuleInterfaces.h
 * declares for C++, table for table: the entry's pointer type, MP_STDCALL,
 * the result codes, every identifier, and every table a host calls or
 * implements, as a struct of function pointers in the table's order. Nothing
 * here needs the framework; C99 and C++ both compile it.
 *
 * An interface pointer points to an object whose first member is the address
 * of its table; every operation takes that object first:
 *
 *     mp_factory2* factory = ...;
 *     factory->table->createInstance2(factory, id, 2, &object);
 *
 * A host's own objects are structs whose first member is a pointer to a table
 * the host fills with its functions (see mp_ui_host2 below).
 *
 * The contracts are those of the C++ declarations; in short:
 * - Every operation is called on the host's user-interface thread, one call
 *   at a time; a call may arrive nested inside another (a dialog completing
 *   inside showDialog). No operation lets an exception (or a longjmp) out.
 * - A pointer answered by creation or by a successful queryInterface carries
 *   one reference, given back with release; a pointer passed as an argument
 *   carries none. Interfaces the module obtains from the host by query are
 *   borrowed and never released; only file pickers are released by it.
 * - queryInterface answers MP_RESULT_OK with the pointer of the asked table
 *   (and one reference), or MP_RESULT_UNSUPPORTED with null; a null out
 *   pointer answers MP_RESULT_FAIL.
 * - Identifiers are compared on all 16 bytes. Text arguments of host
 *   operations are zero-terminated UTF-8, valid only during the call; class
 *   identifiers, the build text and pin text are 16-bit units.
 * - Pin values travel in raw form: text as 16-bit units, least significant
 *   byte first, no terminator; bool as one byte 0 or 1; int as four bytes,
 *   least significant first.
 */
#ifndef MPSDK_MODULE_INTERFACES_C_H
#define MPSDK_MODULE_INTERFACES_C_H

#include <stdint.h>

/* Calling convention of every operation and of the entry: __stdcall on
 * 32-bit Windows, the one convention elsewhere. */
#ifndef MP_STDCALL
#if defined(_WIN32) && !defined(_WIN64)
#define MP_STDCALL __stdcall
#else
#define MP_STDCALL
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes (signed 32-bit) ------------------------------------------ */

enum
{
    MP_RESULT_OK = 0,
    MP_RESULT_FAIL = -1,
    MP_RESULT_UNSUPPORTED = -2
};

/* ---- Identifiers ------------------------------------------------------------ */

/* A 16-byte identifier in the Windows GUID layout (little-endian fields). */
typedef struct mp_guid
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} mp_guid;

/* One 16-bit unit of wide text (class identifiers, the build text, pin text). */
typedef uint16_t mp_char16;

/* {00000000-0000-C000-0000-000000000046} */
static const mp_guid mp_iid_unknown = {0x00000000, 0x0000, 0xC000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
/* {9A7904B7-7F7F-4D61-B558-C1A6695BB638} */
static const mp_guid mp_iid_factory = {0x9A7904B7, 0x7F7F, 0x4D61, {0xB5, 0x58, 0xC1, 0xA6, 0x69, 0x5B, 0xB6, 0x38}};
/* {91C3D2EE-C701-4F35-91A6-094DC7E05976} */
static const mp_guid mp_iid_factory2 = {0x91C3D2EE, 0xC701, 0x4F35, {0x91, 0xA6, 0x09, 0x4D, 0xC7, 0xE0, 0x59, 0x76}};
/* {05BC8109-BED8-409E-AE57-25C99F1FE8EC}: optional, answered by a factory that keeps diagnostics */
static const mp_guid mp_iid_module_diagnostics = {0x05BC8109, 0xBED8, 0x409E, {0xAE, 0x57, 0x25, 0xC9, 0x9F, 0x1F, 0xE8, 0xEC}};
/* {F89EA1CC-3B44-4D7C-9E74-6DDB255F155E}: optional, the diagnostics and the developer's messages */
static const mp_guid mp_iid_module_diagnostics2 = {0xF89EA1CC, 0x3B44, 0x4D7C, {0x9E, 0x74, 0x6D, 0xDB, 0x25, 0x5F, 0x15, 0x5E}};
/* {D346BEB5-71E8-4292-98E6-D23B63A5C090}: optional, answered by a factory that describes its classes */
static const mp_guid mp_iid_module_description = {0xD346BEB5, 0x71E8, 0x4292, {0x98, 0xE6, 0xD2, 0x3B, 0x63, 0xA5, 0xC0, 0x90}};
/* {CACB3203-4A57-4209-9E00-0C4B950457F6} */
static const mp_guid mp_iid_user_interface = {0xCACB3203, 0x4A57, 0x4209, {0x9E, 0x00, 0x0C, 0x4B, 0x95, 0x04, 0x57, 0xF6}};
/* {0B471002-5627-4D46-984E-C0DC79D0AD35} */
static const mp_guid mp_iid_legacy_initialization = {0x0B471002, 0x5627, 0x4D46, {0x98, 0x4E, 0xC0, 0xDC, 0x79, 0xD0, 0xAD, 0x35}};
/* {9CD06775-F5C2-4321-812D-0958153294B8} */
static const mp_guid mp_iid_user_interface2 = {0x9CD06775, 0xF5C2, 0x4321, {0x81, 0x2D, 0x09, 0x58, 0x15, 0x32, 0x94, 0xB8}};
/* {21B0EC11-6B66-4B72-928E-77E93A31A628}: the same table as mp_iid_user_interface2 */
static const mp_guid mp_iid_user_interface2b = {0x21B0EC11, 0x6B66, 0x4B72, {0x92, 0x8E, 0x77, 0xE9, 0x3A, 0x31, 0xA6, 0x28}};
/* {AB8FFB21-44FF-42B7-8885-29431399E7E4} */
static const mp_guid mp_iid_string = {0xAB8FFB21, 0x44FF, 0x42B7, {0x88, 0x85, 0x29, 0x43, 0x13, 0x99, 0xE7, 0xE4}};
/* {709582BA-AF65-43E6-A24C-AB05F8D6980B} */
static const mp_guid mp_iid_completion_callback = {0x709582BA, 0xAF65, 0x43E6, {0xA2, 0x4C, 0xAB, 0x05, 0xF8, 0xD6, 0x98, 0x0B}};
/* {174F9DDC-1850-40DB-BAF0-E0B41D079645} */
static const mp_guid mp_iid_ui_host = {0x174F9DDC, 0x1850, 0x40DB, {0xBA, 0xF0, 0xE0, 0xB4, 0x1D, 0x07, 0x96, 0x45}};
/* {DE009D92-E281-4F92-9996-200F49690028} */
static const mp_guid mp_iid_ui_host2 = {0xDE009D92, 0xE281, 0x4F92, {0x99, 0x96, 0x20, 0x0F, 0x49, 0x69, 0x00, 0x28}};
/* {E4717EA4-CA6D-4FAE-9D35-BA95EBAAEA2B} */
static const mp_guid mp_iid_dialog_provider = {0xE4717EA4, 0xCA6D, 0x4FAE, {0x9D, 0x35, 0xBA, 0x95, 0xEB, 0xAA, 0xEA, 0x2B}};
/* {76FAC807-0C89-465D-9FAF-49B12D964118} */
static const mp_guid mp_iid_graphics_win_gdi = {0x76FAC807, 0x0C89, 0x465D, {0x9F, 0xAF, 0x49, 0xB1, 0x2D, 0x96, 0x41, 0x18}};
/* {0157347B-3FD3-4CEE-947E-88F694349254} */
static const mp_guid mp_iid_graphics_composited = {0x0157347B, 0x3FD3, 0x4CEE, {0x94, 0x7E, 0x88, 0xF6, 0x94, 0x34, 0x92, 0x54}};
/* {2A3F4D28-52C5-4A31-BF85-B79853265F65} */
static const mp_guid mp_iid_composited_gfx_host = {0x2A3F4D28, 0x52C5, 0x4A31, {0xBF, 0x85, 0xB7, 0x98, 0x53, 0x26, 0x5F, 0x65}};
/* {E52FAA41-42C3-40A6-A11A-E69DB335CE50} */
static const mp_guid mp_iid_window_gfx_host = {0xE52FAA41, 0x42C3, 0x40A6, {0xA1, 0x1A, 0xE6, 0x9D, 0xB3, 0x35, 0xCE, 0x50}};
/* {B1EFF8C9-9ADC-450B-BCD6-D359CFDC8275} */
static const mp_guid mp_iid_window_gfx_host2 = {0xB1EFF8C9, 0x9ADC, 0x450B, {0xBC, 0xD6, 0xD3, 0x59, 0xCF, 0xDC, 0x82, 0x75}};
/* {94959F33-6752-4B50-877A-EB12BF7F956F} */
static const mp_guid mp_iid_composited_drawing = {0x94959F33, 0x6752, 0x4B50, {0x87, 0x7A, 0xEB, 0x12, 0xBF, 0x7F, 0x95, 0x6F}};
/* {6F8F242D-D103-4190-80F9-2D2EAAF392BA} */
static const mp_guid mp_iid_drawing_context = {0x6F8F242D, 0xD103, 0x4190, {0x80, 0xF9, 0x2D, 0x2E, 0xAA, 0xF3, 0x92, 0xBA}};

/* Nonzero when a and b are the same identifier (all 16 bytes). */
static inline int mp_same_guid(const mp_guid* a, const mp_guid* b)
{
    int i;
    if (a->data1 != b->data1 || a->data2 != b->data2 || a->data3 != b->data3)
        return 0;
    for (i = 0; i < 8; ++i)
        if (a->data4[i] != b->data4[i])
            return 0;
    return 1;
}

/* ---- The entry ------------------------------------------------------------- */

/* The library's one export, found by this plain name (never decorated, also on
 * 32-bit Windows). It stores the module's factory, with one reference, in
 * *returnInterface and answers MP_RESULT_OK; ask it for mp_iid_factory2 or
 * mp_iid_factory. */
#define MP_GET_FACTORY_NAME "MP_GetFactory"
typedef int32_t(MP_STDCALL* mp_get_factory_function)(void** returnInterface);

/* ---- Tables ----------------------------------------------------------------- */

/* Positions 0 to 2 of every table. */
#define MP_UNKNOWN_OPERATIONS(Self)                                                                 \
    int32_t(MP_STDCALL* queryInterface)(Self * self, const mp_guid* iid, void** returnInterface);    \
    int32_t(MP_STDCALL* addRef)(Self * self);                                                        \
    int32_t(MP_STDCALL* release)(Self * self)

/* Declares struct Name { const Name##_table* table; } for a table struct. */
#define MP_INTERFACE(Name)                                                                          \
    struct Name                                                                                     \
    {                                                                                               \
        const struct Name##_table* table;                                                           \
    }

typedef struct mp_unknown mp_unknown;
typedef struct mp_factory mp_factory;
typedef struct mp_factory2 mp_factory2;
typedef struct mp_module_diagnostics mp_module_diagnostics;
typedef struct mp_module_diagnostics2 mp_module_diagnostics2;
typedef struct mp_module_description mp_module_description;
typedef struct mp_legacy_initialization mp_legacy_initialization;
typedef struct mp_user_interface mp_user_interface;
typedef struct mp_user_interface2 mp_user_interface2;
typedef struct mp_string mp_string;
typedef struct mp_completion_callback mp_completion_callback;
typedef struct mp_ui_host mp_ui_host;
typedef struct mp_ui_host2 mp_ui_host2;
typedef struct mp_file_picker mp_file_picker;
typedef struct mp_dialog_provider mp_dialog_provider;
typedef struct mp_graphics_win_gdi mp_graphics_win_gdi;
typedef struct mp_graphics_composited mp_graphics_composited;
typedef struct mp_composited_gfx_host mp_composited_gfx_host;
typedef struct mp_window_gfx_host mp_window_gfx_host;
typedef struct mp_composited_drawing mp_composited_drawing;
typedef struct mp_drawing_context mp_drawing_context;

/* Every interface's base (IMpUnknown). */
typedef struct mp_unknown_table
{
    MP_UNKNOWN_OPERATIONS(mp_unknown);
} mp_unknown_table;
MP_INTERFACE(mp_unknown);

/* The factory (IMpFactory): positions 3 and 4. */
typedef struct mp_factory_table
{
    MP_UNKNOWN_OPERATIONS(mp_factory);
    /* 3: creates the class (uniqueId, subType); hands host to a first-generation
     * object. MP_RESULT_OK with the object's primary pointer and one reference;
     * MP_RESULT_UNSUPPORTED: no such class; MP_RESULT_FAIL: creation failed. */
    int32_t(MP_STDCALL* createInstance)(mp_factory* self, const mp_char16* uniqueId, int32_t subType,
                                        mp_unknown* host, void** returnInterface);
    /* 4: the interface version (30800) and the build text, copied with its
     * terminator into maxChars units, never past them. */
    int32_t(MP_STDCALL* getSdkInfo)(mp_factory* self, int32_t* returnSdkVersion, int32_t maxChars,
                                    mp_char16* returnCompilerInformation);
} mp_factory_table;
MP_INTERFACE(mp_factory);

/* The factory (IMpFactory2): IMpFactory's table and position 5. */
typedef struct mp_factory2_table
{
    MP_UNKNOWN_OPERATIONS(mp_factory2);
    int32_t(MP_STDCALL* createInstance)(mp_factory2* self, const mp_char16* uniqueId, int32_t subType,
                                        mp_unknown* host, void** returnInterface);
    int32_t(MP_STDCALL* getSdkInfo)(mp_factory2* self, int32_t* returnSdkVersion, int32_t maxChars,
                                    mp_char16* returnCompilerInformation);
    /* 5: createInstance without a host; the object takes it by its attachHost. */
    int32_t(MP_STDCALL* createInstance2)(mp_factory2* self, const mp_char16* uniqueId, int32_t subType,
                                         void** returnInterface);
} mp_factory2_table;
MP_INTERFACE(mp_factory2);

/* Every text of the diagnostics fits this many bytes with its terminator. */
enum
{
    MP_DIAGNOSTIC_TEXT_BYTES = 256
};

/* The factory's optional diagnostics (IMpModuleDiagnostics): what the module
 * refused at registration and the failures it contained. Texts are UTF-8,
 * copied with the terminator into capacity bytes and never past them; a text
 * cut short answers MP_RESULT_FAIL. */
typedef struct mp_module_diagnostics_table
{
    MP_UNKNOWN_OPERATIONS(mp_module_diagnostics);
    /* 3: how many registration problems are kept. */
    int32_t(MP_STDCALL* getRegistrationProblemCount)(mp_module_diagnostics* self, int32_t* returnCount);
    /* 4: the text of problem index (0 to count - 1). */
    int32_t(MP_STDCALL* getRegistrationProblem)(mp_module_diagnostics* self, int32_t index, int32_t capacity,
                                                char* returnText);
    /* 5: how many failures the module contained since load. */
    int32_t(MP_STDCALL* getFailureCount)(mp_module_diagnostics* self, int32_t* returnCount);
    /* 6: the last contained failure's text (empty before the first). */
    int32_t(MP_STDCALL* getLastFailure)(mp_module_diagnostics* self, int32_t capacity, char* returnText);
} mp_module_diagnostics_table;
MP_INTERFACE(mp_module_diagnostics);

/* How many of the developer's messages keep their text. */
enum
{
    MP_DEVELOPER_MESSAGES_KEPT = 16
};

/* IMpModuleDiagnostics2: the diagnostics' table, then the messages the
 * module's developer left (numbered from 0 since load; only the last
 * MP_DEVELOPER_MESSAGES_KEPT keep their text). */
typedef struct mp_module_diagnostics2_table
{
    MP_UNKNOWN_OPERATIONS(mp_module_diagnostics2);
    int32_t(MP_STDCALL* getRegistrationProblemCount)(mp_module_diagnostics2* self, int32_t* returnCount);
    int32_t(MP_STDCALL* getRegistrationProblem)(mp_module_diagnostics2* self, int32_t index, int32_t capacity,
                                                char* returnText);
    int32_t(MP_STDCALL* getFailureCount)(mp_module_diagnostics2* self, int32_t* returnCount);
    int32_t(MP_STDCALL* getLastFailure)(mp_module_diagnostics2* self, int32_t capacity, char* returnText);
    /* 7: how many messages were left since load. */
    int32_t(MP_STDCALL* getMessageCount)(mp_module_diagnostics2* self, int32_t* returnCount);
    /* 8: the text of message number; MP_RESULT_FAIL once it is no longer kept. */
    int32_t(MP_STDCALL* getMessage)(mp_module_diagnostics2* self, int32_t number, int32_t capacity,
                                    char* returnText);
} mp_module_diagnostics2_table;
MP_INTERFACE(mp_module_diagnostics2);

/* What getClass and getPin answer (IMpModuleDescription). */
enum
{
    MP_GENERATION_UNKNOWN = 0, /* no object of the class could be made to look at */
    MP_GENERATION_FIRST = 1,   /* mp_user_interface, host by mp_legacy_initialization */
    MP_GENERATION_SECOND = 2,  /* mp_user_interface2 */
    MP_DRAWS_WINDOWED = 1,     /* bits: mp_graphics_win_gdi */
    MP_DRAWS_COMPOSITED = 2,   /* mp_graphics_composited */
    MP_DRAWS_COMPOSITED_CONTEXT = 4, /* IMpCompositedDrawing */
    MP_PIN_KIND_TEXT = 1,
    MP_PIN_KIND_BOOL = 4,
    MP_PIN_KIND_INT = 8,
    MP_PIN_IN = 1,  /* bits: the host writes it */
    MP_PIN_OUT = 2, /* the module writes it */
    MP_PIN_IN_OUT = 3
};

/* The factory's optional description of its classes (IMpModuleDescription):
 * classes 0 to count - 1 in the factory's key order, each class's pins 0 to
 * its pin count - 1 by ascending pin index. Texts are copied with the
 * terminator into capacity units (identifier) or bytes (UTF-8 pin name),
 * never past them; *returnLength (may be null) gets the whole length; a text
 * cut short answers MP_RESULT_FAIL, as does an index out of range. */
typedef struct mp_module_description_table
{
    MP_UNKNOWN_OPERATIONS(mp_module_description);
    /* 3: the number of registered classes. */
    int32_t(MP_STDCALL* getClassCount)(mp_module_description* self, int32_t* returnCount);
    /* 4: sub-type, MP_GENERATION_..., MP_DRAWS_... bits and pin count of a class. */
    int32_t(MP_STDCALL* getClass)(mp_module_description* self, int32_t classIndex, int32_t* returnSubType,
                                  int32_t* returnGeneration, int32_t* returnDrawing, int32_t* returnPinCount);
    /* 5: the class's identifier, as createInstance takes it. */
    int32_t(MP_STDCALL* getClassIdentifier)(mp_module_description* self, int32_t classIndex, int32_t capacity,
                                            mp_char16* returnIdentifier, int32_t* returnLength);
    /* 6: a pin's index, MP_PIN_KIND_... and MP_PIN_... direction bits. */
    int32_t(MP_STDCALL* getPin)(mp_module_description* self, int32_t classIndex, int32_t pinNumber,
                                int32_t* returnPinIndex, int32_t* returnKind, int32_t* returnDirection);
    /* 7: a pin's name: the developer's, else "pin N". */
    int32_t(MP_STDCALL* getPinName)(mp_module_description* self, int32_t classIndex, int32_t pinNumber,
                                    int32_t capacity, char* returnName, int32_t* returnLength);
} mp_module_description_table;
MP_INTERFACE(mp_module_description);

/* How a first-generation object takes its host (IMpLegacyInitialization). */
typedef struct mp_legacy_initialization_table
{
    MP_UNKNOWN_OPERATIONS(mp_legacy_initialization);
    /* 3: takes the host's interfaces from host, borrowed for the object's life. */
    int32_t(MP_STDCALL* attachHost)(mp_legacy_initialization* self, mp_unknown* host);
} mp_legacy_initialization_table;
MP_INTERFACE(mp_legacy_initialization);

/* A first-generation GUI object (IMpUserInterface). */
typedef struct mp_user_interface_table
{
    MP_UNKNOWN_OPERATIONS(mp_user_interface);
    int32_t(MP_STDCALL* reservedA)(mp_user_interface* self); /* 3: MP_RESULT_OK */
    /* 4: a pin's raw value: size bytes at data, read during the call only. */
    int32_t(MP_STDCALL* receivePinValue)(mp_user_interface* self, int32_t pinIndex, int32_t tag, int32_t size,
                                         const void* data);
    /* 5: runs the pin's callback; MP_RESULT_FAIL when no pin has the index. */
    int32_t(MP_STDCALL* onPinUpdate)(mp_user_interface* self, int32_t pinIndex, int32_t tag);
    int32_t(MP_STDCALL* reservedB)(mp_user_interface* self); /* 6: MP_RESULT_OK */
    int32_t(MP_STDCALL* reservedC)(mp_user_interface* self); /* 7: MP_RESULT_OK */
    int32_t(MP_STDCALL* reservedD)(mp_user_interface* self); /* 8: MP_RESULT_OK */
} mp_user_interface_table;
MP_INTERFACE(mp_user_interface);

/* A second-generation GUI object (IMpUserInterface2 and IMpUserInterface2B). */
typedef struct mp_user_interface2_table
{
    MP_UNKNOWN_OPERATIONS(mp_user_interface2);
    /* 3: takes IMpUiHost2 from host, borrowed; MP_RESULT_UNSUPPORTED without it. */
    int32_t(MP_STDCALL* attachHost)(mp_user_interface2* self, mp_unknown* host);
    int32_t(MP_STDCALL* reservedE)(mp_user_interface2* self); /* 4: MP_RESULT_OK */
    /* 5: a pin's raw value: size bytes at data, read during the call only. */
    int32_t(MP_STDCALL* receivePinValue)(mp_user_interface2* self, int32_t pinIndex, int32_t tag, int32_t size,
                                         const void* data);
    int32_t(MP_STDCALL* reservedF)(mp_user_interface2* self); /* 6: MP_RESULT_FAIL */
    int32_t(MP_STDCALL* reservedG)(mp_user_interface2* self); /* 7: MP_RESULT_FAIL */
    int32_t(MP_STDCALL* reservedH)(mp_user_interface2* self); /* 8: MP_RESULT_FAIL */
    int32_t(MP_STDCALL* reservedI)(mp_user_interface2* self); /* 9: MP_RESULT_FAIL */
    /* 10: runs the pin's callback; MP_RESULT_FAIL when no pin has the index. */
    int32_t(MP_STDCALL* onPinUpdate)(mp_user_interface2* self, int32_t pinIndex, int32_t tag);
} mp_user_interface2_table;
MP_INTERFACE(mp_user_interface2);

/* The module's string, lent to the host for one call to return text (IString).
 * It counts nothing: addRef and release answer 1. */
typedef struct mp_string_table
{
    MP_UNKNOWN_OPERATIONS(mp_string);
    /* 3: the content becomes size bytes from data (UTF-8); 0 or less empties it. */
    int32_t(MP_STDCALL* setBytes)(mp_string* self, const void* data, int32_t size);
    /* 4: the content's length in bytes. */
    int32_t(MP_STDCALL* byteCount)(mp_string* self);
    /* 5: the content, zero-terminated. */
    const char*(MP_STDCALL* bytes)(mp_string* self);
} mp_string_table;
MP_INTERFACE(mp_string);

/* The module's completion handler for a file dialog (ICompletionCallback). */
typedef struct mp_completion_callback_table
{
    MP_UNKNOWN_OPERATIONS(mp_completion_callback);
    /* 3: once per showDialog: 0 when the user confirmed a file. */
    void(MP_STDCALL* notifyCompletion)(mp_completion_callback* self, int32_t result);
} mp_completion_callback_table;
MP_INTERFACE(mp_completion_callback);

/* ---- Tables the host implements ------------------------------------------ */

/* First-generation host (IMpUiHost). */
typedef struct mp_ui_host_table
{
    MP_UNKNOWN_OPERATIONS(mp_ui_host);
    /* 3: a pin's new raw value, size bytes at data (copy what you keep); voice 0. */
    int32_t(MP_STDCALL* writePinValue)(mp_ui_host* self, int32_t pinIndex, int32_t size, const void* data,
                                       int32_t voice);
} mp_ui_host_table;
MP_INTERFACE(mp_ui_host);

/* Second-generation host (IMpUiHost2): eleven operations. Positions 4 to 9 are
 * the host's own; the module never calls them. */
typedef struct mp_ui_host2_table
{
    MP_UNKNOWN_OPERATIONS(mp_ui_host2);
    /* 3: a pin's new raw value, size bytes at data (copy what you keep); voice 0. */
    int32_t(MP_STDCALL* writePinValue)(mp_ui_host2* self, int32_t pinIndex, int32_t size, const void* data,
                                       int32_t voice);
    int32_t(MP_STDCALL* hostOperation4)(mp_ui_host2* self);
    int32_t(MP_STDCALL* hostOperation5)(mp_ui_host2* self);
    int32_t(MP_STDCALL* hostOperation6)(mp_ui_host2* self);
    int32_t(MP_STDCALL* hostOperation7)(mp_ui_host2* self);
    int32_t(MP_STDCALL* hostOperation8)(mp_ui_host2* self);
    int32_t(MP_STDCALL* hostOperation9)(mp_ui_host2* self);
    /* 10: fill returnFullPath (its setBytes, during this call) with the full
     * path of the resource fileName of resourceType, or leave it empty. */
    int32_t(MP_STDCALL* resolveResourcePath)(mp_ui_host2* self, const char* fileName, const char* resourceType,
                                             mp_string* returnFullPath);
} mp_ui_host2_table;
MP_INTERFACE(mp_ui_host2);

/* The host's file dialog (IMpFilePicker), created by newFileDialog with one
 * reference that the module releases when the dialog has completed. */
typedef struct mp_file_picker_table
{
    MP_UNKNOWN_OPERATIONS(mp_file_picker);
    int32_t(MP_STDCALL* addFileType)(mp_file_picker* self, const char* extension, const char* description); /* 3 */
    int32_t(MP_STDCALL* presetFileName)(mp_file_picker* self, const char* fileName);                       /* 4 */
    int32_t(MP_STDCALL* presetFolder)(mp_file_picker* self, const char* folder);                           /* 5 */
    /* 6: show it; complete it through completion once, inside this call or later. */
    int32_t(MP_STDCALL* showDialog)(mp_file_picker* self, mp_completion_callback* completion);
    /* 7: fill returnPath with the chosen path; asked only inside the completion. */
    int32_t(MP_STDCALL* getChosenPath)(mp_file_picker* self, mp_string* returnPath);
} mp_file_picker_table;
MP_INTERFACE(mp_file_picker);

/* Dialog kinds for newFileDialog. */
enum
{
    MP_FILE_DIALOG_KIND_OPEN = 0,
    MP_FILE_DIALOG_KIND_SAVE = 1
};

/* The host's dialogs (IMpDialogProvider), asked of IMpUiHost2 by query. */
typedef struct mp_dialog_provider_table
{
    MP_UNKNOWN_OPERATIONS(mp_dialog_provider);
    /* 3: a new dialog of the kind with one reference for the module, or null. */
    int32_t(MP_STDCALL* newFileDialog)(mp_dialog_provider* self, int32_t dialogType,
                                       mp_file_picker** returnFileDialog);
} mp_dialog_provider_table;
MP_INTERFACE(mp_dialog_provider);

/* ---- Drawing objects and their hosts -------------------------------------- */

typedef struct mp_size
{
    int32_t width;
    int32_t height;
} mp_size;

/* The field order is the order in which the host lays out the rectangle. */
typedef struct mp_rect
{
    int32_t top;
    int32_t bottom;
    int32_t left;
    int32_t right;
} mp_rect;

/* A Win32 window handle (HWND). */
typedef void* mp_window_handle;

/* A drawing object with a child window of its own (IMpGraphicsWinGdi). */
typedef struct mp_graphics_win_gdi_table
{
    MP_UNKNOWN_OPERATIONS(mp_graphics_win_gdi);
    int32_t(MP_STDCALL* desiredSize)(mp_graphics_win_gdi* self, mp_size suggested, mp_size* returnSize); /* 3 */
    int32_t(MP_STDCALL* setBounds)(mp_graphics_win_gdi* self, mp_rect bounds);                           /* 4 */
    /* 5: opens the object's one child window inside parentWindow. */
    int32_t(MP_STDCALL* createChildWindow)(mp_graphics_win_gdi* self, mp_window_handle parentWindow,
                                           mp_window_handle* returnWindow);
    /* 6: closes it; call it before the last release. */
    int32_t(MP_STDCALL* destroyChildWindow)(mp_graphics_win_gdi* self);
} mp_graphics_win_gdi_table;
MP_INTERFACE(mp_graphics_win_gdi);

/* A drawing object whose surface the host composites (ISeGraphicsComposited). */
typedef struct mp_graphics_composited_table
{
    MP_UNKNOWN_OPERATIONS(mp_graphics_composited);
    int32_t(MP_STDCALL* entryPoint3)(mp_graphics_composited* self);                                         /* 3 */
    int32_t(MP_STDCALL* desiredSize)(mp_graphics_composited* self, mp_size suggested, mp_size* returnSize); /* 4 */
    int32_t(MP_STDCALL* setBounds)(mp_graphics_composited* self, mp_rect bounds);                           /* 5 */
    int32_t(MP_STDCALL* entryPoint6)(mp_graphics_composited* self);                                         /* 6 */
    int32_t(MP_STDCALL* entryPoint7)(mp_graphics_composited* self);                                         /* 7 */
    int32_t(MP_STDCALL* entryPoint8)(mp_graphics_composited* self);                                         /* 8 */
    int32_t(MP_STDCALL* entryPoint9)(mp_graphics_composited* self);                                         /* 9 */
    int32_t(MP_STDCALL* entryPoint10)(mp_graphics_composited* self);                                        /* 10 */
} mp_graphics_composited_table;
MP_INTERFACE(mp_graphics_composited);

/* The host side of a composited drawing object (IMpCompositedGfxHost). */
typedef struct mp_composited_gfx_host_table
{
    MP_UNKNOWN_OPERATIONS(mp_composited_gfx_host);
    /* 3: redraw the rectangle, or the whole surface when null. */
    int32_t(MP_STDCALL* invalidateRect)(mp_composited_gfx_host* self, const mp_rect* rect);
    /* 4: *captured nonzero while the object holds the mouse capture. */
    int32_t(MP_STDCALL* getCapture)(mp_composited_gfx_host* self, int32_t* captured);
    int32_t(MP_STDCALL* setCapture)(mp_composited_gfx_host* self);     /* 5 */
    int32_t(MP_STDCALL* releaseCapture)(mp_composited_gfx_host* self); /* 6 */
} mp_composited_gfx_host_table;
MP_INTERFACE(mp_composited_gfx_host);

/* The host sides of a windowed drawing object (IMpWindowGfxHost and
 * IMpWindowGfxHost2): the module asks for them and keeps them but calls
 * nothing beyond positions 0 to 2, so the rest of their tables is the host's. */
typedef struct mp_window_gfx_host_table
{
    MP_UNKNOWN_OPERATIONS(mp_window_gfx_host);
} mp_window_gfx_host_table;
MP_INTERFACE(mp_window_gfx_host);

/* The size text takes (measureText), and the pointer flags and text
 * alignments of the drawing tables below. */
typedef struct mp_size_f
{
    float width;
    float height;
} mp_size_f;

enum
{
    MP_POINTER_FLAG_LEFT = 0x1,
    MP_POINTER_FLAG_RIGHT = 0x2,
    MP_POINTER_FLAG_MIDDLE = 0x4,
    MP_POINTER_FLAG_SHIFT = 0x10000,
    MP_POINTER_FLAG_CONTROL = 0x20000,
    MP_POINTER_FLAG_ALT = 0x40000
};

enum
{
    MP_TEXT_ALIGNMENT_LEFT = 0,
    MP_TEXT_ALIGNMENT_CENTRE = 1,
    MP_TEXT_ALIGNMENT_RIGHT = 2,
    MP_TEXT_ALIGNMENT_TOP = 0,
    MP_TEXT_ALIGNMENT_MIDDLE = 4,
    MP_TEXT_ALIGNMENT_BOTTOM = 8
};

/* A composited object that draws (IMpCompositedDrawing), asked of the object
 * by query: it draws through the context the host lends for one call, and
 * takes the pointer's events in its own surface's coordinates. */
typedef struct mp_composited_drawing_table
{
    MP_UNKNOWN_OPERATIONS(mp_composited_drawing);
    /* 3: draws the whole surface into context, lent for this call only. */
    int32_t(MP_STDCALL* draw)(mp_composited_drawing* self, mp_drawing_context* context);
    /* 4 to 6: a button down, the pointer moved, a button up at (x, y); flags
     * are MP_POINTER_FLAG_*. MP_RESULT_UNSUPPORTED: the point is on nothing of
     * the object's. */
    int32_t(MP_STDCALL* onPointerDown)(mp_composited_drawing* self, int32_t flags, float x, float y);
    int32_t(MP_STDCALL* onPointerMove)(mp_composited_drawing* self, int32_t flags, float x, float y);
    int32_t(MP_STDCALL* onPointerUp)(mp_composited_drawing* self, int32_t flags, float x, float y);
} mp_composited_drawing_table;
MP_INTERFACE(mp_composited_drawing);

/* The drawing context a host lends for one draw call (IMpDrawingContext):
 * float pixels of the object's surface, sRGB colours with straight alpha from
 * 0 to 1; every argument checked, a refused one answering MP_RESULT_FAIL and
 * drawing nothing (DrawingContext.h has each contract). */
typedef struct mp_drawing_context_table
{
    MP_UNKNOWN_OPERATIONS(mp_drawing_context);
    int32_t(MP_STDCALL* setColour)(mp_drawing_context* self, float red, float green, float blue, float alpha); /* 3 */
    int32_t(MP_STDCALL* setLineWidth)(mp_drawing_context* self, float width);                                 /* 4 */
    int32_t(MP_STDCALL* fillRect)(mp_drawing_context* self, float x, float y, float width, float height);     /* 5 */
    int32_t(MP_STDCALL* strokeRect)(mp_drawing_context* self, float x, float y, float width, float height);   /* 6 */
    int32_t(MP_STDCALL* fillRoundedRect)(mp_drawing_context* self, float x, float y, float width, float height,
                                         float radius); /* 7 */
    int32_t(MP_STDCALL* strokeRoundedRect)(mp_drawing_context* self, float x, float y, float width, float height,
                                           float radius);                                                     /* 8 */
    int32_t(MP_STDCALL* fillEllipse)(mp_drawing_context* self, float x, float y, float width, float height);   /* 9 */
    int32_t(MP_STDCALL* strokeEllipse)(mp_drawing_context* self, float x, float y, float width, float height); /* 10 */
    int32_t(MP_STDCALL* beginPath)(mp_drawing_context* self);                                                  /* 11 */
    int32_t(MP_STDCALL* moveTo)(mp_drawing_context* self, float x, float y);                                   /* 12 */
    int32_t(MP_STDCALL* lineTo)(mp_drawing_context* self, float x, float y);                                   /* 13 */
    int32_t(MP_STDCALL* cubicTo)(mp_drawing_context* self, float x1, float y1, float x2, float y2, float x,
                                 float y);                                                                     /* 14 */
    int32_t(MP_STDCALL* closePath)(mp_drawing_context* self);                                                  /* 15 */
    int32_t(MP_STDCALL* fillPath)(mp_drawing_context* self);                                                   /* 16 */
    int32_t(MP_STDCALL* strokePath)(mp_drawing_context* self);                                                 /* 17 */
    /* 18: one line of UTF-8 text (byteCount bytes) at size pixels in the
     * rectangle, placed by alignment (MP_TEXT_ALIGNMENT_*). */
    int32_t(MP_STDCALL* drawText)(mp_drawing_context* self, const char* utf8, int32_t byteCount, float size, float x,
                                  float y, float width, float height, int32_t alignment);
    /* 19: the size that text takes at that size. */
    int32_t(MP_STDCALL* measureText)(mp_drawing_context* self, const char* utf8, int32_t byteCount, float size,
                                     mp_size_f* returnSize);
    int32_t(MP_STDCALL* pushClip)(mp_drawing_context* self, float x, float y, float width, float height); /* 20 */
    int32_t(MP_STDCALL* popClip)(mp_drawing_context* self);                                                /* 21 */
    int32_t(MP_STDCALL* pushTranslation)(mp_drawing_context* self, float dx, float dy);                    /* 22 */
    int32_t(MP_STDCALL* popTranslation)(mp_drawing_context* self);                                         /* 23 */
} mp_drawing_context_table;
MP_INTERFACE(mp_drawing_context);

#ifdef __cplusplus
}
#endif

#endif /* MPSDK_MODULE_INTERFACES_C_H */
