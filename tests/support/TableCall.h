#pragma once

// Calls an interface operation by its position in the table, the way a
// foreign host sees an interface: a pointer to an object whose first word is
// the address of a table of functions taking the object first. Tests use it so
// a misplaced operation in a shared header cannot hide.

#include <cstdint>

#include <mpsdk/interfaces/CallConvention.h>

namespace testing_host
{
template <class Result, class... Args>
Result callAt(void* object, int position, Args... args)
{
    using Operation = Result(MP_STDCALL*)(void*, Args...);
    Operation* table = *static_cast<Operation**>(object);
    return table[position](object, args...);
}
} // namespace testing_host
