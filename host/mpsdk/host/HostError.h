#pragma once

// A failure the user must hear about: the message is one line that names what
// is wrong. main prints it and exits with a non-zero status.

#include <stdexcept>
#include <string>

namespace mpsdk::host
{
class HostError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Wrong arguments: answered with the usage message.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
} // namespace mpsdk::host
