// A child process of the test: started with arguments, its output read line by line, signalled,
// and killed if still running when the object goes.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace aranea::test {

class Program {
public:
    Program(const std::string& path, const std::vector<std::string>& args);
    ~Program();
    bool started() const { return pid_ > 0; }
    // Waits for a line of its standard output holding `part`; empty when none came in time.
    std::string wait_line(const std::string& part, double seconds = 10);
    const std::vector<std::string>& lines() const { return lines_; }
    void signal(int sig);
    // Exit status, or -1 when it did not end within `seconds` (it is killed then).
    int wait_exit(double seconds = 10);
private:
    void read_some(int timeout_ms);
    pid_t pid_ = -1;
    int out_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

}  // namespace aranea::test
