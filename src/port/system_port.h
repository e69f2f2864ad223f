#pragma once
// The serial port of the platform the program runs on, behind PortChannel: PosixPort on
// Linux (posix_port.cpp), Win32Port on Windows (win32_port.cpp). Only one of them is built.

#include <memory>
#include <string>

#include "port/port_channel.h"

namespace kv218 {

// A fresh, closed port of this platform.
std::unique_ptr<PortChannel> MakeSystemPort();

// The device a port name opens on this platform ("\\.\COM5" is /dev/ttyS4 on Linux).
std::string SystemDevicePath(const std::string& path);

// The port as records name it, one form however it was chosen: the device path on Linux
// ("\\.\COM5" and "/dev/ttyS4" are both "/dev/ttyS4"), "COMn" on Windows ("\\.\com5" and
// "COM5" are both "COM5"). Other names stay as they are.
std::string CanonicalPortName(const std::string& path);

// The name of the group that owns the device a port name opens, for the hint that goes with
// a refused permission; empty when the platform has no such thing or does not tell.
std::string SystemDeviceGroup(const std::string& path);

}  // namespace kv218
