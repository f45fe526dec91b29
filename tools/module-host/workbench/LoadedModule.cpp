#include "workbench/LoadedModule.h"

#include <mpsdk/host/HostError.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/WindowedDrawing.h>

namespace module_host
{
namespace
{
bool answers(gmpi::IMpUnknown* object, const gmpi::MpGuid& iid)
{
    void* pointer = nullptr;
    if (object->queryInterface(iid, &pointer) != gmpi::MpResultOk || !pointer)
        return false;
    static_cast<gmpi::IMpUnknown*>(pointer)->release();
    return true;
}
} // namespace

LoadedModule::LoadedModule(const std::string& path, const std::u16string& classId, int32_t subType,
                           HostEvents& events, DialogAnswers& dialogs, const ResourceFolder& resources,
                           Trace& callTrace)
    : trace(callTrace),
      library(path),
      factory(library.factoryEntry()),
      diagnostics(factory.entryObject()),
      host(events, dialogs, resources, callTrace)
{
    gmpi::IMpUnknown* created = factory.create(classId.c_str(), subType, host.asUnknown());
    if (answers(created, gmpi::interfaceId<gmpi::IMpUserInterface2B>))
    {
        secondGeneration.emplace(created);
        return;
    }
    const bool composited = answers(created, gmpi::interfaceId<ISeGraphicsComposited>) &&
                            answers(created, gmpi::interfaceId<IMpCompositedDrawing>);
    if (!composited && answers(created, gmpi::MP_IID_GRAPHICS_WIN_GDI))
    {
        created->release();
        throw HostError("show: the object draws in a child window of its own (IMpGraphicsWinGdi), which needs "
                        "Windows; this workbench shows composited drawing objects");
    }
    if (composited)
    {
        auto object = std::make_unique<CompositedObject>(created, trace);
        drawing = object.get();
        firstGeneration = std::move(object);
    }
    else
        firstGeneration = std::make_unique<FirstGenerationObject>(created, trace);
}

LoadedModule::~LoadedModule()
{
    int32_t remaining = 0;
    if (secondGeneration)
        remaining = secondGeneration->releaseAll();
    else if (firstGeneration)
        remaining = firstGeneration->releaseAll();
    if (remaining != 0)
        trace.line("host: leak: the object still counts " + std::to_string(remaining) +
                   " references after the host gave back its own");
    for (const std::string& leak : host.dialogs().unreleased())
        trace.line("host: leak: " + leak);
    // Dialogs the module still holds open are let go without a word: their
    // callbacks may have ended with the object.
    for (const auto& dialog : host.dialogs().all())
        dialog->abandon();
}

const char* LoadedModule::kindOfObject() const
{
    if (secondGeneration)
        return "a second-generation object";
    return drawing ? "a composited drawing object" : "a first-generation object that does not draw";
}

void LoadedModule::start()
{
    if (secondGeneration)
        secondGeneration->attach(host.asUnknown());
    else
        firstGeneration->attach(host.asUnknown());
}

void LoadedModule::deliver(int32_t pin, std::string_view rawValue)
{
    trace.line("call: receivePinValue(" + std::to_string(pin) + "), onPinUpdate(" + std::to_string(pin) + ")");
    if (secondGeneration)
        secondGeneration->deliver(pin, rawValue);
    else
        firstGeneration->deliver(pin, rawValue);
}

void LoadedModule::update(int32_t pin)
{
    trace.line("call: onPinUpdate(" + std::to_string(pin) + ")");
    if (secondGeneration)
        secondGeneration->update(pin);
    else
        firstGeneration->update(pin);
}

MpSize LoadedModule::place(MpSize size)
{
    return drawing ? drawing->place(size) : size;
}

int32_t LoadedModule::pointer(int action, int32_t flags, float x, float y)
{
    return drawing ? drawing->pointer(action, flags, x, y) : gmpi::MpResultUnsupported;
}

int32_t LoadedModule::draw(IMpDrawingContext* context)
{
    return drawing ? drawing->draw(context) : gmpi::MpResultOk;
}

std::vector<std::string> LoadedModule::newMessages()
{
    std::vector<std::string> messages;
    if (!diagnostics.available())
        return messages;
    if (!problemsRead)
    {
        problemsRead = true;
        for (const std::string& problem : diagnostics.registrationProblems())
            messages.push_back("module: registration problem: " + problem);
    }
    const int32_t failures = diagnostics.failureCount();
    if (failures > failuresRead)
    {
        messages.push_back("module: contained failure" +
                           (failures - failuresRead > 1 ? " (" + std::to_string(failures - failuresRead) + " new)"
                                                        : std::string()) +
                           ": " + diagnostics.lastFailure());
        failuresRead = failures;
    }
    return messages;
}
} // namespace module_host
