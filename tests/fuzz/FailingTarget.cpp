// A fuzz entry that fails on purpose, for the tests of the fuzz driver
// (fuzz/ReplayMain.cpp): an input that starts with "abort" aborts, "fault"
// writes through a null pointer, "throw" lets an exception out and "hang"
// never returns; any other input that holds the byte 0xA5 aborts, so only
// the driver's variants of inputs without it find that one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace
{
bool startsWith(const uint8_t* data, size_t size, const char* word)
{
    const size_t length = std::strlen(word);
    return size >= length && std::memcmp(data, word, length) == 0;
}

int* volatile nowhere = nullptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (startsWith(data, size, "abort"))
        std::abort();
    if (startsWith(data, size, "fault"))
        *nowhere = 1;
    if (startsWith(data, size, "throw"))
        throw std::runtime_error("let out on purpose");
    if (startsWith(data, size, "hang"))
        for (;;)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (std::memchr(data, 0xA5, size) != nullptr)
        std::abort();
    return 0;
}
