#pragma once
// Shared element storage of matrices.

#include <cstddef>
#include <memory>
#include <utility>

namespace zb {
namespace types {

// count values of T from allocator A, shared by every copy; the memory goes back to A when the
// last copy is gone. The values are left as A gives them: the owner writes them before reading.
template <typename T, typename A>
class Buffer {
    using AllocTraits = std::allocator_traits<A>;

public:
    // Gives the memory back to A by address. The count is kept because allocators may ask for
    // it; the pool does not.
    class Deleter {
    public:
        explicit Deleter(std::size_t count) noexcept : m_count(count) {}

        void operator()(T* p) const
        {
            A alloc;
            AllocTraits::deallocate(alloc, p, m_count);
        }

    private:
        std::size_t m_count;
    };

    // count values; also 0, which still takes a (null) block so that every buffer is released
    // the same way.
    explicit Buffer(std::size_t count) : m_size(count), m_data(allocateShared(count)), m_ptr(m_data.get()) {}

    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;

    Buffer(Buffer&& other) noexcept
        : m_size(std::exchange(other.m_size, 0)), m_data(std::move(other.m_data)),
          m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }

    Buffer& operator=(Buffer&& other) noexcept
    {
        if (this != &other) {
            m_size = std::exchange(other.m_size, 0);
            m_data = std::move(other.m_data);
            m_ptr = std::exchange(other.m_ptr, nullptr);
        }
        return *this;
    }

    virtual ~Buffer()
    {
        m_size = 0;
        m_data.reset();
        m_ptr = nullptr;
    }

    // Number of values of T (not bytes).
    std::size_t size() const noexcept { return m_size; }
    // Sharing is shallow: a const buffer still gives writable values.
    T* data() const noexcept { return m_ptr; }

    void swap(Buffer& other) noexcept
    {
        std::swap(m_size, other.m_size);
        m_data.swap(other.m_data);
        std::swap(m_ptr, other.m_ptr);
    }

private:
    static std::shared_ptr<T> allocateShared(std::size_t count)
    {
        A alloc;
        T* p = AllocTraits::allocate(alloc, count);
        // Should the owner record fail, shared_ptr hands p to the deleter before rethrowing.
        return std::shared_ptr<T>(p, Deleter(count));
    }

    std::size_t m_size;
    std::shared_ptr<T> m_data;
    T* m_ptr;
};

}  // namespace types
}  // namespace zb
