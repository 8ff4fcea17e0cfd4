#pragma once
// Samples the main thread's stack once per millisecond of its CPU time, so
// that a long stretch without the event loop can be traced to the code that
// ran in it. The samples live in a fixed ring (about the last 4 s of the
// thread's CPU time): nothing is allocated while sampling.
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

class StackSampler {
 public:
  // On the thread to sample; one sampler at a time.
  StackSampler();
  ~StackSampler();
  StackSampler(const StackSampler&) = delete;
  StackSampler& operator=(const StackSampler&) = delete;

  bool Running() const { return timer_ok_; }
  // Where the samples taken while the thread's CPU time (ThreadCpuMs) went
  // from `from_ms` to `to_ms` were: how many, how much of that time they
  // account for (the thread's CPU clock also runs while a virtual machine's
  // host holds the processor: a step between two samples longer than two
  // ticks of the kernel counts as two ticks), then the commonest stacks, each
  // as the program's own frames, innermost first, after the leaf function,
  // with its share of the samples.
  std::string Describe(double from_ms, double to_ms, int stacks = 2) const;

 private:
  bool timer_ok_ = false;
  void* timer_ = nullptr;
};

}  // namespace bench
