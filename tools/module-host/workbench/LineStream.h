#pragma once

// An output stream that hands on what is written to it one line at a time,
// without the line end: the trace of the workbench goes to its pane this way.

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace module_host
{
class LineStream final : public std::ostream
{
public:
    explicit LineStream(std::function<void(const std::string&)> eachLine) : std::ostream(&lines), lines(std::move(eachLine))
    {
    }

private:
    class Lines final : public std::streambuf
    {
    public:
        explicit Lines(std::function<void(const std::string&)> eachLine) : handOn(std::move(eachLine)) {}

    protected:
        int_type overflow(int_type c) override
        {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            if (traits_type::to_char_type(c) == '\n')
            {
                handOn(pending);
                pending.clear();
            }
            else
                pending.push_back(traits_type::to_char_type(c));
            return c;
        }

    private:
        std::function<void(const std::string&)> handOn;
        std::string pending;
    };
    Lines lines;
};
} // namespace module_host
