#pragma once

// The module's record of its own mistakes, read by a host through the
// factory's gmpi::IMpModuleDiagnostics. The module writes no log and shows no
// message: what goes wrong is kept here, in memory, and nowhere else.
//
// - Registration problems: noted where a registration is refused (the
//   factory's registry, a GUI object's pin table).
// - Contained failures: noted by the guarded layer (HostCallGuard.h) for
//   every exception it contains, and by the factory for a creation function
//   that answered no object.
// - Messages the module's developer leaves for themselves (tellDeveloper),
//   read by a host through gmpi::IMpModuleDiagnostics2: the last
//   MP_DEVELOPER_MESSAGES_KEPT of them.
//
// Everything here is fixed-size and written without allocating, so noting a
// failure cannot fail, even inside a handler for running out of memory, and
// the record stays usable from load to the last exit-time teardown (it is
// constant-initialised and has nothing to destroy). One record per module
// library; the calls arrive on the host's user-interface thread, one at a
// time, so nothing is locked.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>

#include <mpsdk/interfaces/Diagnostics.h>

namespace gmpi_sdk
{
// Copies text into the capacity bytes at out with a terminator, whole UTF-8
// sequences only (a lead byte and its continuation bytes are kept or dropped
// together). Answers whether the whole text fitted. Nothing is written for a
// capacity of 0.
inline bool copyDiagnosticText(std::string_view text, char* out, std::size_t capacity) noexcept
{
    if (capacity == 0)
        return false;
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
        if (length > text.size() - at)
            length = text.size() - at;
        if (written + length > capacity - 1)
            break;
        for (std::size_t i = 0; i < length; ++i)
            out[written++] = text[at + i];
        at += length;
    }
    out[written] = '\0';
    return at == text.size();
}

// A bounded UTF-8 text, built without allocating; what does not fit is cut
// at a character boundary.
class DiagnosticText
{
public:
    static constexpr std::size_t capacity = static_cast<std::size_t>(gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY);

    constexpr DiagnosticText() = default;

    DiagnosticText& operator<<(std::string_view text) noexcept
    {
        copyDiagnosticText(text, bytes + length, capacity - length);
        length += std::string_view(bytes + length).size();
        return *this;
    }

    DiagnosticText& operator<<(int64_t number) noexcept
    {
        char digits[24];
        std::size_t count = 0;
        const bool negative = number < 0;
        auto magnitude = negative ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
        do
        {
            digits[sizeof digits - 1 - count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            digits[sizeof digits - 1 - count++] = '-';
        return *this << std::string_view(digits + sizeof digits - count, count);
    }

    // Wide text as UTF-8; a unit of a broken surrogate pair becomes U+FFFD.
    DiagnosticText& appendWide(const char16_t* units) noexcept
    {
        for (const char16_t* unit = units; unit != nullptr && *unit != 0; ++unit)
        {
            uint32_t code = *unit;
            if (code >= 0xD800 && code <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF)
                code = 0x10000 + ((code - 0xD800) << 10) + (*++unit - 0xDC00);
            else if (code >= 0xD800 && code <= 0xDFFF)
                code = 0xFFFD;
            char encoded[4];
            std::size_t count = 0;
            if (code < 0x80)
                encoded[count++] = static_cast<char>(code);
            else if (code < 0x800)
            {
                encoded[count++] = static_cast<char>(0xC0 | (code >> 6));
                encoded[count++] = static_cast<char>(0x80 | (code & 0x3F));
            }
            else if (code < 0x10000)
            {
                encoded[count++] = static_cast<char>(0xE0 | (code >> 12));
                encoded[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                encoded[count++] = static_cast<char>(0x80 | (code & 0x3F));
            }
            else
            {
                encoded[count++] = static_cast<char>(0xF0 | (code >> 18));
                encoded[count++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                encoded[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                encoded[count++] = static_cast<char>(0x80 | (code & 0x3F));
            }
            *this << std::string_view(encoded, count);
        }
        return *this;
    }

    std::string_view view() const noexcept { return {bytes, length}; }

private:
    char bytes[capacity] = {};
    std::size_t length = 0;
};

class ModuleDiagnostics
{
public:
    // Distinct registration problems kept; one more slot says that more arose.
    static constexpr int32_t problemCapacity = 32;

    // The module's one record.
    static ModuleDiagnostics& record() noexcept;

    // A registration was refused. The same text twice is kept once.
    void noteRegistrationProblem(const DiagnosticText& problem) noexcept
    {
        for (int32_t i = 0; i < problemCount; ++i)
            if (problems[i].view() == problem.view())
                return;
        if (problemCount == problemCapacity - 1)
        {
            problems[problemCount++] << "more registration problems arose than are kept";
            return;
        }
        if (problemCount < problemCapacity - 1)
            problems[problemCount++] = problem;
    }

    // A failure was contained; its text replaces the last one's.
    void noteFailure(std::string_view text) noexcept
    {
        lastFailureText = DiagnosticText{};
        lastFailureText << text;
        if (failureCount < std::numeric_limits<int32_t>::max())
            ++failureCount;
    }

    // Inside a handler only: notes the exception being handled, by its text.
    void noteCurrentException() noexcept
    {
        try
        {
            throw;
        }
        catch (const std::exception& error)
        {
            noteFailure(error.what());
        }
        catch (const char* text)
        {
            noteFailure(text != nullptr ? text : "an exception carrying a null text");
        }
        catch (...)
        {
            noteFailure("an exception carrying no text");
        }
    }

    // A message from the module's developer; the oldest kept one gives way
    // once MP_DEVELOPER_MESSAGES_KEPT are kept. Once the count has reached
    // the largest 32-bit value, further messages are dropped.
    void noteMessage(std::string_view text) noexcept
    {
        if (messagesLeft == std::numeric_limits<int32_t>::max())
            return;
        DiagnosticText& slot = messages[messagesLeft % messagesKept];
        slot = DiagnosticText{};
        slot << text;
        ++messagesLeft;
    }

    int32_t messageCount() const noexcept { return messagesLeft; }
    // Whether message number (0 to count - 1) still keeps its text.
    bool messageKept(int32_t number) const noexcept
    {
        return number >= 0 && number < messagesLeft && messagesLeft - number <= messagesKept;
    }
    // Empty for a message not kept.
    std::string_view message(int32_t number) const noexcept
    {
        return messageKept(number) ? messages[number % messagesKept].view() : std::string_view();
    }

    int32_t registrationProblemCount() const noexcept { return problemCount; }
    // Empty for an index out of range.
    std::string_view registrationProblem(int32_t index) const noexcept
    {
        return index >= 0 && index < problemCount ? problems[index].view() : std::string_view();
    }
    int32_t containedFailureCount() const noexcept { return failureCount; }

    // The contained failures as they stand, to be put back after work the
    // host did not ask for (the objects the factory makes to describe its
    // classes), so their failures are told when the host creates one.
    struct FailureState
    {
        DiagnosticText lastText;
        int32_t count = 0;
    };
    FailureState failureState() const noexcept { return {lastFailureText, failureCount}; }
    void restoreFailureState(const FailureState& state) noexcept
    {
        lastFailureText = state.lastText;
        failureCount = state.count;
    }
    std::string_view lastFailure() const noexcept { return lastFailureText.view(); }

    // The class whose object the factory is creating, named in the pin
    // problems noted meanwhile; null outside a creation.
    const char16_t* creatingClass = nullptr;
    int32_t creatingSubType = 0;

private:
    static constexpr int32_t messagesKept = gmpi::MP_DEVELOPER_MESSAGES_KEPT;

    DiagnosticText problems[problemCapacity];
    DiagnosticText messages[messagesKept];
    int32_t messagesLeft = 0;
    int32_t problemCount = 0;
    DiagnosticText lastFailureText;
    int32_t failureCount = 0;
};

// Constant-initialised, nothing to destroy: usable before the first
// registration and after every other teardown of the library.
inline constinit ModuleDiagnostics moduleDiagnostics{};

inline ModuleDiagnostics& ModuleDiagnostics::record() noexcept
{
    return moduleDiagnostics;
}

// Leaves a message for the module's developer, for a host to show them
// (module-host prints it with --trace, validate beside a failure). The module
// still writes to no stream, file or the environment: the text stays in
// memory, at most MP_DIAGNOSTIC_TEXT_CAPACITY bytes of it, the last
// MP_DEVELOPER_MESSAGES_KEPT messages kept. Never fails, never allocates.
//   gmpi_sdk::tellDeveloper("the level pin got a value above 100");
//   gmpi_sdk::tellDeveloper(gmpi_sdk::DiagnosticText{} << "level " << int64_t{level} << " clamped");
inline void tellDeveloper(std::string_view text) noexcept
{
    ModuleDiagnostics::record().noteMessage(text);
}

inline void tellDeveloper(const DiagnosticText& text) noexcept
{
    ModuleDiagnostics::record().noteMessage(text.view());
}

// `class "Orvik-Text File" (sub-type 2)`
inline DiagnosticText describeClass(int32_t subType, const char16_t* uniqueId) noexcept
{
    DiagnosticText text;
    text << "class \"";
    text.appendWide(uniqueId);
    text << "\" (sub-type " << int64_t{subType} << ")";
    return text;
}

// The mistakes the framework notes, each in one sentence.
inline void noteClassRegisteredTwice(int32_t subType, const char16_t* uniqueId) noexcept
{
    DiagnosticText text = describeClass(subType, uniqueId);
    text << " registered twice: the first registration stays in force";
    ModuleDiagnostics::record().noteRegistrationProblem(text);
}

inline void noteClassWithoutCreateFunction(int32_t subType, const char16_t* uniqueId) noexcept
{
    DiagnosticText text = describeClass(subType, uniqueId);
    text << " registered without a creation function: it cannot be created";
    ModuleDiagnostics::record().noteRegistrationProblem(text);
}

inline void notePinIndexTaken(int32_t pinIndex) noexcept
{
    ModuleDiagnostics& record = ModuleDiagnostics::record();
    DiagnosticText text;
    if (record.creatingClass != nullptr)
        (text = describeClass(record.creatingSubType, record.creatingClass)) << ": ";
    text << "a second pin registered under pin index " << int64_t{pinIndex}
         << ": the pin registered first keeps the index";
    record.noteRegistrationProblem(text);
}

inline void noteCreationAnsweredNothing(int32_t subType, const char16_t* uniqueId) noexcept
{
    DiagnosticText text = describeClass(subType, uniqueId);
    text << ": its creation function answered no object";
    ModuleDiagnostics::record().noteFailure(text.view());
}

// While the factory creates an object, problems noted by its constructor name
// the class.
class CreatingClass
{
public:
    CreatingClass(int32_t subType, const char16_t* uniqueId) noexcept
        : previous(ModuleDiagnostics::record().creatingClass), previousSubType(ModuleDiagnostics::record().creatingSubType)
    {
        ModuleDiagnostics::record().creatingClass = uniqueId;
        ModuleDiagnostics::record().creatingSubType = subType;
    }
    ~CreatingClass()
    {
        ModuleDiagnostics::record().creatingClass = previous;
        ModuleDiagnostics::record().creatingSubType = previousSubType;
    }
    CreatingClass(const CreatingClass&) = delete;
    CreatingClass& operator=(const CreatingClass&) = delete;

private:
    const char16_t* previous;
    int32_t previousSubType;
};
} // namespace gmpi_sdk
