#pragma once
// A process of a test's or a bench's own, started by fork: the pipe on which
// it writes (its standard output unless told otherwise), optionally a pipe
// into its standard input, and its end.
#include <sys/types.h>

#include <functional>
#include <string>

namespace fw::testing {

class ChildProcess {
 public:
  struct Options {
    // The number at which the child finds the write end of the pipe that
    // Output() reads: its standard output unless told otherwise; -1 for none.
    int output_fd = 1;
    // A pipe into the child's standard input, written through Input().
    bool input = false;
    // The child's standard error goes nowhere.
    bool quiet_stderr = false;
    // When the tests run as root, the child becomes the unprivileged user
    // nobody before `body`, so that file permissions apply to it.
    bool ordinary_user = false;
  };

  // No child.
  ChildProcess() = default;
  // Forks. The child runs `body` (which may exec) and ends with what it
  // returns, running nothing else of the parent's: no destructor, no test
  // machinery. The parent's ends of the pipes are closed on exec, so that no
  // other child holds them open.
  explicit ChildProcess(const std::function<int()>& body);
  ChildProcess(const std::function<int()>& body, const Options& options);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Waits for the child, unless Wait did.
  ~ChildProcess();

  // Whether it was started (fork and pipes went through).
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The read end of what the child writes, the write end of its standard
  // input; -1 when there is none (or it was closed).
  int Output() const { return out_; }
  int Input() const { return in_; }
  void CloseOutput();
  // The child reads the end of its standard input.
  void CloseInput();

  // All that the child writes, until it closes its end.
  std::string ReadAll();
  // Sends `signal` (none when 0), closes the child's input, waits for it to
  // end and closes the output: its status as waitpid gives it, -1 when it
  // never started. Later calls give the same status.
  int Wait(int signal = 0);
  // All that the child writes and then its end: the text, with a note when it
  // did not end with status 0.
  std::string Report();
  // Whether `status` (of Wait) is a normal end with status 0.
  static bool Succeeded(int status);

 private:
  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  int status_ = -1;
  bool waited_ = false;
};

}  // namespace fw::testing
