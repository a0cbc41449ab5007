#pragma once
// Connecting to the device and disconnecting again: the only place that opens
// and closes the serial channel.
#include <cstdint>
#include <string>

#include "core/form_state.h"
#include "model/link_settings.h"

namespace zr45 {


constexpr int kBaudPositions = 9;
long baud_rate_at(int position);
int baud_index_of(long rate);
// The items of the baud list: "4800 bps" ... "921600 bps".
std::string baud_item_text(int position);

// The number after the first three characters of the port box ("COM12" -> 12);
// 0 when there is none or it does not fit 1..255.
uint8_t port_number_from_list(const std::string& port_text);
// The device the port box names: a path as it stands, "COMn" as the system's
// n-th serial port.
std::string port_device_name(const std::string& port_text);

struct VersionParts {
    std::string first;
    std::string third;
};
VersionParts split_version_text(const std::string& text);

class Session;

// 0 when the device answered the synchronisation, 5 when not.
int device_sync(Session& s);

// Connects when not connected, disconnects otherwise. Returns 0 when it
// reached the state it set out for, 1 when not.
int connect_or_disconnect(Session& s);
// The Connect/Disconnect button's operation: the toggle, then the connected
// or not-connected look.
int toggle_connection(Session& s);
// After an operation (or while none runs): when the port has hung up, the
// device is gone. A connection that still stands is then dropped as by
// Disconnect, and the not-connected look shown. True when the device is gone.
bool drop_lost_connection(Session& s);
// The enabled states of the controls for the two looks.
void show_connection_state(FormState& f, bool is_connected);

}  // namespace zr45
