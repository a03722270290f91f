#pragma once

#include <string>

namespace tervalo::ui {

// The phone's clipboard; the viewer link of an uploaded run goes there. The default only logs,
// for front ends without one (the command line prints the link instead).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const std::string& text);
};

// The platform's stable per-device identifier text: one phone's runs never take another's
// cloud names. The default is empty, and an upload refuses to run without an identifier.
class DeviceIdentity {
public:
    virtual ~DeviceIdentity() = default;
    virtual std::string deviceId() const { return {}; }
};

}  // namespace tervalo::ui
