/*
 * Holds the fixed table of interface names and identifiers, writes an identifier in registry form,
 * and asks a live object which entries of the table it answers. The probe walks the table in
 * order, so its result has the table's order, and an identifier absent from the table is not asked
 * for.
 */
#include "KnownInterfaces.h"

#include <cstdio>

#include <mpsdk/interfaces/Unknown.h>
#include <mpsdk/interfaces/Interfaces.h>

namespace module_host
{
std::span<const KnownInterface> knownInterfaces()
{
    // Static storage keeps the returned span valid after the call. The entries hold addresses of
    // the identifiers, not copies.
    static const KnownInterface table[] = {
        {"IMpUnknown", &gmpi::MP_IID_UNKNOWN},
        {"IMpFactory", &gmpi::MP_IID_FACTORY},
        {"IMpFactory2", &gmpi::MP_IID_FACTORY2},
        {"IMpUserInterface", &gmpi::MP_IID_GUI_PLUGIN},
        {"IMpLegacyInitialization", &gmpi::MP_IID_LEGACY_INITIALIZATION},
        {"IMpUserInterface2", &gmpi::MP_IID_GUI_PLUGIN2},
        {"IMpUserInterface2B", &gmpi::MP_IID_GUI_PLUGIN2B},
        {"IMpGraphicsWinGdi", &gmpi::MP_IID_GRAPHICS_WIN_GDI},
        {"ISeGraphicsComposited", &gmpi::SE_IID_GRAPHICS_COMPOSITED},
        {"IString", &gmpi::MP_IID_RETURNSTRING},
        {"ICompletionCallback", &gmpi_gui::MP_IID_COMPLETION_CALLBACK},
        {"IMpUiHost", &gmpi::MP_IID_UI_HOST},
        {"IMpUiHost2", &gmpi::MP_IID_UI_HOST2},
        {"IMpDialogProvider", &gmpi::MP_IID_DIALOG_PROVIDER},
        {"IMpCompositedGfxHost", &gmpi::MP_IID_COMPOSITED_GFX_HOST},
        {"IMpWindowGfxHost", &gmpi::MP_IID_WINDOW_GFX_HOST},
        {"IMpWindowGfxHost2", &gmpi::MP_IID_WINDOW_GFX_HOST2},
        {"IMpModuleDiagnostics", &gmpi::MP_IID_MODULE_DIAGNOSTICS},
        {"IMpModuleDiagnostics2", &gmpi::MP_IID_MODULE_DIAGNOSTICS2},
        {"IMpModuleDescription", &gmpi::MP_IID_MODULE_DESCRIPTION},
        {"IMpCompositedDrawing", &gmpi::MP_IID_COMPOSITED_DRAWING},
        {"IMpDrawingContext", &gmpi::MP_IID_DRAWING_CONTEXT},
    };
    return table;
}

std::string registryForm(const gmpi::MpGuid& id)
{
    // The form takes 38 characters: two braces, four hyphens and 32 hex digits. With the closing
    // null that is 39, so 40 is enough.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(id.data1), static_cast<unsigned>(id.data2), static_cast<unsigned>(id.data3),
                  id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6],
                  id.data4[7]);
    return text;
}

std::vector<KnownInterface> interfacesAnsweredBy(gmpi::IMpUnknown* object)
{
    std::vector<KnownInterface> answered;
    for (const KnownInterface& known : knownInterfaces())
    {
        void* pointer = nullptr;
        // An interface counts only when the call succeeds and also yields a pointer, so the
        // release below does not run on null.
        if (object->queryInterface(*known.id, &pointer) == gmpi::MpResultOk && pointer)
        {
            answered.push_back(known);
            // The cast relies on each interface in the table starting with the methods of
            // IMpUnknown.
            static_cast<gmpi::IMpUnknown*>(pointer)->release();
        }
    }
    return answered;
}
} // namespace module_host
