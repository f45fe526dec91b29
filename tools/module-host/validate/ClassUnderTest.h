#pragma once

// What the object-level groups share: the library loaded, its factory, a
// validator host, and creation of the class named on the command line.

#include <memory>
#include <optional>

#include "CheckGroups.h"
#include "ModuleUnderTest.h"
#include "ValidatorHost.h"

namespace module_host::validate
{
class ClassUnderTest
{
public:
    // Loads the module; reachable() says whether a factory was found.
    explicit ClassUnderTest(GroupContext& context, HostShape shape = {});
    ~ClassUnderTest();

    bool reachable() const { return factoryUnderTest != nullptr; }
    const std::string& whyUnreachable() const { return problem; }
    FactoryUnderTest& factory() { return *factoryUnderTest; }
    ValidatorHost& host() { return validatorHost; }

    // A new object of the class, or null (the answer in answer).
    gmpi::IMpUnknown* create(int32_t& answer);
    // A new GUI object with the validator host attached; empty when the class
    // cannot be created or answers no GUI interface (why in problem).
    std::unique_ptr<GuiUnderTest> createAttached(std::string& problem);

private:
    GroupContext& context;
    ValidatorHost validatorHost;
    LibraryUnderTest module;
    std::unique_ptr<FactoryUnderTest> factoryUnderTest;
    std::string problem;
};

// Skips the check (and answers true) when no object of the class can be made.
bool skipWithout(Check& check, ClassUnderTest& tested);
} // namespace module_host::validate
