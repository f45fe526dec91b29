/*
 * Reads the diagnostics a module's factory may offer and treats them as optional: without them the
 * reading methods return an empty or zero result instead of failing. The interface is queried once
 * in the constructor, held by one reference and given back in the destructor.
 */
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
        // A successful query comes with a reference, which must go back although the pointer is
        // not used.
        static_cast<gmpi::IMpUnknown*>(pointer)->release();
        return;
    }
    pointer = nullptr;
    if (factory->queryInterface(gmpi::MP_IID_MODULE_DIAGNOSTICS, &pointer) == gmpi::MpResultOk && pointer)
        diagnostics = static_cast<gmpi::IMpModuleDiagnostics*>(pointer);
}

ModuleDiagnosticsReader::~ModuleDiagnosticsReader()
{
    if (diagnostics)
        diagnostics->release();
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
