#include "bench/support/StackSampler.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace bench {

namespace {
constexpr int kDepth = 48;
constexpr std::size_t kRing = 4096;
// The signal handler's own frame and the kernel's return trampoline.
constexpr int kHandlerFrames = 2;

struct Sample {
  double cpu_ms;
  int depth;
  void* pc[kDepth];
};
Sample* ring = nullptr;
std::atomic<std::size_t> taken{0};

double CpuMsNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void OnTick(int) {
  const int saved = errno;
  const std::size_t n = taken.load(std::memory_order_relaxed);
  Sample& s = ring[n % kRing];
  s.cpu_ms = CpuMsNow();
  s.depth = backtrace(s.pc, kDepth);
  taken.store(n + 1, std::memory_order_release);
  errno = saved;
}

// A function's name without its parameters.
std::string Short(std::string name) {
  if (name.size() > 6 && name.compare(name.size() - 6, 6, " const") == 0) name.resize(name.size() - 6);
  if (name.empty() || name.back() != ')') return name;
  int depth = 0;
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == ')') ++depth;
    if (name[i] == '(' && --depth == 0) return name.substr(0, i);
  }
  return name;
}

std::string Demangled(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : name;
  std::free(d);
  return out;
}

bool Own(const std::string& name) {
  return (name.compare(0, 10, "kestrion::") == 0 || name.compare(0, 4, "fw::") == 0) &&
         name.compare(0, 13, "fw::testing::") != 0;
}

// Names for the return addresses in `pcs`: the program's own code (in this
// executable, with its debug information) through addr2line, a shared
// library's through its exported symbols.
std::map<void*, std::string> Names(const std::set<void*>& pcs) {
  std::map<void*, std::string> names;
  Dl_info self{};
  dladdr(reinterpret_cast<void*>(&CpuMsNow), &self);
  std::vector<std::pair<void*, unsigned long>> local;
  for (void* pc : pcs) {
    Dl_info info{};
    // A return address points after its call: the call itself is one byte back.
    void* at = static_cast<char*>(pc) - 1;
    if (!dladdr(at, &info) || !info.dli_fname) {
      names[pc] = "?";
    } else if (info.dli_fbase == self.dli_fbase) {
      local.emplace_back(pc, static_cast<char*>(at) - static_cast<char*>(info.dli_fbase));
    } else {
      // A library's own functions are mostly not exported: the name is that
      // of the nearest exported one before it, with the library's.
      const char* base = std::strrchr(info.dli_fname, '/');
      const std::string library = base ? base + 1 : info.dli_fname;
      names[pc] = info.dli_sname ? Short(Demangled(info.dli_sname)) + "@" + library : library;
    }
  }
  for (std::size_t first = 0; first < local.size(); first += 200) {
    const std::size_t last = std::min(local.size(), first + 200);
    std::string command = std::string("addr2line -f -C -e '") + self.dli_fname + "'";
    char hex[32];
    for (std::size_t i = first; i < last; ++i) {
      std::snprintf(hex, sizeof hex, " 0x%lx", local[i].second);
      command += hex;
    }
    FILE* p = popen(command.c_str(), "r");
    if (!p) break;
    char line[4096];
    for (std::size_t i = first; i < last; ++i) {
      if (!std::fgets(line, sizeof line, p)) break;
      std::string name(line);
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
      names[local[i].first] = Short(name);
      if (!std::fgets(line, sizeof line, p)) break;  // the file and line
    }
    pclose(p);
  }
  return names;
}

class Blocked {
 public:
  Blocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPROF);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~Blocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};
}  // namespace

StackSampler::StackSampler() {
  if (!ring) {
    ring = new Sample[kRing];
    std::memset(static_cast<void*>(ring), 0, sizeof(Sample) * kRing);  // resident from the start
  }
  void* warm[4];
  backtrace(warm, 4);  // loads the unwinder now, not inside the handler
  struct sigaction act {};
  act.sa_handler = OnTick;
  act.sa_flags = SA_RESTART;
  sigemptyset(&act.sa_mask);
  if (sigaction(SIGPROF, &act, nullptr) != 0) return;
  sigevent ev{};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = SIGPROF;
  ev._sigev_un._tid = gettid();
  timer_t timer{};
  if (timer_create(CLOCK_THREAD_CPUTIME_ID, &ev, &timer) != 0) return;
  itimerspec every{};
  every.it_interval.tv_nsec = 1000000;
  every.it_value.tv_nsec = 1000000;
  if (timer_settime(timer, 0, &every, nullptr) != 0) {
    timer_delete(timer);
    return;
  }
  timer_ = timer;
  timer_ok_ = true;
}

StackSampler::~StackSampler() {
  if (timer_ok_) timer_delete(static_cast<timer_t>(timer_));
  signal(SIGPROF, SIG_IGN);
}

std::string StackSampler::Describe(double from_ms, double to_ms, int stacks) const {
  const Blocked blocked;
  const std::size_t n = taken.load(std::memory_order_acquire);
  std::vector<const Sample*> in;
  for (std::size_t i = n > kRing ? n - kRing : 0; i < n; ++i) {
    const Sample& s = ring[i % kRing];
    if (s.cpu_ms > from_ms && s.cpu_ms <= to_ms && s.depth > kHandlerFrames) in.push_back(&s);
  }
  // The thread's CPU clock also runs while the virtual processor it is on is
  // held by the host: a step of the clock with no tick of the kernel in it.
  // Running, the thread is sampled at each tick; the steps between samples
  // longer than two ticks are taken out of what the samples account for.
  std::vector<double> ticks;
  for (std::size_t i = (n > kRing ? n - kRing : 0) + 1; i < n; ++i) {
    const double step = ring[i % kRing].cpu_ms - ring[(i - 1) % kRing].cpu_ms;
    if (step > 0 && step < 50) ticks.push_back(step);
  }
  double tick = 4;
  if (!ticks.empty()) {
    std::nth_element(ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(ticks.size() / 2), ticks.end());
    tick = ticks[ticks.size() / 2];
  }
  double sampled = 0, at = from_ms;
  for (const Sample* s : in) {
    sampled += std::min(s->cpu_ms - at, 2 * tick);
    at = s->cpu_ms;
  }
  sampled += std::min(to_ms - at, 2 * tick);
  char head[160];
  std::snprintf(head, sizeof head, "%zu samples, a tick %.1f ms: %.1f ms sampled", in.size(), tick, sampled);
  if (in.empty()) return head;
  std::set<void*> pcs;
  for (const Sample* s : in)
    for (int f = kHandlerFrames; f < s->depth; ++f) pcs.insert(s->pc[f]);
  const std::map<void*, std::string> names = Names(pcs);

  // A stack: where it was (the leaf), then up to four of the program's own frames.
  std::map<std::string, int> count;
  for (const Sample* s : in) {
    std::string stack = names.at(s->pc[kHandlerFrames]);
    int own = 0;
    std::string last;
    for (int f = kHandlerFrames + 1; f < s->depth && own < 4; ++f) {
      const std::string& name = names.at(s->pc[f]);
      if (!Own(name) || name == last) continue;
      stack += " < " + name;
      last = name;
      ++own;
    }
    ++count[stack];
  }
  std::vector<std::pair<int, std::string>> order;
  for (const auto& [stack, times] : count) order.emplace_back(times, stack);
  std::sort(order.rbegin(), order.rend());
  std::string out = std::string(head) + ":";
  for (int i = 0; i < stacks && i < static_cast<int>(order.size()); ++i) {
    out += (i ? "; " : " ") + std::to_string(100 * order[i].first / static_cast<int>(in.size())) + "% " +
           order[i].second;
  }
  return out;
}

}  // namespace bench
