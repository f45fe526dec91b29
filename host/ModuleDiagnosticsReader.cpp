#include <mpsdk/host/ModuleDiagnosticsReader.h>

#include <mpsdk/interfaces/Diagnostics.h>

namespace mpsdk::host
{
ModuleDiagnosticsReader::ModuleDiagnosticsReader(gmpi::IMpUnknown* factory)
{
    if (factory == nullptr)
        return;
    // A factory that also answers an identifier one bit away answers
    // anything: its tables are not the diagnostics', so none are read.
    gmpi::MpGuid nearMiss = gmpi::MP_IID_MODULE_DIAGNOSTICS;
    nearMiss.data4[7] ^= 1;
    void* pointer = nullptr;
    if (factory->queryInterface(nearMiss, &pointer) == gmpi::MpResultOk && pointer)
    {
        static_cast<gmpi::IMpUnknown*>(pointer)->release();
        return;
    }
    pointer = nullptr;
    if (factory->queryInterface(gmpi::MP_IID_MODULE_DIAGNOSTICS, &pointer) == gmpi::MpResultOk && pointer)
        diagnostics = static_cast<gmpi::IMpModuleDiagnostics*>(pointer);
    pointer = nullptr;
    if (diagnostics && factory->queryInterface(gmpi::MP_IID_MODULE_DIAGNOSTICS2, &pointer) == gmpi::MpResultOk &&
        pointer)
        diagnostics2 = static_cast<gmpi::IMpModuleDiagnostics2*>(pointer);
}

ModuleDiagnosticsReader::~ModuleDiagnosticsReader()
{
    if (diagnostics)
        diagnostics->release();
    if (diagnostics2)
        diagnostics2->release();
}

int32_t ModuleDiagnosticsReader::messageCount() const
{
    int32_t count = 0;
    if (!diagnostics2 || diagnostics2->getMessageCount(&count) != gmpi::MpResultOk)
        return 0;
    return count;
}

std::vector<std::string> ModuleDiagnosticsReader::messagesFrom(int32_t first) const
{
    std::vector<std::string> messages;
    const int32_t count = messageCount();
    for (int32_t number = first < 0 ? 0 : first; number < count; ++number)
    {
        char text[gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY + 1] = {};
        if (diagnostics2->getMessage(number, gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY, text) == gmpi::MpResultOk)
            messages.push_back(text); // the extra byte stays 0, whatever the module wrote
    }
    return messages;
}

std::vector<std::string> ModuleDiagnosticsReader::registrationProblems() const
{
    std::vector<std::string> problems;
    int32_t count = 0;
    if (!diagnostics || diagnostics->getRegistrationProblemCount(&count) != gmpi::MpResultOk)
        return problems;
    for (int32_t i = 0; i < count; ++i)
    {
        // The module is told a capacity one less than the buffer's size, and the buffer starts
        // zeroed, so the text is empty when nothing is written.
        char text[gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY + 1] = {};
        diagnostics->getRegistrationProblem(i, gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY, text);
        problems.push_back(text); // the extra byte stays 0, whatever the module wrote
    }
    return problems;
}

// ModuleFactory::create compares this count before and after a creation call to learn whether that
// call added a failure.
int32_t ModuleDiagnosticsReader::failureCount() const
{
    int32_t count = 0;
    if (!diagnostics || diagnostics->getFailureCount(&count) != gmpi::MpResultOk)
        return 0;
    return count;
}

std::string ModuleDiagnosticsReader::lastFailure() const
{
    char text[gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY + 1] = {};
    if (diagnostics)
        diagnostics->getLastFailure(gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY, text);
    return text;
}
} // namespace mpsdk::host
