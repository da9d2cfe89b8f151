#pragma once
#include <string>

#include "framework/message.h"
#include "framework/type_name.h"
#include "platform/core/output_base.h"

namespace zb {

// A typed output. A body makes it with new, hands it to its node with addOutput and sends
// Message<T>s through the base's send.
template <typename T>
class Output : public OutputBase {
public:
    ~Output() override = default;
    std::string typeName() const override { return zb::typeName<T>(); }
};

}  // namespace zb
