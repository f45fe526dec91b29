#include <mpsdk/host/Utf8Paths.h>

namespace mpsdk::host
{
// Paths of any length the system can open are taken as they are.
std::filesystem::path longPathForm(const std::filesystem::path& path)
{
    return path;
}
} // namespace mpsdk::host
