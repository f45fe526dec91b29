// The C and C++ runtimes' global state a module must leave as it found it,
// read through the standard libraries alone: the C locale of every category,
// the C++ global locale, the floating-point rounding mode, the format and
// state of each standard iostream, the new and terminate handlers and the
// orientation and descriptor of the C standard streams. The platform files
// add what only the system tells (the signal handlers, the control word).

#include "ProcessState.h"

#include <cfenv>
#include <cstdint>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <iostream>
#include <locale>
#include <new>
#include <utility>

namespace module_host::validate
{
namespace
{
// Zero stands for "no handler" or "no object" and is worded as such. The widest result, "0x" with
// 16 digits and the terminator, takes 19 of the 32 bytes.
std::string addressText(uintptr_t address)
{
    if (address == 0)
        return "none";
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
    return text;
}

std::string pointerValue(const void* pointer)
{
    return addressText(reinterpret_cast<uintptr_t>(pointer));
}

// The standard defines each FE_ macro only where the platform supports that mode, hence the guard
// around each case. Anything else, including the negative value fegetround returns on failure,
// comes out as a number, such as "mode -1".
std::string roundingText(int mode)
{
    switch (mode)
    {
#if defined(FE_TONEAREST)
    case FE_TONEAREST:
        return "to nearest";
#endif
#if defined(FE_DOWNWARD)
    case FE_DOWNWARD:
        return "downward";
#endif
#if defined(FE_UPWARD)
    case FE_UPWARD:
        return "upward";
#endif
#if defined(FE_TOWARDZERO)
    case FE_TOWARDZERO:
        return "toward zero";
#endif
    default:
        return "mode " + std::to_string(mode);
    }
}

// flags, precision, width, fill, exceptions, state, tie and buffer: what a
// host's own output through the stream depends on.
std::string streamText(const std::ios& stream)
{
    // The fixed words take about 60 characters and the widest numbers about 70 more, so 160 is
    // enough; snprintf would cut a longer text rather than overrun. The two pointers are appended
    // as strings, outside this limit.
    char text[160];
    std::snprintf(text, sizeof text, "flags 0x%x, precision %lld, width %lld, fill %d, exceptions 0x%x, state 0x%x",
                  static_cast<unsigned>(stream.flags()), static_cast<long long>(stream.precision()),
                  static_cast<long long>(stream.width()), static_cast<int>(stream.fill()),
                  static_cast<unsigned>(stream.exceptions()), static_cast<unsigned>(stream.rdstate()));
    return std::string(text) + ", tied to " + pointerValue(stream.tie()) + ", buffer " +
           pointerValue(stream.rdbuf());
}

// Only the sign of what fwide returns has a meaning, so 1 and 7 are both "wide".
std::string orientationText(int orientation)
{
    return orientation > 0 ? "wide" : orientation < 0 ? "byte" : "not yet oriented";
}
} // namespace

// Shares readProcessState with processFingerprint, so an attribute added there reaches both the
// full state and the fingerprint that decides whether the full state is read.
ProcessState processState()
{
    ProcessState state;
    StateReader reader(&state);
    readProcessState(reader);
    return state;
}

// The null target means there is no ProcessState to fill: only the fingerprint is asked of the
// reader at the end.
std::string processFingerprint()
{
    StateReader reader(nullptr);
    readProcessState(reader);
    return reader.fingerprint();
}

// Each entry hands the reader a raw value, then one callable for its name and one for its readable
// text. Passing callables lets the texts be built on demand, which matters because this runs after
// every call into the module. An entry's raw value has to change whenever its text should be
// reported as changed.
void addRuntimeState(StateReader& reader)
{
    // A null second argument only queries. With LC_ALL the string describes all categories
    // together, so a change to a single one, LC_NUMERIC for instance, shows as well. The result
    // may be null, hence the fallbacks.
    const char* locale = std::setlocale(LC_ALL, nullptr);
    reader.addBytes(
        locale ? locale : "", [] { return "the C locale (setlocale)"; },
        [&] { return std::string(locale ? locale : "unknown"); });
    // A default-constructed std::locale is a copy of the current global one, so this reads the
    // global locale without setting it.
    const std::string global = std::locale().name();
    reader.addBytes(global, [] { return "the C++ global locale (std::locale::global)"; }, [&] { return global; });
    const int rounding = std::fegetround();
    reader.add(
        static_cast<unsigned long long>(rounding), [] { return "the floating-point rounding mode (fesetround)"; },
        [&] { return roundingText(rounding); });
    // Narrow and wide streams need separate tables because std::ios and std::wios are unrelated
    // instantiations with no common type that offers fill, tie and rdbuf.
    const std::pair<std::ios*, const char*> streams[] = {{&std::cout, "std::cout's format and state"},
                                                         {&std::cerr, "std::cerr's format and state"},
                                                         {&std::clog, "std::clog's format and state"},
                                                         {&std::cin, "std::cin's format and state"}};
    const std::pair<std::wios*, const char*> wideStreams[] = {{&std::wcout, "std::wcout's format and state"},
                                                              {&std::wcerr, "std::wcerr's format and state"},
                                                              {&std::wclog, "std::wclog's format and state"},
                                                              {&std::wcin, "std::wcin's format and state"}};
    for (const auto& [stream, name] : wideStreams)
    {
        const std::wios& read = *stream;
        // Shifts bind tighter than ^, so each field is moved to its own place first and then mixed
        // in. A precision going from 6 to 10 changes its part from 0x600000 to 0xA00000. The
        // number only serves to notice a change; the text below is what gets shown.
        const unsigned long long packed = static_cast<unsigned long long>(read.flags()) ^
                                          static_cast<unsigned long long>(read.precision()) << 20 ^
                                          static_cast<unsigned long long>(read.width()) << 28 ^
                                          static_cast<unsigned long long>(read.fill() & 0xFF) << 36 ^
                                          static_cast<unsigned long long>(read.exceptions()) << 44 ^
                                          static_cast<unsigned long long>(read.rdstate()) << 52;
        // The init capture copies the structured binding into a variable of the lambda, since
        // C++17 does not allow a binding to be captured directly. The reference read is an
        // ordinary variable, so [&] can take it.
        reader.add(packed, [name = name] { return name; }, [&] {
            char text[160];
            std::snprintf(text, sizeof text, "flags 0x%x, precision %lld, width %lld, fill %d, exceptions 0x%x, state 0x%x",
                          static_cast<unsigned>(read.flags()), static_cast<long long>(read.precision()),
                          static_cast<long long>(read.width()), static_cast<int>(read.fill()),
                          static_cast<unsigned>(read.exceptions()), static_cast<unsigned>(read.rdstate()));
            return std::string(text);
        });
    }
    for (const auto& [stream, name] : streams)
    {
        const std::ios& read = *stream;
        // The fill goes through unsigned char first: a plain char may be signed, and a fill of
        // '\xFF' would then extend to ones in every upper bit and disturb the fields placed above
        // it.
        const unsigned long long packed = static_cast<unsigned long long>(read.flags()) ^
                                          static_cast<unsigned long long>(read.precision()) << 20 ^
                                          static_cast<unsigned long long>(read.width()) << 28 ^
                                          static_cast<unsigned long long>(static_cast<unsigned char>(read.fill())) << 36 ^
                                          static_cast<unsigned long long>(read.exceptions()) << 44 ^
                                          static_cast<unsigned long long>(read.rdstate()) << 52;
        reader.add(packed, [name = name] { return name; }, [shown = stream] { return streamText(*shown); });
        // A stream carries its own locale, set with imbue, which can differ from the global one
        // read earlier, so it gets an entry for each stream.
        const std::string locale = read.getloc().name();
        reader.addBytes(locale, [name = name] { return std::string(name) + " (its locale)"; }, [&] { return locale; });
        // Tie and buffer are not part of the packed number, so they get their own entry. The shift
        // keeps the two addresses from cancelling out: with both at 0x10 the result is 0x30, not
        // 0, and swapping 0x10 and 0x20 changes it from 0x50 to 0.
        reader.add(reinterpret_cast<uintptr_t>(read.tie()) ^ reinterpret_cast<uintptr_t>(read.rdbuf()) << 1,
                   [name = name] { return std::string(name) + " (tie and buffer)"; },
                   [shown = stream] { return streamText(*shown); });
    }
    // The get functions read the handlers without the brief replacement that a set and restore
    // would need. With no new handler installed the value is 0 and the text "none".
    const auto newHandler = reinterpret_cast<uintptr_t>(std::get_new_handler());
    reader.add(newHandler, [] { return "the new handler (std::set_new_handler)"; }, [&] { return addressText(newHandler); });
    const auto terminate = reinterpret_cast<uintptr_t>(std::get_terminate());
    reader.add(terminate, [] { return "the terminate handler (std::set_terminate)"; }, [&] { return addressText(terminate); });
    const std::pair<std::FILE*, const char*> files[] = {{stdout, "the orientation of stdout (fwide)"},
                                                        {stderr, "the orientation of stderr (fwide)"},
                                                        {stdin, "the orientation of stdin (fwide)"}};
    for (const auto& [file, name] : files)
    {
        const int orientation = file ? std::fwide(file, 0) : 0; // 0 only asks
        // The cast turns -1 into the largest unsigned value, so byte, wide and unoriented still
        // give three different numbers. A null stream counts as not yet oriented.
        reader.add(static_cast<unsigned long long>(orientation), [name = name] { return name; },
                   [&] { return orientationText(orientation); });
    }
}
} // namespace module_host::validate
