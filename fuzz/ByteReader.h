#pragma once

// How the fuzzers read their input: front to back, one byte at a time, a
// byte past the end read as 0 (so any input, even an empty one, is a whole
// script). Integers are four bytes, least significant first; a run of bytes
// is a length byte (taken modulo the limit plus one), then up to that many
// bytes, fewer when the input ends first.
//
// The corpora are written in this form: a change here changes what every
// kept input means.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ByteReader
{
public:
    ByteReader(const uint8_t* bytes, size_t count) : data(bytes), size(count) {}

    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t int32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(value);
    }
    // A length byte, then up to that many bytes.
    std::vector<uint8_t> bytes(size_t limit) { return run<std::vector<uint8_t>>(limit); }
    // The same, as text (any bytes).
    std::string text(size_t limit) { return run<std::string>(limit); }

private:
    template <class Bytes> Bytes run(size_t limit)
    {
        const size_t wanted = byte() % (limit + 1);
        Bytes out;
        while (out.size() < wanted && more())
            out.push_back(static_cast<typename Bytes::value_type>(byte()));
        return out;
    }

    const uint8_t* data;
    size_t size;
    size_t at = 0;
};
