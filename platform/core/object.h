#pragma once
#include <string>

#include "platform/core/export.h"

namespace zb {

// Base of every named thing of a graph: nodes, ports and properties. The owner gives the name
// when it takes the object over.
class ZB_CORE_API Object {
public:
    Object() = default;
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};

}  // namespace zb
