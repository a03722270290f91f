#pragma once

#include <string>

#include "common/shared_value.hpp"

namespace tervalo {

// A text shared between threads: replaced and read as a whole under a small lock.
using SharedText = SharedValue<std::string>;

}  // namespace tervalo
