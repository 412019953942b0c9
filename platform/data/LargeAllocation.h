#pragma once
// Memory for the big arrays a list is made of (the packed rows of a large
// result, a grid's row array), taken in whole 2 MB pages where the kernel
// offers transparent huge pages. A fresh 4 KB page costs a fault on its first
// write, and on a virtual machine that fault is dear: filling 16 MB faults
// 4,096 times and can take longer than reading the rows. In 2 MB pages the
// same 16 MB faults eight times. Smaller arrays come from the ordinary heap,
// so a small list never holds a whole large page.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace large {

// From this size up an array is mapped on its own, starting on a large-page
// boundary: its whole large pages are large, its tail ordinary pages, so
// that it holds no more than its own bytes.
inline constexpr std::size_t kPageBytes = std::size_t(2) << 20;

// Never null: throws std::bad_alloc as operator new does.
void* allocate(std::size_t bytes);
// Gives back what allocate(bytes) gave, with the same bytes; `trimmed`:
// what giveBackTail already gave back of it.
void release(void* p, std::size_t bytes, std::size_t trimmed = 0) noexcept;
// Gives back the memory of an array's bytes from `keep` on, which must not
// be written again; what was given back (to pass to release).
std::size_t giveBackTail(void* p, std::size_t bytes, std::size_t keep) noexcept;
// Bytes mapped in large pages and not yet given back, over the process: the
// heap's own counters do not see them.
std::size_t mappedBytes() noexcept;

}  // namespace large

// An allocator for std::vector and the like that takes its large arrays in
// large pages.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() noexcept = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(large::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { large::release(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

// A run of bytes of a fixed size from large::allocate, owned.
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(std::size_t bytes) : m_data(static_cast<char*>(large::allocate(bytes))), m_bytes(bytes) {}
    ~LargeBuffer() { reset(); }
    LargeBuffer(LargeBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_bytes(std::exchange(other.m_bytes, 0)),
          m_trimmed(std::exchange(other.m_trimmed, 0))
    {
    }
    LargeBuffer& operator=(LargeBuffer&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_data = std::exchange(other.m_data, nullptr);
            m_bytes = std::exchange(other.m_bytes, 0);
            m_trimmed = std::exchange(other.m_trimmed, 0);
        }
        return *this;
    }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* get() const noexcept { return m_data; }
    std::size_t size() const noexcept { return m_bytes; }
    // The memory after the first `keep` bytes given back: nothing may be
    // written there any more.
    void giveBackTail(std::size_t keep) noexcept
    {
        if (m_data)
            m_trimmed += large::giveBackTail(m_data, m_bytes, keep);
    }
    void reset() noexcept
    {
        if (m_data)
            large::release(m_data, m_bytes, m_trimmed);
        m_data = nullptr;
        m_bytes = 0;
        m_trimmed = 0;
    }

private:
    char* m_data = nullptr;
    std::size_t m_bytes = 0;
    std::size_t m_trimmed = 0;
};

// A growing array of plain values for long lists: it doubles while small,
// grows in whole large pages once large, and gives back what it does not use
// when squeezed.
template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    LargeArray() = default;
    LargeArray(const LargeArray& other)
    {
        reallocate(other.m_size);
        if (other.m_size)
            std::memcpy(m_buffer.get(), other.m_buffer.get(), other.m_size * sizeof(T));
        m_size = other.m_size;
    }
    LargeArray& operator=(const LargeArray&) = delete;

    std::size_t size() const noexcept { return m_size; }
    std::size_t capacity() const noexcept { return m_capacity; }
    T& operator[](std::size_t i) noexcept { return data()[i]; }
    const T& operator[](std::size_t i) const noexcept { return data()[i]; }
    void push_back(const T& value)
    {
        if (m_size == m_capacity)
            grow(m_size + 1);
        data()[m_size++] = value;
    }
    void reserve(std::size_t n)
    {
        if (n > m_capacity)
            reallocate(roomFor(n * sizeof(T)) / sizeof(T));
    }
    void clear() noexcept { m_size = 0; }
    void swap(LargeArray& other) noexcept
    {
        std::swap(m_buffer, other.m_buffer);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    // The room beyond size() given back (a copy where a small array has a
    // third or more unused).
    void squeeze()
    {
        if (m_buffer.size() >= large::kPageBytes) {
            m_buffer.giveBackTail(m_size * sizeof(T));
            m_capacity = m_size;
        } else if (m_capacity > m_size + m_size / 2) {
            reallocate(m_size);
        }
    }

private:
    T* data() const noexcept { return reinterpret_cast<T*>(m_buffer.get()); }
    void grow(std::size_t need) { reallocate(roomFor(std::max(need, m_capacity * 2) * sizeof(T)) / sizeof(T)); }
    // From an eighth of a large page on, whole large pages, which fault once
    // each instead of once every 4 KB; squeeze() gives back the rest.
    static std::size_t roomFor(std::size_t bytes)
    {
        if (bytes < large::kPageBytes / 8)
            return bytes;
        return (bytes + large::kPageBytes - 1) / large::kPageBytes * large::kPageBytes;
    }
    void reallocate(std::size_t n)
    {
        LargeBuffer fresh(n * sizeof(T));
        if (m_size)
            std::memcpy(fresh.get(), m_buffer.get(), m_size * sizeof(T));
        m_buffer = std::move(fresh);
        m_capacity = n;
    }

    LargeBuffer m_buffer;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
