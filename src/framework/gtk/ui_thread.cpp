/*
 * Queues closures onto the GLib main loop as one-shot idle sources and lets other threads wait for
 * them. One mutex and condition variable serve both the per-call completion flags and the
 * loop-ended flag, so mark_ui_loop_ended wakes every waiter. adopt_ui_thread must run before
 * on_ui_thread can recognise the loop's thread.
 */
#include "framework/gtk/ui_thread.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vorlo::fw::gtk {
namespace {

std::thread::id g_ui_thread;
std::mutex g_mutex;
std::condition_variable g_changed;
bool g_loop_ended = false;

struct Task {
  std::function<void()> fn;
};

gboolean run_task(gpointer data) {
  // The unique_ptr frees the Task allocated in post_to_ui once the closure returns, and
  // G_SOURCE_REMOVE keeps the idle source from running twice.
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  task->fn();
  return G_SOURCE_REMOVE;
}

bool loop_ended() {
  std::lock_guard lock(g_mutex);
  return g_loop_ended;
}

}  // namespace

void adopt_ui_thread() { g_ui_thread = std::this_thread::get_id(); }

bool on_ui_thread() { return std::this_thread::get_id() == g_ui_thread; }

Result<> post_to_ui(std::function<void()> task) {
  if (loop_ended()) return fail("the event loop has ended");
  // Always queued, also from the user-interface thread itself (no re-entrant run).
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task{std::move(task)}, nullptr);
  return {};
}

Result<> run_on_ui_and_wait(std::function<void()> task) {
  if (on_ui_thread()) {
    task();
    return {};
  }
  struct Done {
    bool finished = false;
  };
  // The flag is shared so that the queued closure can still set it after a waiter has given up and
  // returned.
  auto done = std::make_shared<Done>();
  TRY(post_to_ui([task = std::move(task), done] {
    task();
    std::lock_guard lock(g_mutex);
    done->finished = true;
    g_changed.notify_all();
  }));
  std::unique_lock lock(g_mutex);
  g_changed.wait(lock, [&] { return done->finished || g_loop_ended; });
  if (!done->finished) return fail("the event loop has ended");
  return {};
}

void mark_ui_loop_ended() {
  std::lock_guard lock(g_mutex);
  g_loop_ended = true;
  g_changed.notify_all();
}

}  // namespace vorlo::fw::gtk
