/*
 * Builds a session whose recorder already knows the textfile pin names when the class is
 * textfile's; labelled runs while the session's arguments are evaluated, so the names are declared
 * before the session is constructed.
 */
#include "TextFileSession.h"

#include "TextFilePins.h"

namespace module_host
{
namespace
{
PinRecorder& labelled(PinRecorder& recorder, const CommandLine& line)
{
    if (line.classId == text_file_pins::classId)
        text_file_pins::declareAll(recorder);
    return recorder;
}
} // namespace

TextFileSession::TextFileSession(const CommandLine& line, DialogAnswers& chooser, std::ostream& diagnostics)
    : trace(diagnostics, line.trace),
      recorder(trace),
      session({line.module, line.classId, line.classSubType, line.resources}, labelled(recorder, line), chooser,
              trace)
{
}
} // namespace module_host
