// A ring of a fixed capacity, allocated once: pushing onto a full ring drops its oldest element.
#pragma once

#include <cstddef>
#include <vector>

namespace qtx {

template <typename T>
class FixedRing {
 public:
  explicit FixedRing(std::size_t capacity) : slots_(capacity) {}

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  // The bytes the ring holds whatever its fill.
  std::size_t Bytes() const { return slots_.size() * sizeof(T); }

  void Push(const T& value) {
    if (slots_.empty()) return;
    slots_[(head_ + size_) % slots_.size()] = value;
    if (size_ < slots_.size()) {
      ++size_;
    } else {
      head_ = (head_ + 1) % slots_.size();
    }
  }
  void Clear() {
    head_ = 0;
    size_ = 0;
  }

  // Element i counted from the oldest; i < Size().
  const T& operator[](std::size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
  T& operator[](std::size_t i) { return slots_[(head_ + i) % slots_.size()]; }
  const T& Back() const { return (*this)[size_ - 1]; }
  T& Back() { return (*this)[size_ - 1]; }

 private:
  std::vector<T> slots_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace qtx
