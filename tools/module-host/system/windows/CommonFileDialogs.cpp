#include "CommonFileDialogs.h"

#include <objbase.h>
#include <shobjidl.h>

#include <vector>

#include <mpsdk/host/HostFilePicker.h>
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/interfaces/Dialogs.h>

namespace module_host
{
namespace
{
std::wstring wide(const std::string& utf8)
{
    const std::u16string units = utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string lastNonEmpty(const std::vector<std::string>& values)
{
    for (auto value = values.rbegin(); value != values.rend(); ++value)
        if (!value->empty())
            return *value;
    return {};
}

// The dialog being shown: the newest of its kind the module holds.
const HostFilePicker* shownDialog(FileDialogs* dialogs, int32_t kind)
{
    if (!dialogs)
        return nullptr;
    const auto& all = dialogs->all();
    for (auto dialog = all.rbegin(); dialog != all.rend(); ++dialog)
        if ((*dialog)->kind() == kind && (*dialog)->references() > 0)
            return dialog->get();
    return nullptr;
}

// COM for the thread, as long as the dialog is open.
class ComOnThread
{
public:
    ComOnThread() : started(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComOnThread()
    {
        if (started)
            CoUninitialize();
    }

private:
    bool started;
};
} // namespace

DialogAnswer CommonFileDialogs::answer(int32_t dialogKind)
{
    auto& waiting = given[dialogKind];
    if (!waiting.empty())
    {
        std::string path = std::move(waiting.front());
        waiting.pop_front();
        trace.line(std::string("host: the ") + fileDialogKindName(dialogKind) + " dialog is answered by the command line");
        return DialogAnswer::confirm(std::move(path));
    }

    const bool saving = dialogKind == MP_FILE_DIALOG_SAVE;
    ComOnThread com;
    IFileDialog* dialog = nullptr;
    const HRESULT made = CoCreateInstance(saving ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                          CLSCTX_INPROC_SERVER, saving ? IID_IFileSaveDialog : IID_IFileOpenDialog,
                                          reinterpret_cast<void**>(&dialog));
    if (FAILED(made) || !dialog)
    {
        trace.line("host: the system's file dialog could not be made; the dialog is cancelled");
        return DialogAnswer::cancel();
    }
    if (const HostFilePicker* asked = shownDialog(dialogs, dialogKind))
    {
        const HostFilePicker::Record& record = asked->record();
        // Each type the module named, then every file.
        std::vector<std::wstring> texts;
        for (const auto& [extension, description] : record.fileTypes)
            if (!extension.empty() && extension != "*")
            {
                texts.push_back(wide((description.empty() ? std::string() : description + " ") + "(*." + extension + ")"));
                texts.push_back(wide("*." + extension));
            }
        if (!texts.empty())
        {
            texts.push_back(L"All files");
            texts.push_back(L"*.*");
            std::vector<COMDLG_FILTERSPEC> types;
            for (size_t i = 0; i + 1 < texts.size(); i += 2)
                types.push_back(COMDLG_FILTERSPEC{texts[i].c_str(), texts[i + 1].c_str()});
            dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
            const std::string first = record.fileTypes.front().first;
            dialog->SetDefaultExtension(wide(first).c_str());
        }
        const std::string folder = lastNonEmpty(record.presetFolders);
        if (!folder.empty())
        {
            IShellItem* place = nullptr;
            if (SUCCEEDED(SHCreateItemFromParsingName(wide(folder).c_str(), nullptr, IID_IShellItem,
                                                      reinterpret_cast<void**>(&place))) &&
                place)
            {
                dialog->SetFolder(place);
                place->Release();
            }
        }
        const std::string name = lastNonEmpty(record.presetFileNames);
        if (!name.empty())
            dialog->SetFileName(wide(name).c_str());
    }
    dialog->SetTitle(saving ? L"Save File" : L"Open File");
    trace.line(std::string("host: the system's ") + (saving ? "save" : "open") + " dialog is open");
    DialogAnswer answered = DialogAnswer::cancel();
    if (SUCCEEDED(dialog->Show(parent)))
    {
        IShellItem* chosen = nullptr;
        if (SUCCEEDED(dialog->GetResult(&chosen)) && chosen)
        {
            PWSTR path = nullptr;
            if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path)
            {
                const std::wstring text(path);
                answered = DialogAnswer::confirm(utf8FromUtf16(std::u16string(text.begin(), text.end())));
                CoTaskMemFree(path);
            }
            else
                trace.line("host: the chosen item has no path in the file system; the dialog is cancelled");
            chosen->Release();
        }
    }
    dialog->Release();
    return answered;
}
} // namespace module_host
