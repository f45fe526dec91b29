/*
 * Drives a program from the outside for the desktop tests. BackgroundShow forks it with its output
 * in two files, and its methods poll those files and the child's state until a text appears or the
 * child ends. They share the status member: -2 means the child has not been reaped, and wait
 * replaces that once with the final answer. The free functions send input through xdotool and turn
 * PNG files into pixels to compare.
 */
#include "DesktopSession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "ToolRun.h"

namespace module_host_tests
{
namespace
{
// Counts without overlap, as the search goes on behind each match: "aa" is found once in "aaa".
size_t occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

int exitStatus(int raw)
{
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
} // namespace

BackgroundShow::BackgroundShow(const std::filesystem::path& folder, const std::vector<std::string>& arguments)
    : outFile(folder / "show.out"), errFile(folder / "show.err")
{
    const std::string program = programPath();
    // The pointers borrow from program and arguments, which outlive the execv call; the null entry
    // ends the list for it.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    child = fork();
    if (child == 0)
    {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        dup2(out, 1);
        dup2(err, 2);
        // GTK's settings stay in memory: no session bus to keep them on.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the unflushed stdio
        // buffers that the child copied from the test process.
        _exit(127);
    }
    if (child < 0)
        throw std::runtime_error("fork failed");
}

BackgroundShow::~BackgroundShow()
{
    if (running())
        close();
}

bool BackgroundShow::running() const
{
    if (child <= 0 || status != -2)
        return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended child to be reaped by wait, which still needs its status. With
    // WNOHANG a child that still runs gives 0 and leaves si_pid 0.
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool BackgroundShow::waitForError(const std::string& text, int count, std::chrono::seconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        // Counts from the start of the file, not from the last call, so a second occurrence must
        // be awaited with count 2.
        if (occurrences(err(), text) >= static_cast<size_t>(count))
            return true;
        siginfo_t info{};
        // The child may have written the text between the count above and its end, so the file is
        // read once more.
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
            return occurrences(err(), text) >= static_cast<size_t>(count);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int BackgroundShow::wait(std::chrono::seconds limit)
{
    if (status != -2)
        return status;
    const auto end = std::chrono::steady_clock::now() + limit;
    int raw = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        if (waitpid(child, &raw, WNOHANG) == child)
            return status = exitStatus(raw);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, &raw, 0);
    return status = -1;
}

int BackgroundShow::close()
{
    if (status != -2)
        return status;
    // The child is not reaped yet, so its pid cannot have passed to another process.
    kill(child, SIGTERM);
    return wait();
}

std::string BackgroundShow::out() const
{
    return readFile(outFile);
}

std::string BackgroundShow::err() const
{
    return readFile(errFile);
}

bool haveXdotool()
{
    return std::system("xdotool version >/dev/null 2>&1") == 0;
}

std::string xdotool(const std::vector<std::string>& words, bool* ok)
{
    std::string command = "xdotool";
    for (const std::string& word : words)
    {
        command += " '";
        // A quote closes the word, adds an escaped quote and opens the word again: it's becomes
        // 'it'\''s'.
        for (const char c : word)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    command += " 2>&1";
    std::string printed;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run xdotool");
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        printed += buffer;
    const int raw = pclose(pipe);
    if (ok)
        *ok = raw == 0;
    return printed;
}

std::string windowNamed(const std::string& pattern, int seconds)
{
    for (int tries = 0; tries < seconds * 10; ++tries)
    {
        bool ok = false;
        const std::string found = xdotool({"search", "--onlyvisible", "--name", pattern}, &ok);
        if (ok && !found.empty())
            return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

Picture readPicture(const std::filesystem::path& png)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(image);
        throw std::runtime_error("cannot read the picture " + png.string());
    }
    Picture picture;
    picture.width = cairo_image_surface_get_width(image);
    picture.height = cairo_image_surface_get_height(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const bool opaque = cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            // Rows are stride bytes apart, which can be more than width * 4; pixels keeps them
            // without the gap, as Picture::at expects.
            uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            // In RGB24 the top byte is undefined, so it is set to full alpha.
            if (opaque)
                pixel |= 0xFF000000u;
            picture.pixels.push_back(pixel);
        }
    cairo_surface_destroy(image);
    return picture;
}

bool sameColour(uint32_t a, uint32_t b, int tolerance)
{
    // Blue, green and red in turn; alpha is not compared. With tolerance 3, 0xD0 matches 0xD3 but
    // not 0xD4.
    for (int shift : {0, 8, 16})
    {
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance)
            return false;
    }
    return true;
}
} // namespace module_host_tests
