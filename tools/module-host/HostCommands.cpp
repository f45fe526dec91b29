/*
 * Runs one command against a module and turns what comes back into printed text, an exit status or
 * a HostError. Opening and loading check a given file, drive a session through its pins and end in
 * printText(), which writes the text or works out why none came. Saving validates its text first
 * and judges the result by the pulse on the save-done pin. These three call finish() on the
 * session before they read results from the chooser or the pins. The info command needs no
 * session: it creates and releases the objects itself.
 */
#include "HostCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "HostKit.h"
#include <mpsdk/host/HostObject.h>
#include <mpsdk/host/HostError.h>
#include "HostPlatform.h"
#include "TextFileSession.h"
#include "KnownInterfaces.h"
#include <mpsdk/host/ModuleFactory.h>
#include <mpsdk/host/ModuleDescriptionReader.h>
#include <mpsdk/host/ModuleDiagnosticsReader.h>
#include <mpsdk/host/ModuleLibrary.h>
#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResourceFolder.h>
#include "SaveOutcome.h"
#include <mpsdk/host/TextEncoding.h>
#include "TextFilePins.h"
#include <mpsdk/host/Trace.h>
#include <mpsdk/host/Utf8Paths.h>
#include <mpsdk/interfaces/Unknown.h>

namespace module_host
{
namespace
{
// A text pin's value is 2 bytes per unit under a signed 32-bit byte count.
constexpr size_t maxTextUnits = 0x3FFFFFFF;
// The most UTF-8 bytes such a text can take.
constexpr uintmax_t maxUtf8Bytes = 3 * uintmax_t{maxTextUnits};

// Reads at most limit bytes of the file into content; false when reading
// fails.
bool readUpTo(const std::filesystem::path& path, size_t limit, std::string& content)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    // The whole limit is allocated up front, so a large file can throw bad_alloc here; open() and
    // load() turn that into the out-of-memory message.
    content.resize(limit);
    stream.read(content.data(), static_cast<std::streamsize>(limit));
    // A file shorter than limit sets the end and fail bits but not bad, so it still counts as
    // read.
    if (stream.bad())
        return false;
    // Cut to what arrived: a limit of 10 on a file that has shrunk to 6 bytes leaves 6.
    content.resize(static_cast<size_t>(stream.gcount()));
    // One byte more tells a file that was empty when measured (as under
    // /proc) from one that is.
    if (limit == 0)
    {
        char probe = 0;
        if (stream.read(&probe, 1).gcount() == 1)
            content.push_back(probe);
        if (stream.bad())
            return false;
    }
    return true;
}

std::string invalidUtf8Message(const std::string& what, const std::string& text, size_t offset)
{
    char byte[8];
    // The cast keeps a byte such as 0xC3 from being sign-extended where char is signed, which
    // would print more than two digits.
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[offset]));
    return what + " is not UTF-8 text: invalid byte " + byte + " at offset " + std::to_string(offset);
}

std::string readStandardInput()
{
    std::string text;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        text.append(buffer, got);
    // fread answers 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(stdin))
        throw HostError("cannot read standard input");
    return text;
}

std::string cancelledMessage(const char* dialog, FileChooser::Mode mode)
{
    if (mode == FileChooser::Mode::Cancel)
        return std::string(dialog) + " dialog cancelled: no FILE given and no terminal to ask at";
    return std::string(dialog) + " dialog cancelled: no file chosen";
}
} // namespace

int HostCommands::run()
{
    switch (line.command)
    {
    case Command::Info:
        return info();
    case Command::Open:
        return open();
    case Command::Load:
        return load();
    case Command::Save:
        return save();
    case Command::Version:
        out << versionText();
        return 0;
    // Help leaves the switch for the text below it.
    case Command::Help:
        break;
    }
    out << helpText();
    return 0;
}

int HostCommands::info()
{
    ModuleLibrary library(line.module);
    ModuleFactory factory(library.factoryEntry());
    const ModuleFactory::SdkInfo sdk = factory.sdkInfo();

    out << "module:            " << library.path() << '\n'
        << "interface version: " << sdk.version << '\n'
        << "build:             " << sdk.buildText << '\n'
        << "factory answers:  ";
    for (const KnownInterface& known : interfacesAnsweredBy(factory.entryObject()))
        out << ' ' << known.name;
    out << '\n';

    // Without --class, every class the module describes; with it, or from a
    // module that describes nothing, the one class.
    const auto described = readModuleDescription(factory.entryObject());
    std::vector<std::pair<std::u16string, int32_t>> classes;
    if (described && !line.classGiven)
    {
        out << "classes:           " << described->size() << '\n';
        for (const DescribedClass& entry : *described)
            classes.emplace_back(entry.identifier, entry.subType);
    }
    else
        classes.emplace_back(line.classId, line.classSubType);

    Trace trace(diagnostics, line.trace);
    PinRecorder pins(trace);
    // The host object needs a chooser; in this mode each dialog gets a cancel.
    FileChooser chooser(FileChooser::Mode::Cancel, {}, diagnostics);
    ResourceFolder resources(line.resources);
    // Declared after the four objects it is given, so it is destroyed before them.
    HostObject host(pins, chooser, resources, trace);

    // Listing the module's classes, one that cannot be created is told and
    // the others still listed; the run then fails.
    const bool listing = described && !line.classGiven;
    bool anyRefused = false;
    for (const auto& [classId, subType] : classes)
    {
        const std::string className = utf8FromUtf16(classId);
        gmpi::IMpUnknown* object = nullptr;
        try
        {
            object = factory.create(classId.c_str(), subType, host.asUnknown());
        }
        catch (const HostError& error)
        {
            out << '"' << className << "\": cannot be created\n";
            if (!listing)
            {
                // Printed before the exception leaves, since the module's own record may tell more
                // about why the creation failed.
                printDiagnostics(factory);
                out << std::flush;
                throw;
            }
            // Flushed so that the refusal stands before its reason when both streams go to the
            // same terminal.
            out << std::flush;
            diagnostics << programName << ": " << error.what() << '\n';
            anyRefused = true;
            continue;
        }
        out << '"' << className << "\": can be created (sub-type " << subType << ")\n";
        // A class asked for with --class may be missing from the description; it then gets no pin
        // table, but its interfaces are still listed.
        if (const DescribedClass* entry = described ? findDescribedClass(*described, classId, subType) : nullptr)
            printDescribedClass(*entry);

        const char* label = "object answers:   ";
        for (const KnownInterface& known : interfacesAnsweredBy(object))
        {
            out << label << ' ' << registryForm(*known.id) << ' ' << known.name << '\n';
            // Later rows get blanks of the same width, so the label stands only before the first
            // interface.
            label = "                  ";
        }
        // The host gives back the one reference it got from create(), so 0 is expected. Another
        // count is traced as a leak and leaves the exit status as it is.
        const int32_t remaining = object->release();
        if (remaining != 0)
            trace.line("host: leak: the object still counts " + std::to_string(remaining) +
                       " references after the host gave back its own");
    }
    printDiagnostics(factory);
    return anyRefused ? 1 : 0;
}

void HostCommands::printDescribedClass(const DescribedClass& entry)
{
    out << "  " << generationText(entry.generation) << ", " << drawingText(entry.drawing) << ", "
        << entry.pins.size() << (entry.pins.size() == 1 ? " pin" : " pins") << '\n';
    // The name column is as wide as the longest name, but at least 4. With "in" and "volume" it is
    // 6, and "in" is followed by four blanks of padding.
    size_t nameWidth = 4;
    for (const DescribedPin& pin : entry.pins)
        nameWidth = std::max(nameWidth, pin.name.size());
    for (const DescribedPin& pin : entry.pins)
    {
        const std::string kind = pin.kind ? kindName(*pin.kind) : "kind " + std::to_string(pin.kindCode);
        std::string index = std::to_string(pin.index);
        // The subtraction is unsigned, so index and kind are tested first: index 1000 has four
        // digits, and 3 - 4 would wrap to a huge count. The name needs no such test, as nameWidth
        // is never less than its size.
        out << "  pin " << index << std::string(index.size() < 3 ? 3 - index.size() : 0, ' ') << ' ' << pin.name
            << std::string(nameWidth - pin.name.size(), ' ') << "  " << kind
            << std::string(kind.size() < 4 ? 4 - kind.size() : 0, ' ') << "  " << directionText(pin.direction)
            << '\n';
    }
}

void HostCommands::printDiagnostics(const ModuleFactory& factory)
{
    // After the object was made: a pin registered twice is noticed by its
    // constructor.
    const ModuleDiagnosticsReader record(factory.entryObject());
    // Without a record nothing is printed, not even "none", which would say that the module had
    // reported no problems.
    if (!record.available())
        return;
    const std::vector<std::string> problems = record.registrationProblems();
    const char* label = "registration problems:";
    if (problems.empty())
        out << label << " none\n";
    for (const std::string& problem : problems)
    {
        out << label << ' ' << problem << '\n';
        label = "                      ";
    }
    const int32_t failures = record.failureCount();
    out << "contained failures:    ";
    if (failures == 0)
        out << "none\n";
    else
        out << failures << ", the last: " << quotedText(record.lastFailure()) << '\n';
}

int HostCommands::open()
{
    // A wrong FILE is refused before the session loads the module. Without FILE there is nothing
    // to check yet; a path typed at the prompt is checked by the chooser.
    if (line.file)
        checkFile(true);
    // Made outside the try block, because the handler below still reads the last choice.
    FileChooser chooser(dialogMode(), line.file.value_or(std::string()), diagnostics);
    // A text too large for the memory left fails wherever it meets it: in
    // the module, while the pins carry it, or here.
    try
    {
        TextFileSession session(line, chooser, diagnostics);
        session.object().pressAndRelease(text_file_pins::openButton);
        session.finish();

        // No dialog and a cancelled one both leave lastChoice() empty, so the count is tested
        // first to tell them apart.
        if (chooser.dialogsShown() == 0)
            throw HostError("the module showed no open dialog");
        if (!chooser.lastChoice())
            throw HostError(cancelledMessage("open", chooser.answering()));
        return printText(session, *chooser.lastChoice());
    }
    catch (const std::bad_alloc&)
    {
        // Memory ran out before a file was chosen. There is no file to name, so the exception goes
        // on unchanged.
        if (!chooser.lastChoice())
            throw;
        throw outOfMemory(*chooser.lastChoice());
    }
}

int HostCommands::load()
{
    // FILE must be set for this command: checkFile() and the lines below dereference it without a
    // test.
    checkFile(true);
    FileChooser chooser(FileChooser::Mode::Cancel, {}, diagnostics);
    try
    {
        TextFileSession session(line, chooser, diagnostics);
        // The name is delivered before the trigger, so that it is in place when the load is set
        // off.
        session.object().deliver(text_file_pins::fileName, textWireForm(utf16FromUtf8(*line.file)));
        session.object().deliver(text_file_pins::loadTrigger, intWireForm(1));
        session.finish();
        return printText(session, *line.file);
    }
    catch (const std::bad_alloc&)
    {
        throw outOfMemory(*line.file);
    }
}

HostError HostCommands::outOfMemory(const std::string& fileName)
{
    std::error_code error;
    // The form with an error code does not throw for a file whose size cannot be read, so the
    // memory failure is still the one reported. A size of 100 gives "the file holds 100 bytes,
    // more than the memory left"; without a size the message says only "the file".
    const uintmax_t length = std::filesystem::file_size(pathFromUtf8(fileName), error);
    const std::string size = error ? std::string("the file") : "the file holds " + std::to_string(length) + " bytes,";
    return HostError("'" + fileName + "' could not be read whole: " + size +
                     " more than the memory left to read it and hold its text");
}

int HostCommands::save()
{
    // Bad input is refused before the module is touched.
    const std::string text = textToSave();
    if (line.file)
        checkFile(false);
    const std::u16string units = utf16FromUtf8(text);
    // The limit counts 16-bit units, not characters: one beyond U+FFFF takes two. 0x3FFFFFFF units
    // are 0x7FFFFFFE bytes, which a signed 32-bit count can hold; one unit more would be
    // 0x80000000, which it cannot.
    if (units.size() > maxTextUnits)
        throw HostError("the text is too long to hand over: " + std::to_string(units.size()) +
                        " 16-bit units, and a text pin carries at most " + std::to_string(maxTextUnits) +
                        "; nothing was written");
    // The file as it was, to tell afterwards what the save left.
    std::optional<SaveOutcome> outcome;
    if (line.file)
        outcome.emplace(*line.file, text);
    FileChooser chooser(dialogMode(), line.file.value_or(std::string()), diagnostics);
    TextFileSession session(line, chooser, diagnostics);
    // The text goes in before the button is pressed, so that the save finds it on the pin.
    session.object().deliver(text_file_pins::text, textWireForm(units));
    session.object().pressAndRelease(text_file_pins::saveButton);
    session.finish();

    if (chooser.dialogsShown() == 0)
        throw HostError("the module showed no save dialog: no file was written");
    if (!chooser.lastChoice())
        throw HostError(cancelledMessage("save", chooser.answering()) + ", nothing was written");
    // The path became known only through the dialog, so this outcome is built after the save and
    // cannot have seen the file as it was before.
    if (!outcome)
        outcome.emplace(*chooser.lastChoice(), text, false); // chosen at a prompt
    // The pulse decides, not the file: without it the save counts as failed, even if a file is
    // there.
    if (!session.pins().pulsed(text_file_pins::saveDone))
        throw HostError(outcome->failureMessage());
    // A note goes to the diagnostics only; the save still ends with status 0.
    if (const std::string note = outcome->recoveryNote(); !note.empty())
        diagnostics << "module-host: " << note << '\n';
    return 0;
}

FileChooser::Mode HostCommands::dialogMode() const
{
    // FILE wins even at a terminal, so a person is asked only when none was given. Piped input
    // cannot answer a prompt, and the dialog is cancelled.
    if (line.file)
        return FileChooser::Mode::GivenFile;
    return system::standardInputIsTerminal() ? FileChooser::Mode::Ask : FileChooser::Mode::Cancel;
}

void HostCommands::checkFile(bool forReading) const
{
    const std::string& file = *line.file;
    // For a save this is the only check made here, since the file need not exist yet.
    if (const auto offset = firstInvalidUtf8(file))
        throw HostError(invalidUtf8Message("the file name", file, *offset));
    if (forReading)
    {
        const std::string problem = whyUnreadable(file);
        if (!problem.empty())
            throw HostError("cannot read '" + file + "': " + problem);
    }
}

int HostCommands::printText(const TextFileSession& session, const std::string& fileName) const
{
    // The pin having a value is what counts, not its length: an empty text that was sent ends here
    // too, with status 0.
    if (const auto text = session.pins().lastText(text_file_pins::text))
    {
        writeOut(*text);
        return 0;
    }

    // Nothing came: right for an empty file, a failure otherwise. The file
    // is looked at again only now, after the module, and read no further
    // than the length it has.
    const std::filesystem::path path = pathFromUtf8(fileName);
    std::error_code error;
    // The checks below run in a fixed order. A regular file must be established before the size is
    // taken and the file is opened, because opening a FIFO for reading can wait for a writer that
    // never comes.
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        throw HostError("the module sent no text for '" + fileName + "': " + whyNotFound(error));
    if (!std::filesystem::is_regular_file(status))
        throw HostError("the module sent no text for '" + fileName +
                        "': it is not a regular file (a FIFO, socket or device), which the module does not read");
    // When the size cannot be read, error stays set to the end of the method, and length means
    // nothing; each test on length therefore looks at error first.
    const uintmax_t length = std::filesystem::file_size(path, error);
    // One unit takes at most three UTF-8 bytes (a surrogate pair takes four for two units), so
    // valid text longer than this must exceed the unit limit. A shorter file may still exceed it
    // and is counted after reading.
    if (!error && length > maxUtf8Bytes)
        throw HostError("the module sent no text for '" + fileName + "': the file holds " + std::to_string(length) +
                        " bytes, more than a text pin can carry");

    // Reading takes the bytes and their 16-bit form, about three times the
    // file's length, before the pins carry the text on.
    const auto memory = system::memoryLeft();
    const auto tooLarge = [&] {
        return HostError("the module sent no text for '" + fileName + "': the file holds " + std::to_string(length) +
                         " bytes, more than the memory left to read it");
    };
    // Dividing memory avoids the overflow that multiplying length could bring. With 300 MB left, a
    // file of more than 100 MB is refused before it is read; where the system tells no bound, the
    // test is skipped.
    if (!error && memory && length > *memory / 3)
        throw tooLarge();

    std::string content;
    // With the size unknown the limit is 0, and readUpTo() then takes one byte at most, enough to
    // tell whether the file is empty.
    const auto readable = readUpTo(path, error ? 0 : static_cast<size_t>(length), content);
    if (!readable)
        throw HostError("the module sent no text for '" + fileName + "': reading it fails");
    if (content.empty())
        return 0;
    if (firstInvalidUtf8(content))
        throw HostError("the module sent no text for '" + fileName + "': the file is not UTF-8 text");
    // ASCII shows why the byte test was not enough: 0x40000000 such bytes lie below maxUtf8Bytes
    // but make one unit more than a pin carries.
    if (utf16FromUtf8(content).size() > maxTextUnits)
        throw HostError("the module sent no text for '" + fileName + "': its text is longer than a text pin can carry");

    const auto storedName = session.pins().lastText(text_file_pins::fileName);
    // The full path and the name as given both count as the file asked for; only a third form is
    // blamed on a shortened name.
    if (storedName && *storedName != fullPathOf(fileName) && *storedName != fileName)
        throw HostError("the module sent no text: it keeps the short name '" + *storedName +
                        "' and found no such file in the current folder");
    // Nothing else is wrong with the file: a text that needs more memory
    // than is left while it is read and carried fails the read. All of it
    // at once (the bytes, their 16-bit form, the copies the pins and
    // module-host make) was measured at up to about eight times the file's
    // length.
    if (!error && memory && length > *memory / 8)
        throw tooLarge();
    // None of the causes tested above applies, so the message names none.
    throw HostError("the module sent no text for '" + fileName + "'");
}

void HostCommands::writeOut(const std::string& text) const
{
    // The stream tells only that it failed, so the reason is taken from errno. Clearing it first
    // keeps a value left by an earlier call from being printed as the cause.
    errno = 0;
    // The flush brings out a failure such as a full disk here, where it can still be reported.
    out << text << std::flush;
    if (!out)
        throw HostError(std::string("cannot write standard output") +
                        (errno != 0 ? ": " + std::generic_category().message(errno) : std::string()));
}

std::string HostCommands::textToSave() const
{
    // With --text standard input is not read at all. An empty value counts as given, so an empty
    // text is saved.
    if (line.text)
    {
        if (const auto offset = firstInvalidUtf8(*line.text))
            throw HostError(invalidUtf8Message("the --text value", *line.text, *offset));
        return *line.text;
    }
    // The hint goes to the diagnostics, which keeps it out of the command's output; piped input
    // gets none.
    if (system::standardInputIsTerminal())
        diagnostics << "Type the text to save, then " << system::endOfInputKeys() << ":\n" << std::flush;
    const std::string text = readStandardInput();
    if (const auto offset = firstInvalidUtf8(text))
        throw HostError(invalidUtf8Message("standard input", text, *offset));
    return text;
}
} // namespace module_host
