#pragma once
// Event codes shared by every package: fixed 32-bit numbers.
#include <QtGlobal>

constexpr quint32 APP_MODULES_LOADED = 10;
constexpr quint32 APP_PLUGINS_LOADED = 11;
constexpr quint32 APP_PLUGINS_UNLOADING = 12;
constexpr quint32 APP_DB_CONNECTED = 0x00000010;
constexpr quint32 APP_DB_DISCONNECTED = 0x00000011;
constexpr quint32 APP_DB_CONNECTION_LOST = 0x00000012;
constexpr quint32 APP_ANY_EVENT = 0xFFFFFFFF;
