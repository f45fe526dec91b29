#pragma once

// Deterministic sample texts for the benchmarks, generated rather than
// shipped: the same seed gives the same text on every machine.
//
//   ascii  English-like words, punctuation and line ends
//   latin  the same with about 10% of the characters two-byte letters
//   cjk    ideographs and CJK punctuation (three bytes), a few ASCII line ends
//   emoji  ASCII words with an emoji (four bytes) after about one word in five
//   mixed  eight lines of each of the four above in turn

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench
{
enum class TextKind
{
    ascii,
    latin,
    cjk,
    emoji,
    mixed
};

inline const char* nameOf(TextKind kind)
{
    switch (kind)
    {
    case TextKind::ascii:
        return "ascii";
    case TextKind::latin:
        return "latin";
    case TextKind::cjk:
        return "cjk";
    case TextKind::emoji:
        return "emoji";
    case TextKind::mixed:
        return "mixed";
    }
    return "?";
}

// Code points of one kind of text, one after the other.
class CodePointSource
{
public:
    explicit CodePointSource(TextKind kind)
        : kind(kind == TextKind::mixed ? TextKind::ascii : kind), mixed(kind == TextKind::mixed),
          state(0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(kind))
    {
    }

    uint32_t next()
    {
        if (pending != 0)
        {
            const uint32_t cp = pending;
            pending = 0;
            return cp;
        }
        const uint32_t cp = kind == TextKind::cjk ? nextCjk() : nextWordText();
        if (mixed && cp == '\n' && ++lines % 8 == 0)
        {
            // Mixed text: the next eight lines of the next kind.
            kind = kind == TextKind::ascii ? TextKind::latin
                 : kind == TextKind::latin ? TextKind::cjk
                 : kind == TextKind::cjk   ? TextKind::emoji
                                           : TextKind::ascii;
            wordAt = nullptr;
            wordsInLine = 0;
            charsInLine = 0;
        }
        return cp;
    }

private:
    uint64_t random()
    {
        // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Du;
    }

    uint32_t below(uint32_t n) { return static_cast<uint32_t>((random() >> 32) % n); }

    uint32_t nextWordText()
    {
        static const char* const words[] = {"the",  "of",    "and",   "text",  "file",  "module", "host",
                                            "pin",  "value", "write", "read",  "memory", "line",  "a",
                                            "to",   "in",    "is",    "that",  "it",    "with",  "for",
                                            "time", "speed", "bytes", "order", "wide",  "units", "save"};
        if (wordAt == nullptr || *wordAt == '\0')
        {
            // Between words: a separator, sometimes an emoji first.
            wordAt = words[below(sizeof words / sizeof words[0])];
            ++wordsInLine;
            if (kind == TextKind::emoji && below(5) == 0)
            {
                pending = ' ';
                return 0x1F300 + below(0x350); // pictographs and emoticons
            }
            if (wordsInLine > 12)
            {
                wordsInLine = 0;
                return '\n';
            }
            return below(8) == 0 ? ',' : ' ';
        }
        const uint32_t letter = static_cast<unsigned char>(*wordAt++);
        if (kind == TextKind::latin && below(100) < 12)
        {
            static const uint32_t accented[] = {0xE9, 0xE8, 0xEA, 0xE0, 0xE7, 0xFC, 0xF6, 0xE4,
                                                0xDF, 0xF1, 0xF8, 0xE5, 0xED, 0xF3, 0xFA, 0x151};
            return accented[below(sizeof accented / sizeof accented[0])];
        }
        return letter;
    }

    uint32_t nextCjk()
    {
        ++charsInLine;
        if (charsInLine > 40)
        {
            charsInLine = 0;
            return '\n';
        }
        const uint32_t roll = below(100);
        if (roll < 6)
            return 0x3001 + below(2); // 、 。
        if (roll < 8)
            return 0x300C + below(2); // 「 」
        return 0x4E00 + below(0x51A6); // unified ideographs
    }

    TextKind kind; // the kind of the current line
    const bool mixed;
    uint64_t state;
    int lines = 0;
    uint32_t pending = 0;
    const char* wordAt = nullptr;
    int wordsInLine = 0;
    int charsInLine = 0;
};

inline void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

inline void appendUtf16(std::u16string& out, uint32_t cp)
{
    if (cp < 0x10000)
    {
        out.push_back(static_cast<char16_t>(cp));
    }
    else
    {
        out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
}

// Exactly `bytes` bytes of UTF-8 text of the kind, ending on whole characters
// (padded with spaces where the last character would not fit).
inline std::string utf8Sample(TextKind kind, size_t bytes)
{
    CodePointSource source(kind);
    std::string text;
    text.reserve(bytes + 4);
    std::string one;
    while (text.size() < bytes)
    {
        one.clear();
        appendUtf8(one, source.next());
        if (text.size() + one.size() > bytes)
            one.assign(bytes - text.size(), ' ');
        text += one;
    }
    return text;
}

// Wide text of the kind whose units take exactly `bytes` bytes (bytes / 2
// units), ending on whole characters.
inline std::u16string wideSample(TextKind kind, size_t bytes)
{
    const size_t units = bytes / 2;
    CodePointSource source(kind);
    std::u16string text;
    text.reserve(units + 2);
    while (text.size() < units)
    {
        const uint32_t cp = source.next();
        if (cp >= 0x10000 && text.size() + 2 > units)
            text.push_back(u' ');
        else
            appendUtf16(text, cp);
    }
    return text;
}
} // namespace bench
