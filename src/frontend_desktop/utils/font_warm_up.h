#pragma once

#include <thread>

namespace quillane {

// Where Qt finds fonts through fontconfig, reading its configuration (XML files, parsed anew on
// every start) is the largest single piece of work before the first window can lay out text.
// Begun on a thread of its own at the top of main, it runs while the settings, the log and Qt's
// platform plugin are set up; the window waits for it before it measures its first text.
// Elsewhere this does nothing.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    // Returns once the configuration is read; again at once.
    void wait();

private:
    std::jthread _thread;
};

} // namespace quillane
