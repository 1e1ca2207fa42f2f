#include "helper/platform/shared/asio/asio_dispatch.h"

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <asio/bind_executor.hpp>
#include <asio/buffer.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tovrin::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Negative and not-a-number delays mean "now"; very long ones (an interval of 1/0 Hz)
// are held at a century, which keeps the conversion to the clock's ticks defined.
Clock::duration seconds(double value) {
  constexpr double century = 100.0 * 365 * 24 * 3600;
  if (!(value > 0)) return Clock::duration::zero();
  if (value > century) value = century;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

// Set while a thread runs a timer's firing or a delayed call.
thread_local bool inTimerWork = false;

// Counts the main queue's work as it starts.
thread_local std::uint64_t mainQueueWork = 0;

class TimerWork {
 public:
  TimerWork() : outer_(inTimerWork) { inTimerWork = true; }
  ~TimerWork() { inTimerWork = outer_; }
  TimerWork(const TimerWork&) = delete;
  TimerWork& operator=(const TimerWork&) = delete;

 private:
  bool outer_;
};

// The deadline a firing due at `due` may be moved to within its leeway: the next
// multiple, on the steady clock, of the largest power of two of microseconds the leeway
// holds. Timers of this process (and ticks of others on the same grid) that fall due
// within each other's leeways then come out at one instant and share one wake-up.
Clock::time_point coalesced(Clock::time_point due, std::chrono::microseconds leeway) {
  if (leeway.count() < 2) return due;
  std::int64_t granule = 1;
  while (granule * 2 <= leeway.count()) granule *= 2;
  const auto granuleTicks =
      std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(granule));
  const Clock::duration since = due.time_since_epoch();
  const Clock::duration rounded =
      (since + granuleTicks - Clock::duration(1)) / granuleTicks * granuleTicks;
  return Clock::time_point(rounded);
}

// Timer state is shared with the pending wait, so a timer dropped while a wait is
// outstanding is freed only when that wait completes (as aborted).
class AsioTimer final : public Timer {
 public:
  template <typename Executor>
  AsioTimer(Executor executor, Task handler)
      : state_(std::make_shared<State>(executor, std::move(handler))) {}

  // A timer's cancel reports no error in asio, so it never throws.
  // NOLINTNEXTLINE(bugprone-exception-escape)
  ~AsioTimer() override { cancel(); }

  void schedule(double firstDelay, double interval, std::chrono::microseconds leeway) override {
    // Asio has no leeway of its own: each firing is moved within it to a deadline it
    // can share with other timers (coalesced), while the schedule itself keeps the
    // nominal times, so the rate does not drift.
    state_->cancelled = false;
    state_->interval = seconds(interval);
    state_->leeway = leeway;
    ++state_->generation;
    state_->due = Clock::now() + seconds(firstDelay);
    state_->timer.expires_at(firstDelay > 0 ? coalesced(state_->due, leeway) : state_->due);
    arm(state_, state_->generation);
  }

  void cancel() override {
    state_->cancelled = true;
    ++state_->generation;
    state_->timer.cancel();
  }

 private:
  struct State {
    template <typename Executor>
    State(Executor executor, Task task) : timer(executor), handler(std::move(task)) {}
    asio::steady_timer timer;
    Task handler;
    Clock::duration interval{};
    std::chrono::microseconds leeway{};
    Clock::time_point due;  // the nominal time of the coming firing
    std::uint64_t generation = 0;
    bool cancelled = false;
  };

  static void arm(const std::shared_ptr<State>& state, std::uint64_t generation) {
    state->timer.async_wait([state, generation](const std::error_code& error) {
      if (error || state->cancelled || state->generation != generation) return;
      {
        TimerWork work;
        state->handler();
      }
      // The handler may have re-armed or cancelled the timer itself.
      if (state->cancelled || state->generation != generation) return;
      if (state->interval <= Clock::duration::zero()) return;
      Clock::time_point next = state->due + state->interval;
      // Firings missed while the handler ran are merged into one.
      Clock::time_point now = Clock::now();
      if (next < now) next = now;
      state->due = next;
      state->timer.expires_at(coalesced(next, state->leeway));
      arm(state, generation);
    });
  }

  std::shared_ptr<State> state_;
};

// Shared by all queues: async, sync and delayed calls on some executor.
template <typename Executor>
class ExecutorQueue : public Queue {
 public:
  explicit ExecutorQueue(Executor executor) : executor_(executor) {}

  void async(Task task) override { asio::post(executor_, std::move(task)); }

  void sync(Task task) override {
    std::promise<void> done;
    asio::post(executor_, [&] {
      task();
      done.set_value();
    });
    done.get_future().wait();
  }

  void after(double delay, Task task) override {
    auto timer = std::make_shared<asio::steady_timer>(executor_, seconds(delay));
    timer->async_wait([timer, task = std::move(task)](const std::error_code& error) {
      if (error) return;
      TimerWork work;
      task();
    });
  }

  std::unique_ptr<Timer> makeTimer(Task handler) override {
    return std::make_unique<AsioTimer>(executor_, std::move(handler));
  }

 private:
  Executor executor_;
};

// A hint to the processor that this is a spin-wait.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

void nameThread(const std::string& label) {
  // Linux keeps 15 bytes of a thread name; keep the role at the end of the label.
  std::string name = label;
  if (name.rfind("tovrin-helper.", 0) == 0) name = "tovrin-" + name.substr(14);
  if (name.size() > 15) name.resize(15);
  pthread_setname_np(pthread_self(), name.c_str());
}

// A serial queue: one io_context served by one thread of its own. The helper keeps its
// queues until it exits; one dropped sooner (in a test) stops its thread, dropping any
// work not yet run. Never dropped from its own work.
class SerialQueue final : public ExecutorQueue<asio::io_context::executor_type> {
 public:
  explicit SerialQueue(const std::string& label)
      : SerialQueue(std::make_unique<asio::io_context>(1), label) {}

  ~SerialQueue() override {
    work_.reset();
    context_->stop();
    thread_.join();
  }

 private:
  SerialQueue(std::unique_ptr<asio::io_context> context, const std::string& label)
      : ExecutorQueue(context->get_executor()),
        context_(std::move(context)),
        work_(asio::make_work_guard(*context_)),
        thread_([context = context_.get(), label] {
          nameThread(label);
          context->run();
        }) {}

  std::unique_ptr<asio::io_context> context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

class ConcurrentQueue final : public ExecutorQueue<asio::thread_pool::executor_type> {
 public:
  explicit ConcurrentQueue(std::unique_ptr<asio::thread_pool> pool)
      : ExecutorQueue(pool->get_executor()), pool_(std::move(pool)) {}

 private:
  std::unique_ptr<asio::thread_pool> pool_;
};

}  // namespace

// The main queue. Its work waits in a list of its own and runs in submission order,
// whichever thread submitted it, each piece counted as it starts (see
// mainQueueWorkStarted). Work from another thread (command lines from the reader, above
// all) wakes a sleeping loop through an eventfd written once the list's lock is free.
// Asio's own post wakes the loop while it still holds its scheduler's lock: on one
// processor the woken main thread runs at once, finds that lock taken and sleeps again
// until the poster lets go, two more context switches for every command.
struct AsioDispatch::MainQueue final : ExecutorQueue<asio::io_context::executor_type> {
  explicit MainQueue(asio::io_context& context)
      : ExecutorQueue(context.get_executor()),
        context_(context),
        wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        wake_(context, wakeFd_) {
    armWake();
  }
  ~MainQueue() override { *alive_ = false; }
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  void async(Task task) override {
    const bool onLoop = context_.get_executor().running_in_this_thread();
    bool wake = false;
    {
      std::lock_guard guard(list_->lock);
      list_->pending.push_back(std::move(task));
      wake = !list_->due;
      list_->due = true;
    }
    list_->submitted.fetch_add(1, std::memory_order_release);
    if (onLoop) {
      if (wake)
        asio::post(context_, [list = list_, &loop = context_] { drain(list, loop, false); });
      return;
    }
    posterProcessor.store(::sched_getcpu(), std::memory_order_relaxed);
    foreignPosts.fetch_add(1, std::memory_order_release);
    if (wake) {
      const std::uint64_t one = 1;
      (void)!::write(wakeFd_, &one, sizeof one);
    }
  }

  void sync(Task task) override {
    std::promise<void> done;
    async([&] {
      task();
      done.set_value();
    });
    done.get_future().wait();
  }

  // Stays awake for more work for `spin` after the last that came, running it as it
  // comes, then lets the loop sleep again: meanwhile nobody needs to wake it.
  void stayAwake(std::chrono::microseconds spin) {
    {
      std::lock_guard guard(list_->lock);
      if (list_->due) return;  // the loop runs the list soon anyway
      list_->due = true;
    }
    std::uint64_t seen = list_->submitted.load(std::memory_order_acquire);
    auto until = Clock::now() + spin;
    while (true) {
      while (list_->submitted.load(std::memory_order_acquire) == seen && Clock::now() < until)
        cpuRelax();
      if (list_->submitted.load(std::memory_order_acquire) == seen) {
        std::lock_guard guard(list_->lock);
        if (list_->pending.empty()) {
          list_->due = false;
          return;
        }
      }
      seen = list_->submitted.load(std::memory_order_acquire);
      // Run inside the loop, as all its work is, with the timers and descriptors that
      // fell due meanwhile.
      asio::post(context_, [list = list_, &loop = context_] { drain(list, loop, true); });
      context_.poll();
      until = Clock::now() + spin;
    }
  }

  // Work posted from other threads, and the processor the last of it was posted from.
  std::atomic<std::uint64_t> foreignPosts{0};
  std::atomic<int> posterProcessor{-1};

 private:
  struct List {
    std::mutex lock;
    std::vector<Task> pending;
    std::vector<Task> spare;  // the last batch's storage, for the next
    // A run of the list is on its way (posted, woken, or the loop looks itself), so a
    // submitter need not bring one.
    bool due = false;
    std::atomic<std::uint64_t> submitted{0};
  };

  // Runs what the list holds now, in order; what comes meanwhile needs no wake-up, as
  // the loop looks again before it sleeps. `stayDue` keeps submitters from waking the
  // loop afterwards too, which goes on looking itself.
  static void drain(const std::shared_ptr<List>& list, asio::io_context& loop, bool stayDue) {
    std::vector<Task> batch = std::move(list->spare);
    {
      std::lock_guard guard(list->lock);
      batch.swap(list->pending);
    }
    for (Task& task : batch) {
      ++mainQueueWork;
      task();
    }
    batch.clear();
    list->spare = std::move(batch);
    bool more = false;
    {
      std::lock_guard guard(list->lock);
      more = !list->pending.empty();
      if (!more) list->due = stayDue;
    }
    if (more) asio::post(loop, [list, &loop, stayDue] { drain(list, loop, stayDue); });
  }

  // The loop reads the wake-up's count itself once the eventfd is readable. Waiting by
  // a read rather than a plain wait matters on every command: Asio registers a plain
  // wait with epoll again each time it is armed (an epoll_ctl per wake-up), while a read
  // is tried first and, with nothing written, waits on the registration it has.
  void armWake() {
    wake_.async_read_some(asio::buffer(&wakeCount_, sizeof wakeCount_),
                          [this, alive = alive_](const std::error_code& error, std::size_t) {
                            if (error || !*alive) return;
                            // The reply goes out before the wait is armed again; what
                            // is written meanwhile stays in the count for that read.
                            drain(list_, context_, false);
                            if (*alive) armWake();
                          });
  }

  asio::io_context& context_;
  // Shared with the runs posted to the loop, which may outlive a queue dropped in a test.
  std::shared_ptr<List> list_ = std::make_shared<List>();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int wakeFd_;                           // written by submitters on any thread
  asio::posix::stream_descriptor wake_;  // owns and closes wakeFd_
  std::uint64_t wakeCount_ = 0;
};

namespace {
asio::io_context& mainIoContext() {
  // Leaked on purpose: the main loop serves until the process ends.
  static auto* context = new asio::io_context(1);
  return *context;
}
}  // namespace

AsioDispatch::AsioDispatch() : main_(std::make_unique<MainQueue>(mainIoContext())) {}
AsioDispatch::~AsioDispatch() = default;

Queue& AsioDispatch::main() {
  return *main_;
}

bool runningTimerWork() {
  return inTimerWork;
}

std::uint64_t mainQueueWorkStarted() {
  return mainQueueWork;
}

asio::io_context& AsioDispatch::mainContext() {
  return mainIoContext();
}

void AsioDispatch::runMain() {
  asio::io_context& context = mainIoContext();
  auto work = asio::make_work_guard(context);
  std::uint64_t handled = main_->foreignPosts.load(std::memory_order_acquire);
  while (context.run_one() > 0) {
    // A timer's firing or a descriptor's wait goes straight back to the reactor, which
    // runs whatever else is ready before it sleeps: one wait per wake-up, not two.
    if (main_->foreignPosts.load(std::memory_order_acquire) == handled) continue;
    // Work from another thread just ran, a command most likely, and the next one tends
    // to follow within a round trip of the host: stay awake a moment for it rather than
    // sleep in the reactor and be woken again. Timers and descriptors never spin. Nor
    // does the loop when the thread that posted shares this processor (both pinned to
    // one, say): the next command can only come once the loop gives the processor up.
    if (::sched_getcpu() != main_->posterProcessor.load(std::memory_order_relaxed))
      main_->stayAwake(mainSpinAfterForeignWork);
    handled = main_->foreignPosts.load(std::memory_order_acquire);
  }
}

std::unique_ptr<Queue> AsioDispatch::makeSerialQueue(const std::string& label, QualityOfService) {
  return std::make_unique<SerialQueue>(label);
}

std::unique_ptr<Queue> AsioDispatch::makeConcurrentQueue(const std::string&, QualityOfService) {
  // Timers are not needed on concurrent queues; work items just run on the pool.
  return std::make_unique<ConcurrentQueue>(std::make_unique<asio::thread_pool>(2));
}

}  // namespace tovrin::platform
