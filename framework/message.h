#pragma once
// A timestamped payload as it travels between nodes. Made once with create, shared by every
// holder, never changed after it has been sent: a node that needs other contents makes a new one.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/type_name.h"
#include "platform/core/message_base.h"

namespace zb {

template <typename T>
struct Message : public MessageBase {
    Message(std::int64_t timestamp, const T& data) : m_timestamp(timestamp), m_data(data) {}
    ~Message() override = default;

    std::string typeName() const override { return zb::typeName<T>(); }
    std::int64_t timestamp() const override { return m_timestamp; }
    void setTimestamp(std::int64_t timestamp) override { m_timestamp = timestamp; }

    // Copies data into a new message; the copy is the payload's own (a matrix shares its buffer).
    static std::shared_ptr<Message> create(std::int64_t timestamp, const T& data)
    {
        return std::shared_ptr<Message>(new Message(timestamp, data));
    }

    std::int64_t m_timestamp;  // microseconds
    T m_data;
};

}  // namespace zb
