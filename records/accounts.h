// Accounts. Each is one unit; its sign-in name and its unit name are unique and never change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/database.h"
#include "records/slice.h"

namespace vardello {

// Stored as the text of its number. Any other stored text reads as `None`, which may do nothing.
enum class AccountClass { None = 0, Unit = 1, Publisher = 2, SuperAdministrator = 3 };

constexpr AccountClass kAccountClasses[] = {AccountClass::Unit, AccountClass::Publisher,
                                            AccountClass::SuperAdministrator};

AccountClass parseAccountClass(std::string_view text);
std::string storedText(AccountClass accountClass);

struct Account {
  std::int64_t id;
  AccountClass accountClass;
  std::string name;
  std::string unit;
  std::string department;
  std::int64_t order;
};

struct NewAccount {
  std::string classText;
  std::string name;
  std::string digest;
  std::string unit;
  std::string department;
  std::int64_t order;
};

namespace accounts {

std::optional<Account> withName(Reader db, std::string_view name);
std::optional<Account> withUnit(Reader db, std::string_view unit);
std::optional<Account> withPassword(Reader db, std::string_view name, std::string_view digest);

std::int64_t count(Reader db);
std::vector<Account> inOrder(Reader db, Slice slice = {});
std::vector<Account> inDepartment(Reader db, std::string_view department);

// The units offered to a sender as receivers: all but itself and the super administrators.
std::vector<Account> possibleReceivers(Reader db, std::string_view sender,
                                       const std::optional<std::string>& department = std::nullopt);

void create(Writer db, const NewAccount& account);
void change(Writer db, std::string_view name, AccountClass accountClass, std::string_view department,
            std::int64_t order);

// Stores a digest in the account and in the receipts of its sign-in name, or only in those that also bear
// `unit`: a deleted account's receipts stay, and its name may since have been given to another unit.
void setPassword(Writer db, std::string_view name, std::string_view digest,
                 const std::optional<std::string>& unit = std::nullopt);

// Fails when there is no such account. Its documents and receipts stay.
void remove(Writer db, std::int64_t id);

}  // namespace accounts
}  // namespace vardello
