#pragma once

// The way from a group's child process back to the validating parent: one
// line per message, written at once (unbuffered), so everything sent before a
// crash has arrived.

#include <memory>
#include <string_view>

namespace module_host::validate
{
class ParentChannel
{
public:
    virtual ~ParentChannel() = default;
    virtual void send(std::string_view line) = 0;
};
} // namespace module_host::validate
