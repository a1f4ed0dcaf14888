// Hands out opaque handles for open resources and gives each back exactly once.
#pragma once

#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "device/hid_platform.h"

namespace qtx {

// Handles count up from 1 and are never reused, so a stale handle can never reach a device
// opened later. Resource owns what it holds (RAII); taking it out or clearing releases it.
template <typename Resource>
class HandleTable {
 public:
  // kClosedHandle when the handles are used up.
  Handle Add(Resource resource) {
    if (next_ == std::numeric_limits<Handle>::max()) return kClosedHandle;
    const Handle handle = next_++;
    entries_.emplace(handle, std::move(resource));
    return handle;
  }

  Resource* Find(Handle handle) {
    const auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : &it->second;
  }

  // Removes the resource; empty when the handle is unknown or already taken.
  std::optional<Resource> Take(Handle handle) {
    const auto it = entries_.find(handle);
    if (it == entries_.end()) return std::nullopt;
    std::optional<Resource> resource(std::move(it->second));
    entries_.erase(it);
    return resource;
  }

  void Clear() { entries_.clear(); }
  std::size_t Size() const { return entries_.size(); }

 private:
  std::map<Handle, Resource> entries_;
  Handle next_ = 1;
};

}  // namespace qtx
