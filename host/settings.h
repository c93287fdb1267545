#pragma once

#include "platform/server.h"

namespace vardello {

// Makes the data folder ready and reads its `vardello.ini`, which a first start writes with comments.
// Throws, with one line for the operator, when the folder is unusable or a setting is bad.
Settings prepareDataFolder(const Folders& folders);

}  // namespace vardello
