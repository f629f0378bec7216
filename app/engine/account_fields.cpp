// account_fields.cpp: the rows of the account's stored fields and the walks
// over them (defaults, clearing, load and save data, copying, comparing).
#include "app/engine/account_fields.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/fixed_text.h"

namespace {

// One row; the value name is the field's own name.
#define ACCOUNT_FIELD(field, kind, newValue, zeroBecomes, passwordKind, saveRank, flags)  \
    AccountField{#field, kind, static_cast<uint32_t>(offsetof(Account, field)),          \
                 static_cast<uint32_t>(sizeof(Account::field)), newValue, zeroBecomes,    \
                 passwordKind, saveRank, flags}

// The rows that name a password's kind.
constexpr int32_t kChkPswdTypeRow = 7;
// Both are indices into kRows, not save ranks: SendPswdType is row 14 but save rank 15. The
// static_asserts below tie each index to its row's name, so inserting a row above either one fails
// to compile.
constexpr int32_t kSendPswdTypeRow = 14;

//                                  kind         new  zero  password          save
constexpr AccountField kRows[] = {
    ACCOUNT_FIELD(FullUserName,     VK_STRING,   0,   0,    -1,               0,  0),
    ACCOUNT_FIELD(Email,            VK_STRING,   0,   0,    -1,               1,  0),
    ACCOUNT_FIELD(ReplyAdr,         VK_STRING,   0,   0,    -1,               2,  0),
    ACCOUNT_FIELD(ChkServer,        VK_STRING,   0,   0,    -1,               3,  0),
    ACCOUNT_FIELD(ChkPort,          VK_DWORD,    110, 110,  -1,               4,  0),
    ACCOUNT_FIELD(ChkTmout,         VK_DWORD,    30,  30,   -1,               5,  0),
    ACCOUNT_FIELD(ChkLogin,         VK_STRING,   0,   0,    -1,               6,  0),
    ACCOUNT_FIELD(ChkPswdType,      VK_DWORD,    0,   0,    -1,               7,  0),
    ACCOUNT_FIELD(ChkPswd,          VK_PASSWORD, 0,   0,    kChkPswdTypeRow,  8,  0),
    ACCOUNT_FIELD(ChkSecured,       VK_FLAG,     0,   0,    -1,               9,  0),
    ACCOUNT_FIELD(SendServer,       VK_STRING,   0,   0,    -1,               10, 0),
    ACCOUNT_FIELD(SendPort,         VK_DWORD,    25,  25,   -1,               11, 0),
    ACCOUNT_FIELD(SendTmout,        VK_DWORD,    30,  30,   -1,               12, 0),
    ACCOUNT_FIELD(SendLogin,        VK_STRING,   0,   0,    -1,               14, 0),
    ACCOUNT_FIELD(SendPswdType,     VK_DWORD,    0,   0,    -1,               15, 0),
    ACCOUNT_FIELD(SendPswd,         VK_PASSWORD, 0,   0,    kSendPswdTypeRow, 16, 0),
    ACCOUNT_FIELD(SendSecured,      VK_FLAG,     0,   0,    -1,               13, 0),
    ACCOUNT_FIELD(DontCleanOldMsgs, VK_FLAG,     0,   0,    -1,               17, 0),
    ACCOUNT_FIELD(CheckIt,          VK_FLAG,     1,   0,    -1,               18, 0),
    ACCOUNT_FIELD(UseSchedule,      VK_FLAG,     0,   0,    -1,               19, 0),
    ACCOUNT_FIELD(Schedule,         VK_BINARY,   0,   0,    -1,               20, 0),
    ACCOUNT_FIELD(ChkTime,          VK_DWORD,    1,   1,    -1,               21, 0),
    ACCOUNT_FIELD(MailClnt,         VK_PATH,     0,   0,    -1,               22, 0),
    ACCOUNT_FIELD(NewMailSnd,       VK_PATH,     0,   0,    -1,               23, 0),
    ACCOUNT_FIELD(DownloadDir,      VK_PATH,     0,   0,    -1,               24, AF_NOT_COPIED),
    ACCOUNT_FIELD(ChkSecurity,      VK_DWORD,    0,   0,    -1,               25, AF_STORED_WHEN_SET),
    ACCOUNT_FIELD(ChkTrustedCert,   VK_STRING,   0,   0,    -1,               26, AF_NOT_COPIED),
    ACCOUNT_FIELD(SendSecurity,     VK_DWORD,    0,   0,    -1,               27, AF_STORED_WHEN_SET),
    ACCOUNT_FIELD(SendTrustedCert,  VK_STRING,   0,   0,    -1,               28, AF_NOT_COPIED),
};
#undef ACCOUNT_FIELD

// Every walk below takes its bound from this count, so a row added to kRows is picked up
// everywhere without further change.
constexpr uint32_t kRowCount = sizeof kRows / sizeof kRows[0];

// These three kinds are held in the record as a char* that the record owns and frees; every other
// kind is stored inline.
constexpr bool IsText(uint32_t kind)
{
    return kind == VK_STRING || kind == VK_PATH || kind == VK_PASSWORD;
}

// What the walks below rely on, checked when the table is compiled.
constexpr bool RowsAreSound()
{
    // There are kRowCount rows, each rank must be below kRowCount, and no rank may repeat, so the
    // ranks are exactly 0 to kRowCount-1. That lets AccountFieldInSaveOrder find a row for every
    // rank below the count.
    bool ranked[kRowCount] = {};
    for (uint32_t i = 0; i < kRowCount; ++i) {
        const AccountField& row = kRows[i];
        if (row.saveRank >= kRowCount || ranked[row.saveRank])
            return false;
        ranked[row.saveRank] = true;
        // A text must be pointer-sized, a number 4 bytes and a flag 1 byte, because NumberOf and
        // SetNumber pick their width from the size. A block may have any size.
        bool sized = IsText(row.kind)        ? row.size == sizeof(char*)
                     : row.kind == VK_DWORD  ? row.size == 4
                     : row.kind == VK_FLAG   ? row.size == 1
                                             : row.kind == VK_BINARY;
        if (!sized)
            return false;
        // SetNumber would write a number over a text's pointer or into a block, so these kinds may
        // carry neither a new value nor a "zero becomes" value.
        if ((row.kind == VK_BINARY || IsText(row.kind)) && (row.newValue | row.zeroBecomes) != 0)
            return false;
        // A flag is 1 byte and SetNumber keeps only the low byte, so a value such as 0x100 would
        // be stored as 0.
        if (row.kind == VK_FLAG && (row.newValue > 0xFF || row.zeroBecomes > 0xFF))
            return false;
        // Only a number can be left out for being 0, and a number that a
        // load turns from 0 into another value is always stored.
        if ((row.flags & AF_STORED_WHEN_SET) != 0 && (row.kind != VK_DWORD || row.zeroBecomes != 0))
            return false;
        // A password's kind is a number that is read and written before it.
        if ((row.kind == VK_PASSWORD) != (row.passwordKind >= 0))
            return false;
        // The kind's row must be a number placed earlier in load order. AccountFieldLoadTarget
        // then sees the kind already loaded when it reaches the password. The kind's save rank
        // must also be earlier.
        if (row.passwordKind >= 0) {
            const AccountField& kind = kRows[row.passwordKind];
            if (kind.kind != VK_DWORD || row.passwordKind >= static_cast<int32_t>(i) ||
                kind.saveRank >= row.saveRank)
                return false;
        }
    }
    return true;
}

// Texts align to a pointer and blocks to 1 byte; numbers and flags align to their own size.
constexpr uint32_t Alignment(const AccountField& row)
{
    return IsText(row.kind) ? alignof(char*) : row.kind == VK_BINARY ? 1 : row.size;
}

// The rows cover the stored part of the record, from its start to the first
// run-time field, without overlap and with no gap but alignment padding: a
// field added there without a row fails here.
constexpr bool RowsCoverTheStoredFields()
{
    uint32_t end = 0;  // of the row before, in the record's order
    // Each pass picks the row with the lowest offset at or past the end of the row before, which
    // walks the rows in the record's order. A row that overlaps the one before lies below end and
    // is never picked, so a later pass finds none and fails.
    for (uint32_t placed = 0; placed < kRowCount; ++placed) {
        const AccountField* next = nullptr;
        for (const AccountField& row : kRows) {
            if (row.offset >= end && (next == nullptr || row.offset < next->offset))
                next = &row;
        }
        // A gap as wide as the next row's alignment is more than padding. For example, after a
        // flag ending at byte 41, a number at 44 leaves 3 bytes and passes, while a number at 48
        // leaves 7 and fails. The subtraction cannot wrap, because offset is at least end.
        if (next == nullptr || next->offset - end >= Alignment(*next))
            return false;
        end = next->offset + next->size;
    }
    // After the last row, only padding narrower than a pointer's alignment may come before
    // FilterContext.
    return end <= offsetof(Account, FilterContext) &&
           offsetof(Account, FilterContext) - end < alignof(void*);
}

static_assert(RowsAreSound());
static_assert(RowsCoverTheStoredFields());
static_assert(std::string_view(kRows[kChkPswdTypeRow].name) == "ChkPswdType");
static_assert(std::string_view(kRows[kSendPswdTypeRow].name) == "SendPswdType");

// SetAccountFieldsDuplicator swaps this function; CopyFields calls it for each text it copies.
char* (*g_duplicate)(const char*) = DuplicateText;

uint8_t* At(Account* account, const AccountField& row)
{
    return reinterpret_cast<uint8_t*>(account) + row.offset;
}

const uint8_t* At(const Account* account, const AccountField& row)
{
    return reinterpret_cast<const uint8_t*>(account) + row.offset;
}

char** TextAt(Account* account, const AccountField& row)
{
    return reinterpret_cast<char**>(At(account, row));
}

const char* TextOf(const Account* account, const AccountField& row)
{
    return *reinterpret_cast<char* const*>(At(account, row));
}

// Numbers and flags, whatever their width.
uint32_t NumberOf(const Account* account, const AccountField& row)
{
    // A flag is read as its single byte. A number is copied out with memcpy, which does not rely
    // on the field's alignment.
    if (row.size == 1)
        return *At(account, row);
    uint32_t value = 0;
    memcpy(&value, At(account, row), sizeof value);
    return value;
}

void SetNumber(Account* account, const AccountField& row, uint32_t value)
{
    if (row.size == 1) {
        *At(account, row) = static_cast<uint8_t>(value);
        return;
    }
    memcpy(At(account, row), &value, sizeof value);
}

// A password is kept only under kind 0 ("Save"); every other field always.
bool IsKept(const Account* account, const AccountField& row)
{
    // The kind is read from the record as it stands, so during a load the result depends on the
    // kind row having been loaded already.
    return row.passwordKind < 0 || NumberOf(account, kRows[row.passwordKind]) == 0;
}

StatusCode CopyFields(Account* dst, const Account* src, uint32_t leftOut)
{
    if (dst == nullptr || src == nullptr)
        return ST_BAD_ARGUMENT;
    // Every text is duplicated before dst changes, so that running out of
    // memory leaves dst whole.
    char* copies[kRowCount] = {};
    // First pass: nothing in dst is touched yet. A null text or a left-out row keeps copies[i]
    // null.
    for (uint32_t i = 0; i < kRowCount; ++i) {
        const AccountField& row = kRows[i];
        const char* text = IsText(row.kind) ? TextOf(src, row) : nullptr;
        if (text == nullptr || (row.flags & leftOut) != 0)
            continue;
        copies[i] = g_duplicate(text);
        // copies starts all null, so freeing every slot releases just the duplicates made so far.
        if (copies[i] == nullptr) {
            for (char* copy : copies)
                free(copy);
            return ST_NO_MEMORY;
        }
    }
    // Second pass: this pass cannot fail. Because the copies were taken first, dst may be src; its
    // old texts are freed only after being duplicated, and memmove allows identical addresses.
    for (uint32_t i = 0; i < kRowCount; ++i) {
        const AccountField& row = kRows[i];
        if (IsText(row.kind)) {
            // The old text is freed and replaced with the copy. That copy is null for a null or
            // left-out text, which leaves dst's text empty.
            free(*TextAt(dst, row));
            *TextAt(dst, row) = copies[i];
        } else if ((row.flags & leftOut) != 0) {
            // A left-out number, flag or block is set to zero instead of copied.
            memset(At(dst, row), 0, row.size);
        } else {
            memmove(At(dst, row), At(src, row), row.size);
        }
    }
    return ST_OK;
}

}  // namespace

uint32_t AccountFieldCount()
{
    return kRowCount;
}

const AccountField* AccountFieldAt(uint32_t index)
{
    return index < kRowCount ? &kRows[index] : nullptr;
}

const AccountField* AccountFieldInSaveOrder(uint32_t rank)
{
    // The search is linear. RowsAreSound guarantees a match for every rank below
    // AccountFieldCount().
    for (const AccountField& row : kRows) {
        if (row.saveRank == rank)
            return &row;
    }
    return nullptr;
}

const AccountField* FindAccountField(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const AccountField& row : kRows) {
        // The comparison is exact and case-sensitive; a name that differs only in case finds no
        // row.
        if (strcmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}

bool AccountFieldIsText(const AccountField* field)
{
    return field != nullptr && IsText(field->kind);
}

void* AccountFieldLoadTarget(Account* account, const AccountField* field)
{
    // A null here tells the load to skip the value, as for a password whose kind is not 0.
    if (account == nullptr || field == nullptr || !IsKept(account, *field))
        return nullptr;
    return At(account, *field);
}

const void* AccountFieldSaveData(const Account* account, const AccountField* field,
                                 uint32_t* length)
{
    // length is set to 0 first, so every null return below leaves it at 0.
    if (length != nullptr)
        *length = 0;
    if (account == nullptr || field == nullptr)
        return nullptr;
    // A text is handed over as its own pointer with length 0. A null text, or a password that is
    // not kept, gives null.
    if (IsText(field->kind))
        return IsKept(account, *field) ? TextOf(account, *field) : nullptr;
    // For example, ChkSecurity 0 gives null, and the save deletes the value.
    if ((field->flags & AF_STORED_WHEN_SET) != 0 && NumberOf(account, *field) == 0)
        return nullptr;
    // The length is the field's size: 4 for a number, 1 for a flag, the field's full size for a
    // block.
    if (length != nullptr)
        *length = field->size;
    return At(account, *field);
}

void AccountFieldsRelease(Account* account)
{
    if (account == nullptr)
        return;
    for (const AccountField& row : kRows) {
        if (IsText(row.kind)) {
            // Each pointer is set to null after freeing, so a second Release or Clear frees
            // nothing twice.
            free(*TextAt(account, row));
            *TextAt(account, row) = nullptr;
        }
    }
}

void AccountFieldsClear(Account* account)
{
    if (account == nullptr)
        return;
    // Release frees and nulls the texts; the loop below then zeroes only the inline fields.
    AccountFieldsRelease(account);
    for (const AccountField& row : kRows) {
        if (!IsText(row.kind))
            memset(At(account, row), 0, row.size);
    }
}

void AccountFieldsSetDefaults(Account* account)
{
    if (account == nullptr)
        return;
    // After clearing, only nonzero new values are written: ChkPort 110, ChkTmout 30, SendPort 25,
    // SendTmout 30, CheckIt 1, ChkTime 1. Texts stay null.
    AccountFieldsClear(account);
    for (const AccountField& row : kRows) {
        if (row.newValue != 0)
            SetNumber(account, row, row.newValue);
    }
}

void AccountFieldsFixZeros(Account* account)
{
    if (account == nullptr)
        return;
    for (const AccountField& row : kRows) {
        // For example, ChkPort loaded as 0 becomes 110. CheckIt has no "zero becomes" value, so a
        // loaded 0 stays 0 and the account is left out of checks.
        if (row.zeroBecomes != 0 && NumberOf(account, row) == 0)
            SetNumber(account, row, row.zeroBecomes);
    }
}

StatusCode AccountCopyFields(Account* dst, const Account* src)
{
    // Rows flagged AF_NOT_COPIED are left out of the copy.
    return CopyFields(dst, src, AF_NOT_COPIED);
}

StatusCode AccountCopyAllFields(Account* dst, const Account* src)
{
    // With no flags left out, every row is copied.
    return CopyFields(dst, src, 0);
}

bool AccountFieldsEqual(const Account* a, const Account* b)
{
    // Two null records are equal; one null record is never equal to a real one.
    if (a == nullptr || b == nullptr)
        return a == b;
    for (const AccountField& row : kRows) {
        if (IsText(row.kind)) {
            const char* x = TextOf(a, row);
            const char* y = TextOf(b, row);
            // A null text is compared as "", so null and empty are equal.
            if (strcmp(x != nullptr ? x : "", y != nullptr ? y : "") != 0)
                return false;
        } else if (memcmp(At(a, row), At(b, row), row.size) != 0) {
            // Inline fields are compared byte for byte at their full size.
            return false;
        }
    }
    return true;
}

void SetAccountFieldsDuplicator(char* (*duplicate)(const char* text))
{
    // A null argument restores DuplicateText, so g_duplicate is never null.
    g_duplicate = duplicate != nullptr ? duplicate : DuplicateText;
}
