// module-host: loads a module library by path and drives its
// "Orvik-Text File" class (or another, --class) through the binary interface, as a host would.

#include <exception>
#include <iostream>

#include "CommandLine.h"
#include "HostCommands.h"
#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include "HostPlatform.h"
#include "validate/ValidateCommand.h"
#include "driving/DriveCommand.h"
#include "rendering/RenderCommand.h"
#include "rendering/ShowCommand.h"
#include "validate/ValidateOptions.h"

using namespace module_host;

// The exit status is 2 when CommandLine::parse rejects the arguments and 1 when an exception
// reaches the outer handlers or the final flush fails. Otherwise it is whatever the chosen command
// returned.
int main(int argc, char** argv)
{
    try
    {
        system::prepareStandardStreams();
        const std::vector<std::string> arguments = system::commandLineArguments(argc, argv);
        // The tests run in this order and the first match takes the whole argument list.
        // CommandLine::parse therefore sees only command lines that none of the four commands
        // claimed.
        if (validate::isValidateCommand(arguments))
            return validate::runValidateCommand(arguments);
        if (drive::isDriveCommand(arguments))
            return drive::runDriveCommand(arguments);
        if (render::isRenderCommand(arguments))
            return render::runRenderCommand(arguments);
        if (render::isShowCommand(arguments))
            return render::runShowCommand(arguments);
        CommandLine line;
        // The inner try covers parsing alone, so the usage hint and status 2 are given for wrong
        // arguments and not for a failure while the commands run.
        try
        {
            line = CommandLine::parse(arguments);
        }
        catch (const UsageError& error)
        {
            std::cerr << programName << ": " << error.what() << '\n'
                      << usageLine() << '\n'
                      << "Try '" << programName << " --help' for more information.\n";
            return 2;
        }
        const int status = HostCommands(line, std::cout, std::cerr).run();
        // What was printed must have reached its destination.
        if (!(std::cout << std::flush))
        {
            std::cerr << programName << ": cannot write standard output\n";
            return 1;
        }
        return status;
    }
    catch (const HostError& error)
    {
        // Handlers are tried in order, so a HostError is printed with its own text, without the
        // "unexpected failure" prefix.
        std::cerr << programName << ": " << error.what() << '\n';
    }
    catch (const std::exception& error)
    {
        std::cerr << programName << ": unexpected failure: " << error.what() << '\n';
    }
    catch (...)
    {
        std::cerr << programName << ": unexpected failure\n";
    }
    return 1;
}
