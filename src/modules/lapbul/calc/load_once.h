#pragma once
// Maps a parallel run loads once per key and hands to every pair that asks. The pairs of one
// office start together, so without it each of them missed the office's map at the same moment
// and read it again itself: the costliest reads of the run, several times over.

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace rovalt::lapbul::calc {

// Thread-safe. The first caller of a key runs `load` with no lock held; callers of the same key
// meanwhile wait for its result. A load that throws stores nothing: its error is thrown to its
// caller and to every caller waiting on it, and the next call loads again. Maps handed out are
// never changed. Clear forgets every key; a load still running then stores its map for its own
// waiters only.
template <class M>
class LoadOnce {
 public:
  using Ptr = std::shared_ptr<const M>;

  Ptr Get(const std::string& key, const std::function<M()>& load) {
    std::shared_ptr<Entry> entry;
    bool mine = false;
    {
      std::lock_guard lk(mu_);
      std::shared_ptr<Entry>& slot = entries_[key];
      if (!slot) {
        slot = std::make_shared<Entry>();
        mine = true;
      }
      entry = slot;
    }
    if (!mine) return entry->done.get();
    try {
      Ptr loaded = std::make_shared<const M>(load());
      entry->result.set_value(loaded);
      return loaded;
    } catch (...) {
      {
        std::lock_guard lk(mu_);
        // Only its own entry: a Clear meanwhile may have let a newer load take the key.
        if (auto it = entries_.find(key); it != entries_.end() && it->second == entry) entries_.erase(it);
      }
      entry->result.set_exception(std::current_exception());
      throw;
    }
  }

  void Clear() {
    std::lock_guard lk(mu_);
    entries_.clear();
  }

 private:
  struct Entry {
    std::promise<Ptr> result;
    std::shared_future<Ptr> done = result.get_future().share();
  };
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Entry>> entries_;
};

}  // namespace rovalt::lapbul::calc
