#pragma once
// Registers the connector classes that can be configured, in the order the
// settings dialog offers them, and widens the serial port scan to COM1..COM32.
namespace RegisterQuorvex {
void Initialize();
void Finalize();
} // namespace RegisterQuorvex
