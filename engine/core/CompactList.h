#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

#include "engine/core/ObjectMemory.h"

namespace engine {

// The small lists every object holds (its components, a transform's children): a vector in 16
// bytes, its size and room counted in 32 bits rather than kept as two more pointers, and its
// elements in the object blocks. A level holds these by the ten thousand. It grows as a vector
// does (doubling, or to the room reserved) and keeps the elements' order through every change.
template <class T>
class CompactList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  CompactList() = default;
  CompactList(const CompactList&) = delete;
  CompactList& operator=(const CompactList&) = delete;
  ~CompactList() {
    clear();
    object_memory::Release(data_, capacity_ * sizeof(T));
  }

  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  size_type size() const { return size_; }
  size_type capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_type i) {
    assert(i < size_);
    return data_[i];
  }
  const T& operator[](size_type i) const {
    assert(i < size_);
    return data_[i];
  }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void reserve(size_type room) {
    if (room > capacity_) Reallocate(room);
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    T* made = nullptr;
    if (size_ == capacity_) {
      // The new element is made in the new block before the old one goes, as the arguments
      // may be elements of this very list (push_back(list[0]) on a full list).
      const size_type room = Grown();
      T* fresh = static_cast<T*>(object_memory::Allocate(room * sizeof(T)));
      made = std::construct_at(fresh + size_, std::forward<Args>(args)...);
      MoveTo(fresh, room);
    } else {
      made = std::construct_at(data_ + size_, std::forward<Args>(args)...);
    }
    ++size_;
    return *made;
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }

  iterator insert(const_iterator place, T value) {
    const size_type at = static_cast<size_type>(place - data_);
    emplace_back(std::move(value));
    std::rotate(data_ + at, data_ + size_ - 1, data_ + size_);
    return data_ + at;
  }
  iterator erase(const_iterator place) { return erase(place, place + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    T* from = data_ + (first - data_);
    T* to = data_ + (last - data_);
    T* kept = std::move(to, end(), from);
    std::destroy(kept, end());
    size_ -= static_cast<std::uint32_t>(to - from);
    return from;
  }
  // Removes the elements `dying` holds true for, keeping the others' order.
  template <class F>
  void EraseIf(const F& dying) {
    erase(std::remove_if(begin(), end(), dying), end());
  }
  void clear() {
    std::destroy(begin(), end());
    size_ = 0;
  }
  void swap(CompactList& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  size_type Grown() const { return capacity_ ? 2 * size_type{capacity_} : 1; }
  void Reallocate(size_type room) { MoveTo(static_cast<T*>(object_memory::Allocate(room * sizeof(T))), room); }
  // Moves the elements into `fresh`, a block of `room` elements, and lets the old block go.
  void MoveTo(T* fresh, size_type room) {
    assert(room <= UINT32_MAX);
    std::uninitialized_move(begin(), end(), fresh);
    std::destroy(begin(), end());
    object_memory::Release(data_, capacity_ * sizeof(T));
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(room);
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace engine
