#pragma once
// The log of received global events. Start-up only creates and frees it.
class TSportEventLog {
public:
  explicit TSportEventLog(bool ownsEntries) : FOwnsEntries(ownsEntries) {}
  bool OwnsEntries() const { return FOwnsEntries; }

private:
  bool FOwnsEntries;
};
