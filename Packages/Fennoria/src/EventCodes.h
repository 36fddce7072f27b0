#pragma once
// Event codes of the bus: fixed 32-bit numbers shared by every package of the
// system, defined here once. Kinds:
//   local         RaiseEvent(Code, Sender): stays in the process.
//   global        RaiseGlobalEvent(Code, Args, Flags, Exclude): delivered to
//                 the own global handlers and sent to every other workstation
//                 of the same regatta.
//   global-local  RaiseGlobalEvent with flag 4: own global handlers only,
//                 never on the wire.
// Arguments of global events are texts, in the order given. "Flags" lists
// the flags the raisers pass (1 = skip handlers owned by Exclude, 2 = no own
// delivery, 4 = not sent).
#include <QtGlobal>

// --- Application core ------------------------------------------------------

// local, Sender nil: after the module packages are loaded.
constexpr quint32 APP_MODULES_LOADED = 10;
// local, Sender nil: after the plug-in packages are loaded.
constexpr quint32 APP_PLUGINS_LOADED = 11;
// local, Sender nil: before the packages are released.
constexpr quint32 APP_PLUGINS_UNLOADING = 12;
// local, Sender nil: the database connection is open and holds the schema.
constexpr quint32 APP_DB_CONNECTED = 0x00000010;
// local, Sender nil: after a normal disconnect.
constexpr quint32 APP_DB_DISCONNECTED = 0x00000011;
// local, Sender nil: a command failed because the connection is gone.
constexpr quint32 APP_DB_CONNECTION_LOST = 0x00000012;
// local, Sender nil: the connector list was edited and reopened.
constexpr quint32 APP_IPC_SETUP_CHANGED = 0x00000100;
// global, flags 0: [computer name, sport code] (every 30 s, on connect, on
// event change, on ping).
constexpr quint32 APP_NEIGHBOR_ANNOUNCE = 0x00000400;
// global, flags 0: [computer name, sport code] (before an event change, on
// disconnect).
constexpr quint32 APP_NEIGHBOR_UNANNOUNCE = 0x00000401;
// local, Sender the database module (or nil from the periodic check).
constexpr quint32 APP_NEIGHBORS_CHANGED = 0x00000410;
// local, Sender the database module: the current event changed.
constexpr quint32 APP_EVENT_CHANGED = 0x00001000;
// global, flags 0: [Event_ID] (an existing event was edited).
constexpr quint32 APP_EVENT_MODIFIED = 0x00001001;
// global, flags 0: no arguments (the schedule was saved).
constexpr quint32 APP_SCHEDULE_CHANGED = 0x00002000;
// global, flags 0: no arguments (a report session ended).
constexpr quint32 APP_REPORT_SESSION_ENDED = 0x00010001;
// global, flag 2 (other workstations only): no arguments (a report version
// row was stored).
constexpr quint32 APP_REPORT_VERSION_STORED = 0x00010002;

// --- Rowing ----------------------------------------------------------------

// global, flag 1 (Exclude the raising window): [club ID].
constexpr quint32 RO_CLUB_ATHLETES_CHANGED = 0x800000C8;
// global, flag 1 (Exclude the raising window): [race ID (Offer_ID), owner
// club ID, entry ID].
constexpr quint32 RO_ENTRY_CHANGED = 0x80000400;
// global, flags 0: [race ID, entry ID].
constexpr quint32 RO_ENTRY_DELETED = 0x80000401;
// global, flags 0: [comp ID, computed state (ordinal; 7 when cancelled),
// comp number].
constexpr quint32 RO_COMP_STATE_CHANGED = 0x80000800;
// global (nobody raises it): [comp ID, state].
constexpr quint32 RO_COMP_UPDATED = 0x80000802;
// global: from the timing, flags 0: [comp ID, split change mask (signed
// 64-bit, decimal; bit n = split n, bit 63 the finish), origin id, flag 0/1];
// from the result editor, flag 1 (Exclude the window): [comp ID, change mask].
// Timing instances reload only for events with the origin argument.
constexpr quint32 RO_RESULT_CHANGED = 0x80000803;
// global, flags 0: [comp ID, comp number].
constexpr quint32 RO_STARTLIST_CHANGED = 0x80000804;
// global, flags 0: [comp ID, comp number, entry ID, lane, bib, display value,
// rank, gap text ("+" delta), split index (intermediate splits + 1 for the
// finish) or split label, split number].
constexpr quint32 RO_SPLIT_RESULT = 0x80000805;
// global, flags 0: as RO_SPLIT_RESULT.
constexpr quint32 RO_START_RESULT = 0x80000806;
// global (nobody raises it): no arguments.
constexpr quint32 RO_INFO_SCHEDULE_CHANGED = 0x80001600;
// local, Sender a string container holding the report request text.
constexpr quint32 RO_REPORT_REQUEST = 0x80001700;
// global-local, flag 4: [comp number, comp ID, state].
constexpr quint32 RO_TIMING_COMP_OPENED = 0x80001800;
// global-local, flag 4: [comp number, comp ID, state].
constexpr quint32 RO_TIMING_COMP_CLOSED = 0x80001801;
// global-local, flag 4: [comp ID or 0, "65535", earliest start in
// milliseconds of the day or 0, finished 0/1].
constexpr quint32 RO_RUNNING_TIME_CHANGED = 0x80001802;
// global-local, flag 4: [comp number].
constexpr quint32 RO_TIMING_OPEN_REQUEST = 0x80001811;
// local, Sender the timing log.
constexpr quint32 RO_TIMING_LOG_CHANGED = 0x80001812;
// global-local, flag 4: [comp ID, comp number].
constexpr quint32 RO_TIMING_REMOTE_UPDATE = 0x8000181A;
// local, Sender the device protocol, its channel or its settings.
constexpr quint32 RO_MST2000_RECONFIGURED = 0x80001831;
constexpr quint32 RO_MST2000_ARM_CHANGED = 0x80001832;
constexpr quint32 RO_MST2000_NUMBER_ENTERED = 0x80001833;
constexpr quint32 RO_MST2000_CHANNEL_CHANGED = 0x80001834;
constexpr quint32 RO_MST2000_COMP_CHANGED = 0x80001835;
// local, Sender the online timing settings.
constexpr quint32 RO_WEB_TIMING_STATE_CHANGED = 0x80001841;
// global, flags 0: [WC_ID, entry ID, round scope, athlete ID].
constexpr quint32 RO_WEIGHED_CREW_MEMBER = 0x80001901;
// global, flags 0: [WS_ID, entry ID, round, state].
constexpr quint32 RO_BOAT_WEIGH_STATE = 0x80001902;
// global, flags 0: [WL_ID].
constexpr quint32 RO_WEIGH_LOG_ITEM = 0x80001903;
// global, flags 0 or 4 (by scale protocol): [weight in grams] ("0" when a
// scale connects).
constexpr quint32 RO_SCALE_STATE = 0x80001904;

// --- Bus ---------------------------------------------------------------------

// global, flag 2 (sent only): [computer name]; every bus answers APP_PONG.
constexpr quint32 APP_PING = 0xFFFF0000;
// global, flag 2 (sent only): [computer name].
constexpr quint32 APP_PONG = 0xFFFF0001;
// Wildcard for RegisterGlobalHandler: every global event (never a local one).
constexpr quint32 APP_ANY_EVENT = 0xFFFFFFFF;
