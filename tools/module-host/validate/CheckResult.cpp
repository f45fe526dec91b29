/*
 * Turns the messages of a child process into single lines of text and back into messages. The
 * first field is a word that tells the kind; the others follow by position, separated by tabs.
 * Encoding escapes free text and decoding splits at the raw tabs before it unescapes, so text with
 * tabs or line ends comes back unchanged. Both directions must agree on the word, the number of
 * fields and their order, because a line that differs in one of these decodes to nothing. The
 * fault line has a writer of its own that needs no heap, and encoding uses it too.
 */
#include "CheckResult.h"

#include <vector>

namespace module_host::validate
{
namespace
{
// Fields are separated by tabs; tabs, line ends and backslashes inside a
// field are escaped so that one message stays one line.
std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Undoes escaped() in one pass from the left, so a doubled backslash followed by the letter t
// gives a backslash and a t, not a tab.
std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A lone backslash at the end has nothing to escape and is kept, which also keeps the read
        // of the next character inside the text.
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        // Any character other than t, n and r stands for itself; this is how a doubled backslash
        // becomes one.
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Splits first and unescapes each part afterwards, so only separators split. There is at least one
// part, even for an empty line, so decode may read parts[0] unasked; a tab at the end adds an
// empty last part.
std::vector<std::string> fields(std::string_view line)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t tab = line.find('\t', start);
        parts.push_back(unescaped(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
        if (tab == std::string_view::npos)
            return parts;
        start = tab + 1;
    }
}

// Accepts plain decimal digits only: an empty field, a sign or a space answers nothing, and decode
// then rejects the whole line.
std::optional<uint64_t> numberFrom(const std::string& digits)
{
    if (digits.empty() || digits.size() > 20)
        return std::nullopt;
    uint64_t value = 0;
    for (const char digit : digits)
    {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(digit - '0');
    }
    return value;
}

std::optional<CheckStatus> statusFromWord(std::string_view word)
{
    // A new status must be added to this list as well as to statusWord, or decode rejects the
    // results that carry it.
    for (CheckStatus status : {CheckStatus::Pass, CheckStatus::Fail, CheckStatus::Skip, CheckStatus::Warn})
        if (word == statusWord(status))
            return status;
    return std::nullopt;
}
} // namespace

const char* statusWord(CheckStatus status)
{
    switch (status)
    {
    case CheckStatus::Pass:
        return "PASS";
    case CheckStatus::Fail:
        return "FAIL";
    case CheckStatus::Skip:
        return "SKIP";
    case CheckStatus::Warn:
        return "WARN";
    }
    // Reached only by a value outside the enumeration, which then reads as a failure rather than a
    // pass.
    return "FAIL";
}

std::string ChildMessage::encode() const
{
    switch (kind)
    {
    case Kind::Call:
        return "call\t" + escaped(text);
    case Kind::Return:
        return "return";
    case Kind::CheckBegin:
        return "begin\t" + escaped(check);
    case Kind::Result:
        return std::string("result\t") + statusWord(status) + '\t' + escaped(check) + '\t' + escaped(text);
    case Kind::Lent:
        return "lent\t" + std::to_string(number) + '\t' + std::to_string(address) + '\t' + std::to_string(count) +
               '\t' + escaped(text);
    case Kind::Stack:
        // The limit travels last here, while a lent message puts the same number field first;
        // decode reads each kind in its own order.
        return "stack\t" + std::to_string(address) + '\t' + std::to_string(count) + '\t' + std::to_string(number);
    case Kind::Fault:
    {
        char line[faultLineCapacity];
        const size_t length = faultLine(address, line);
        // The fault line includes its line end, which encode leaves to the sender, so the last
        // character is dropped.
        return std::string(line, length - 1);
    }
    case Kind::Done:
        break;
    }
    return "done";
}

std::optional<ChildMessage> ChildMessage::decode(std::string_view line)
{
    // Tolerates a line whose end was written as carriage return and line feed.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::vector<std::string> parts = fields(line);
    ChildMessage message;
    if (parts[0] == "call" && parts.size() == 2)
    {
        message.kind = Kind::Call;
        message.text = parts[1];
        return message;
    }
    if (parts[0] == "return" && parts.size() == 1)
    {
        message.kind = Kind::Return;
        return message;
    }
    if (parts[0] == "begin" && parts.size() == 2)
    {
        message.kind = Kind::CheckBegin;
        message.check = parts[1];
        return message;
    }
    if (parts[0] == "result" && parts.size() == 4)
    {
        const auto status = statusFromWord(parts[1]);
        if (!status)
            return std::nullopt;
        message.kind = Kind::Result;
        message.status = *status;
        message.check = parts[2];
        message.text = parts[3];
        return message;
    }
    // A fresh message already has the kind Done, so nothing needs to be set.
    if (parts[0] == "done" && parts.size() == 1)
        return message;
    if (parts[0] == "lent" && parts.size() == 5)
    {
        const auto number = numberFrom(parts[1]);
        const auto address = numberFrom(parts[2]);
        const auto count = numberFrom(parts[3]);
        if (!number || !address || !count)
            return std::nullopt;
        message.kind = Kind::Lent;
        message.number = *number;
        message.address = *address;
        message.count = *count;
        message.text = parts[4];
        return message;
    }
    if (parts[0] == "stack" && parts.size() == 4)
    {
        const auto address = numberFrom(parts[1]);
        const auto count = numberFrom(parts[2]);
        const auto limit = numberFrom(parts[3]);
        if (!address || !count || !limit)
            return std::nullopt;
        message.kind = Kind::Stack;
        message.address = *address;
        message.count = *count;
        message.number = *limit;
        return message;
    }
    if (parts[0] == "fault" && parts.size() == 2)
    {
        const auto address = numberFrom(parts[1]);
        if (!address)
            return std::nullopt;
        message.kind = Kind::Fault;
        message.address = *address;
        return message;
    }
    return std::nullopt;
}

// The result has no terminating null, so callers must use the returned length. The longest line is
// 6 characters of word and tab, 20 digits and the line end: 27 of the 32 in the buffer.
size_t ChildMessage::faultLine(uint64_t address, char (&line)[faultLineCapacity]) noexcept
{
    static constexpr char word[] = "fault\t";
    size_t length = 0;
    for (const char c : std::string_view(word))
        line[length++] = c;
    char digits[20];
    size_t count = 0;
    // Digits come out lowest first, 120 as 0, 2, 1, and the loop below writes them backwards.
    // Testing at the end gives address 0 its one digit.
    do
    {
        digits[count++] = static_cast<char>('0' + address % 10);
        address /= 10;
    } while (address != 0);
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '\n';
    return length;
}
} // namespace module_host::validate
