#pragma once

#include <filesystem>

#include "records/accounts.h"

namespace vardello::schema {

// Creates the database with its tables, its switches and one account. The file appears whole or not at all.
void create(const std::filesystem::path& file, const NewAccount& firstAccount);

// Fails unless the database is ours and undamaged. It reads the whole file.
void verify(Reader db);

}  // namespace vardello::schema
