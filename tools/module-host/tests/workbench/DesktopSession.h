#pragma once

// What the workbench's tests need of the desktop they run on (a virtual X
// display of its own): module-host show started in the background with
// its output in files, waited for by what it prints, ended as a person ends
// it (SIGTERM closes the window); synthetic input with xdotool; and the
// pixels of a PNG file.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace module_host_tests
{
class BackgroundShow
{
public:
    // Starts module-host with the arguments, standard output and error going
    // to files in folder.
    BackgroundShow(const std::filesystem::path& folder, const std::vector<std::string>& arguments);
    ~BackgroundShow();
    BackgroundShow(const BackgroundShow&) = delete;
    BackgroundShow& operator=(const BackgroundShow&) = delete;

    // Waits until standard error holds text count times (polling), at most
    // the limit; false when it never does or the program ended first.
    bool waitForError(const std::string& text, int count = 1,
                      std::chrono::seconds limit = std::chrono::seconds(30)) const;
    bool running() const;
    // SIGTERM, then waits; answers the exit status (-1 when it had to be
    // killed or died of a signal).
    int close();
    // Waits for the program to end by itself; the exit status as close.
    int wait(std::chrono::seconds limit = std::chrono::seconds(30));

    std::string out() const;
    std::string err() const;

private:
    pid_t child = -1;
    std::filesystem::path outFile;
    std::filesystem::path errFile;
    int status = -2;
};

// Whether xdotool can be run.
bool haveXdotool();
// Runs xdotool with the words as arguments; answers what it printed, its
// exit status in ok.
std::string xdotool(const std::vector<std::string>& words, bool* ok = nullptr);
// The first window whose name matches the pattern (xdotool search --sync), at
// most the limit; empty when none appears.
std::string windowNamed(const std::string& pattern, int seconds = 20);

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, not premultiplied for opaque pixels

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// Throws std::runtime_error when the file is no PNG Cairo reads.
Picture readPicture(const std::filesystem::path& png);
// Each of red, green and blue within tolerance.
bool sameColour(uint32_t a, uint32_t b, int tolerance = 3);
} // namespace module_host_tests
