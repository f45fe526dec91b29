#pragma once

// The four commands of module-host. Each answers the exit status; failures
// the user must hear about are thrown as HostError.

#include <ostream>
#include <string>

#include <mpsdk/host/HostError.h>
#include "CommandLine.h"
#include "FileChooser.h"
#include "HostKit.h"
#include <mpsdk/host/ModuleDescriptionReader.h>
#include <mpsdk/host/ModuleFactory.h>

namespace module_host
{
class TextFileSession;

class HostCommands
{
public:
    HostCommands(const CommandLine& line, std::ostream& out, std::ostream& diagnostics)
        : line(line), out(out), diagnostics(diagnostics)
    {
    }

    int run();

private:
    int info();
    int open();
    int load();
    int save();

    // What the module tells of its own mistakes through its factory's
    // diagnostics, when it answers them: registration problems and contained
    // failures.
    void printDiagnostics(const ModuleFactory& factory);
    // A class as its module describes it: generation, drawing, its pins.
    void printDescribedClass(const mpsdk::host::DescribedClass& entry);

    // How the dialogs will be answered: FILE, a prompt, or cancel.
    FileChooser::Mode dialogMode() const;
    // Throws HostError when FILE is not UTF-8 or, for reading, cannot be read.
    void checkFile(bool forReading) const;
    // The failure of a read that ran out of memory, with the file's size.
    static HostError outOfMemory(const std::string& fileName);
    // Prints the text the module sent on its text pin after reading fileName.
    int printText(const TextFileSession& session, const std::string& fileName) const;
    // Writes the text to standard output; a failed write is a HostError.
    void writeOut(const std::string& text) const;
    // The text to save, from --text or standard input; checked to be UTF-8.
    std::string textToSave() const;

    const CommandLine& line;
    std::ostream& out;
    std::ostream& diagnostics;
};
} // namespace module_host
