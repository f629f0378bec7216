// account_fields.h: the table of the account's stored fields.
//
// Every persistent field of Account has one row here: the registry value that
// holds it (the field bears the same name), the store's value kind, where the
// field lies in the record, and its default rules. Creating, clearing,
// releasing, loading, saving, copying and comparing accounts all walk this
// table, so a stored field is described once.
//
// The default rules differ and are kept apart:
//   - a value absent from the store loads as zero or null: an account stored
//     without CheckIt is not included in checks;
//   - a new account starts with each row's new value (CheckIt 1, ChkPort 110);
//   - after a load, a zero in a row with a "zero becomes" value takes that
//     value (ChkPort 0 becomes 110), so an absent port loads as 110 as well.
// A password row names the row of its kind (ChkPswdType, SendPswdType): the
// password is read only when that kind is 0 ("Save"), and saving under any
// other kind deletes the stored password.
//
// The encryption values (ChkSecurity, ChkTrustedCert, SendSecurity,
// SendTrustedCert) come last and are stored only when they are set (texts
// are never stored empty, numbers not as 0), so that a profile without them
// loads and saves byte for byte as before. A trusted certificate is not
// copied into a new account: the user trusted it for one account.
//
// The rows are in the order the values are read. A save writes them in the
// order of their save ranks, which differs in one place (SendSecured is
// written before SendLogin). Windows lists a key's values in the order they
// were created, and profile files are written in that order, so the order of
// the writes stays as it always was. (Wine lists them sorted by name.)
#pragma once
#include "app/engine/mail_records.h"
#include "common/settings_store.h"
#include "common/status_code.h"

#include <cstdint>

// The longest check interval in minutes: the interval timer runs in
// milliseconds, and a system timer keeps at most 0x7FFFFFFF of them (about
// 24.8 days); a longer interval would wrap or be cut short.
constexpr uint32_t kLongestCheckInterval = 35791;

enum : uint32_t {
    AF_NOT_COPIED = 0x1,  // left out when an account is copied into a new one
    // A number stored only when it is not 0: a save deletes the value of a 0,
    // and a load of an absent value gives 0. Values added to the account
    // after profiles were in use are so stored only when they are set, and
    // every account that does not use them is stored as it always was.
    AF_STORED_WHEN_SET = 0x2,
};

struct AccountField {
    const char* name;       // the registry value, also the field's name
    uint32_t kind;          // VK_STRING, VK_PATH, VK_PASSWORD (heap texts),
                            // VK_DWORD (uint32_t), VK_FLAG (uint8_t) or VK_BINARY
    uint32_t offset;        // of the field in Account
    uint32_t size;          // of the field in bytes
    uint32_t newValue;      // a new account's number or flag (texts and blocks: empty)
    uint32_t zeroBecomes;   // what a loaded 0 becomes; 0 keeps it
    int32_t passwordKind;   // for a password: the row of its kind; otherwise -1
    uint32_t saveRank;      // position among the values a save writes
    uint32_t flags;         // AF_ flags
};

// The rows, in load order. Null past the end.
uint32_t AccountFieldCount();
const AccountField* AccountFieldAt(uint32_t index);
// The rows in the order a save writes them. Null past the end.
const AccountField* AccountFieldInSaveOrder(uint32_t rank);
// The row of a value name (exact comparison), or null.
const AccountField* FindAccountField(const char* name);

// True for the kinds held as heap texts (char*) that the record owns.
bool AccountFieldIsText(const AccountField* field);

// Where the load reads the field's value into (a char** for texts, the
// number, flag or block itself otherwise), or null when the value is not
// read: a password whose kind, as loaded so far, is not 0.
void* AccountFieldLoadTarget(Account* account, const AccountField* field);
// What a save hands the store for the field: the text itself (null, which
// deletes the value, for an empty text and for a password whose kind is not
// 0) or the number, flag or block (null for a 0 in a row stored only when
// set), and the length to write (0 for texts).
const void* AccountFieldSaveData(const Account* account, const AccountField* field,
                                 uint32_t* length);

// Frees the stored texts and sets every stored field to zero or null.
void AccountFieldsClear(Account* account);
// Frees the stored texts and sets them to null; nothing else changes.
void AccountFieldsRelease(Account* account);
// The values of a new account: every stored field cleared, then each row's
// new value (ports 110 and 25, timeouts 30, interval 1, included in checks).
void AccountFieldsSetDefaults(Account* account);
// After a load: every zero in a row with a "zero becomes" value takes it.
void AccountFieldsFixZeros(Account* account);

// "Copy" of an account into a new one: dst takes every stored field of src,
// texts duplicated, except those flagged AF_NOT_COPIED (DownloadDir), which
// dst has empty afterwards. The name and the run-time fields are not stored
// fields and stay as they were. ST_NO_MEMORY leaves dst as it was;
// ST_BAD_ARGUMENT for a null record. dst may be src.
StatusCode AccountCopyFields(Account* dst, const Account* src);
// As AccountCopyFields, with every stored field, DownloadDir included: the
// working copy of an account being edited, and storing it back.
StatusCode AccountCopyAllFields(Account* dst, const Account* src);

// True when every stored field of a and b is the same: texts compared
// exactly, a null text equal to an empty one; numbers, flags and blocks byte
// for byte. Null records are equal only to each other.
bool AccountFieldsEqual(const Account* a, const Account* b);

// For tests: the function that duplicates texts when fields are copied
// (null restores the default, DuplicateText).
void SetAccountFieldsDuplicator(char* (*duplicate)(const char* text));
