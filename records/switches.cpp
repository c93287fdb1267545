/*
 * Reads and writes a switch in its config row, where 0 is off and any other number on.
 */
#include "records/switches.h"

namespace vardello::switches {

bool isOn(Reader db, Switch which) {
  return db.number("SELECT 开关 FROM config WHERE ID = ?", static_cast<int>(which)) != 0;
}

void set(Writer db, Switch which, bool on) {
  db.changeOne("UPDATE config SET 开关 = ? WHERE ID = ?", on ? -1 : 0, static_cast<int>(which));
}

}  // namespace vardello::switches
