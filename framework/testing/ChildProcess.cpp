/*
 * Forks a child that runs a callback, optionally with a pipe from one of its descriptors and a
 * pipe into its standard input, and lets the parent read, write and reap it. The constructor makes
 * close-on-exec pipes and forks; the child moves its pipe ends into place, optionally drops root,
 * then leaves through _exit with the callback's result, while the parent keeps only the read end
 * of the output and the write end of the input. Wait reaps the child and stores its status, and
 * the destructor and move assignment go through it, so a held child is waited for before its
 * object is replaced or destroyed.
 */
#include "framework/testing/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace fw::testing {

namespace {
// Closes only a valid descriptor and always leaves it at -1, so a second call on the same variable
// does nothing.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the child: `fd` at `number`, kept open across exec.
bool Place(int fd, int number) {
  // dup2 onto the same number changes nothing and would leave close-on-exec set, so the flag is
  // cleared instead.
  if (fd == number) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, number) == number;
}

// Exit statuses of a child whose setup failed before `body` ran; Succeeded counts them as
// failures.
constexpr int kNoSetUp = 125;     // a pipe could not be put in place
constexpr int kNoNobody = 126;    // the child could not become nobody
}  // namespace

ChildProcess::ChildProcess(const std::function<int()>& body) : ChildProcess(body, Options{}) {}

ChildProcess::ChildProcess(const std::function<int()>& body, const Options& options) {
  int out[2] = {-1, -1}, in[2] = {-1, -1};
  // A pipe is made only when asked for; on failure no child is started and pid_ stays -1, so
  // Started() is false.
  if ((options.output_fd >= 0 && pipe2(out, O_CLOEXEC) != 0) || (options.input && pipe2(in, O_CLOEXEC) != 0)) {
    CloseFd(out[0]);
    CloseFd(out[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The parent's ends, closed on exec, but a body that does not exec would
    // hold them: its input would never end.
    CloseFd(in[1]);
    CloseFd(out[0]);
    // Standard input first: the output's number may be that of an end of it.
    if (in[0] >= 0 && !Place(in[0], 0)) _exit(kNoSetUp);
    if (out[1] >= 0 && !Place(out[1], options.output_fd)) _exit(kNoSetUp);
    if (options.quiet_stderr) {
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, 2) != 2) _exit(kNoSetUp);
    }
    // Only a child running as root changes user; groups go first, since after setuid the process
    // could no longer change them.
    if (options.ordinary_user && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(kNoNobody);
    _exit(body());
  }
  // The parent drops the child's ends; while it held the output's write end, ReadAll would never
  // see end of file.
  CloseFd(out[1]);
  CloseFd(in[0]);
  if (pid < 0) {
    CloseFd(out[0]);
    CloseFd(in[1]);
    return;
  }
  pid_ = pid;
  out_ = out[0];
  in_ = in[1];
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_(std::exchange(other.out_, -1)),
      in_(std::exchange(other.in_, -1)),
      status_(std::exchange(other.status_, -1)),
      waited_(std::exchange(other.waited_, false)) {}

// The child held now is reaped, and its descriptors closed, before the other's is taken.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Wait();
    pid_ = std::exchange(other.pid_, -1);
    out_ = std::exchange(other.out_, -1);
    in_ = std::exchange(other.in_, -1);
    status_ = std::exchange(other.status_, -1);
    waited_ = std::exchange(other.waited_, false);
  }
  return *this;
}

ChildProcess::~ChildProcess() { Wait(); }

void ChildProcess::CloseOutput() { CloseFd(out_); }
void ChildProcess::CloseInput() { CloseFd(in_); }

std::string ChildProcess::ReadAll() {
  std::string all;
  if (out_ < 0) return all;
  char buf[4096];
  // Reads until end of file, when every writer has closed, or until a read error.
  for (ssize_t n; (n = read(out_, buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
  return all;
}

// Closing the input before waitpid lets a child that reads its standard input to the end finish;
// waitpid is retried when a signal interrupts it.
int ChildProcess::Wait(int signal) {
  if (pid_ > 0 && !waited_) {
    if (signal != 0) kill(pid_, signal);
    CloseInput();
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
  }
  // Closed again on every call, so a later Wait only returns the stored status.
  CloseInput();
  CloseOutput();
  return status_;
}

std::string ChildProcess::Report() {
  if (!Started()) return "(the child could not be started)";
  std::string out = ReadAll();
  const int status = Wait();
  if (!Succeeded(status)) out += "\n(the child ended with status " + std::to_string(status) + ")";
  return out;
}

// The status >= 0 test turns the -1 of a child never started into false; a child that ran exit(3)
// gives WEXITSTATUS 3, also false.
bool ChildProcess::Succeeded(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace fw::testing
