// mailbox.cpp: the message list of one account and its state machine.
//
// Lookups by id go through a hash index so that a check of a large mailbox
// stays linear. The index maps an id to the first entry that has it (by
// pointer, which a removal does not move), the number of entries that have it
// and where that first entry was last seen. It is kept up to date on appends
// and removals, and rebuilt lazily only after a removal of many entries at
// once (the recount) or when memory ran out.
#include "app/engine/mail_records.h"

#include "app/engine/account_fields.h"
#include "common/fixed_text.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

// Lets the index be searched with the entry's own text, without a copy.
struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view id) const { return std::hash<std::string_view>()(id); }
};

struct IdSlot {
    MessageEntry* first;
    uint32_t position;  // where first was last seen; removals only move it down
    uint32_t count;
};

} // namespace

struct MailboxIndex {
    std::unordered_map<std::string, IdSlot, IdHash, std::equal_to<>> byUidl;
    bool valid = false;
    std::unordered_set<const MessageEntry*> heldMarks;
};

namespace {

MessageEntry* EntryAt(const Mailbox* mailbox, uint32_t index)
{
    return static_cast<MessageEntry*>(NamedListAt(mailbox->entries, index));
}

// Rebuilds the id index; false when memory ran out (lookups then scan).
bool EnsureIndex(Mailbox* mailbox)
{
    MailboxIndex* index = mailbox->index;
    if (index == nullptr)
        return false;
    if (index->valid)
        return true;
    try {
        index->byUidl.clear();
        uint32_t count = MailboxCount(mailbox);
        index->byUidl.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            MessageEntry* entry = EntryAt(mailbox, i);
            auto slot = index->byUidl.try_emplace(entry->Uidl, IdSlot{entry, i, 0}).first;
            ++slot->second.count;
        }
        index->valid = true;
    } catch (const std::bad_alloc&) {
        index->byUidl.clear();
        index->valid = false;
    }
    return index->valid;
}

void InvalidateIndex(Mailbox* mailbox)
{
    if (mailbox->index != nullptr)
        mailbox->index->valid = false;
}

// The position of the slot's first entry. Removals only move entries down, so
// the search goes down from where it was last seen; the rest of the list is
// searched as well, in case the list was reordered behind the index's back.
int32_t Locate(const Mailbox* mailbox, IdSlot* slot)
{
    uint32_t count = MailboxCount(mailbox);
    uint32_t start = slot->position < count ? slot->position : (count > 0 ? count - 1 : 0);
    for (uint32_t i = start + 1; i-- > 0;) {
        if (EntryAt(mailbox, i) == slot->first) {
            slot->position = i;
            return int32_t(i);
        }
    }
    for (uint32_t i = start + 1; i < count; ++i) {
        if (EntryAt(mailbox, i) == slot->first) {
            slot->position = i;
            return int32_t(i);
        }
    }
    return -1;
}

// Takes the entry at position out of the index before it is removed.
void Unindex(Mailbox* mailbox, uint32_t position)
{
    MailboxIndex* index = mailbox->index;
    if (index == nullptr || !index->valid)
        return;
    MessageEntry* entry = EntryAt(mailbox, position);
    auto found = index->byUidl.find(std::string_view(entry->Uidl));
    if (found == index->byUidl.end()) {
        index->valid = false;
        return;
    }
    IdSlot& slot = found->second;
    if (--slot.count == 0) {
        index->byUidl.erase(found);
        return;
    }
    if (slot.first != entry)
        return;
    // The next entry with the same id becomes the first; it comes later in
    // the list and moves down by one with the removal.
    uint32_t count = MailboxCount(mailbox);
    for (uint32_t i = position + 1; i < count; ++i) {
        MessageEntry* other = EntryAt(mailbox, i);
        if (strcmp(other->Uidl, entry->Uidl) == 0) {
            slot.first = other;
            slot.position = i - 1;
            return;
        }
    }
    index->valid = false;
}

} // namespace

Account* AccountCreate()
{
    Account* account = static_cast<Account*>(calloc(1, sizeof(Account)));
    if (account == nullptr)
        return nullptr;
    AccountFieldsSetDefaults(account);
    account->SchedState = SCHED_IDLE;
    account->CheckResult = RESULT_NONE;
    return account;
}

void AccountRelease(Account* account)
{
    if (account == nullptr)
        return;
    AccountFieldsRelease(account);
    MailboxDestroy(&account->Mailbox);
    free(account);
}

StatusCode MailboxAdd(Mailbox** mailbox, const MessageEntry* entry)
{
    if (mailbox == nullptr || entry == nullptr)
        return ST_BAD_ARGUMENT;
    bool created = false;
    if (*mailbox == nullptr) {
        Mailbox* fresh = static_cast<Mailbox*>(calloc(1, sizeof(Mailbox)));
        if (fresh == nullptr)
            return ST_NO_MEMORY;
        if (NamedListCreate(&fresh->entries, 0, false, nullptr) != ST_OK) {
            free(fresh);
            return ST_NO_MEMORY;
        }
        fresh->index = new (std::nothrow) MailboxIndex;
        *mailbox = fresh;
        created = true;
    }
    Mailbox* box = *mailbox;

    MessageEntry* copy = static_cast<MessageEntry*>(malloc(sizeof(MessageEntry)));
    StatusCode result = copy != nullptr ? ST_OK : ST_NO_MEMORY;
    if (result == ST_OK) {
        memcpy(copy, entry, sizeof *copy);
        copy->Uidl[sizeof copy->Uidl - 1] = '\0';
        if (copy->State > MSG_UNCONFIRMED_READ)
            copy->State = MSG_NEW;
        result = NamedListAdd(box->entries, nullptr, copy);
        if (result != ST_OK)
            free(copy);
    }
    if (result != ST_OK) {
        if (created)
            MailboxDestroy(mailbox);
        return result;
    }

    MailboxIndex* index = box->index;
    if (index != nullptr && index->valid) {
        try {
            auto slot = index->byUidl.try_emplace(copy->Uidl, IdSlot{copy, box->entries->count - 1, 0}).first;
            ++slot->second.count;
        } catch (const std::bad_alloc&) {
            index->valid = false;
        }
    }
    return ST_OK;
}

StatusCode MailboxRemoveAt(Mailbox* mailbox, uint32_t index)
{
    if (mailbox == nullptr || index >= MailboxCount(mailbox))
        return ST_BAD_ARGUMENT;
    if (mailbox->index != nullptr)
        mailbox->index->heldMarks.erase(EntryAt(mailbox, index));
    Unindex(mailbox, index);
    return NamedListRemoveAt(mailbox->entries, index);
}

MessageEntry* MailboxEntryAt(const Mailbox* mailbox, uint32_t index)
{
    if (mailbox == nullptr)
        return nullptr;
    return EntryAt(mailbox, index);
}

MessageEntry* MailboxFindByUidl(Mailbox* mailbox, const char* uidl, int32_t* index)
{
    if (index != nullptr)
        *index = -1;
    if (mailbox == nullptr || uidl == nullptr)
        return nullptr;
    if (EnsureIndex(mailbox)) {
        auto found = mailbox->index->byUidl.find(std::string_view(uidl));
        if (found == mailbox->index->byUidl.end())
            return nullptr;
        if (index == nullptr)
            return found->second.first;
        *index = Locate(mailbox, &found->second);
        if (*index >= 0)
            return found->second.first;
        InvalidateIndex(mailbox);  // the entry is gone: the list changed behind the index
    }
    uint32_t count = MailboxCount(mailbox);
    for (uint32_t i = 0; i < count; ++i) {
        MessageEntry* entry = EntryAt(mailbox, i);
        if (strcmp(entry->Uidl, uidl) == 0) {
            if (index != nullptr)
                *index = int32_t(i);
            return entry;
        }
    }
    return nullptr;
}

uint32_t MailboxCountUidl(Mailbox* mailbox, const char* uidl)
{
    if (mailbox == nullptr || uidl == nullptr)
        return 0;
    if (EnsureIndex(mailbox)) {
        auto found = mailbox->index->byUidl.find(std::string_view(uidl));
        return found == mailbox->index->byUidl.end() ? 0 : found->second.count;
    }
    uint32_t matches = 0;
    for (uint32_t i = 0; i < MailboxCount(mailbox); ++i)
        matches += strcmp(EntryAt(mailbox, i)->Uidl, uidl) == 0;
    return matches;
}

MessageEntry* MailboxConfirm(Mailbox* mailbox, MessageEntry* entry)
{
    (void)mailbox;
    if (entry == nullptr)
        return nullptr;
    switch (entry->State) {
    case MSG_NEW:
    case MSG_UNREAD:
    case MSG_UNCONFIRMED_READ:
        entry->State = MSG_READ;
        break;
    case MSG_UNCONFIRMED_UNREAD:
        entry->State = MSG_UNREAD;
        break;
    default:
        break;
    }
    return entry;
}

MessageEntry* MailboxConfirm(Mailbox* mailbox, uint32_t index)
{
    return MailboxConfirm(mailbox, MailboxEntryAt(mailbox, index));
}

void MailboxPrepare(Mailbox* mailbox, bool keepRemoved, bool windowOpen)
{
    uint32_t count = MailboxCount(mailbox);
    for (uint32_t i = 0; i < count; ++i) {
        MessageEntry* entry = EntryAt(mailbox, i);
        if (keepRemoved) {
            if (entry->State == MSG_NEW)
                entry->State = MSG_UNREAD;
        } else if (entry->State == MSG_NEW || entry->State == MSG_UNREAD) {
            entry->State = windowOpen ? MSG_UNCONFIRMED_READ : MSG_UNCONFIRMED_UNREAD;
        } else if (entry->State == MSG_READ) {
            entry->State = MSG_UNCONFIRMED_READ;
        }
    }
}

void MailboxRecount(Mailbox* mailbox, StatusCode checkResult)
{
    if (mailbox == nullptr)
        return;
    MailboxIndex* index = mailbox->index;
    if (checkResult == ST_OK) {
        auto drop = [](void* record, void* context) {
            auto* entry = static_cast<MessageEntry*>(record);
            auto* held = static_cast<MailboxIndex*>(context);
            if (entry->State < MSG_DELETE)
                return false;
            if (entry->State == MSG_DELETE && held != nullptr && held->heldMarks.count(entry) != 0)
                return false;
            return true;
        };
        uint32_t before = MailboxCount(mailbox);
        NamedListRemoveIf(mailbox->entries, drop, index);
        if (MailboxCount(mailbox) != before)
            InvalidateIndex(mailbox);
    }
    if (index != nullptr)
        index->heldMarks.clear();

    MailboxTally(mailbox);
}

void MailboxTally(Mailbox* mailbox)
{
    if (mailbox == nullptr)
        return;
    MailboxCounterSet counters = {0, 0, 0, 0};
    uint32_t count = MailboxCount(mailbox);
    for (uint32_t i = 0; i < count; ++i) {
        const MessageEntry* entry = EntryAt(mailbox, i);
        if (entry->State == MSG_NEW)
            ++counters.NewCount;
        else if (entry->State == MSG_UNREAD)
            ++counters.UnreadCount;
        else
            ++counters.OldCount;
        counters.TotalSize += entry->Size;
    }
    mailbox->counters = counters;
}

void MailboxRemoveIf(Mailbox* mailbox, bool (*drop)(MessageEntry* entry, void* context), void* context)
{
    if (mailbox == nullptr || drop == nullptr)
        return;
    struct Test {
        bool (*drop)(MessageEntry*, void*);
        void* context;
        MailboxIndex* index;
    } test = {drop, context, mailbox->index};
    auto adapter = [](void* record, void* t) {
        auto* given = static_cast<Test*>(t);
        auto* entry = static_cast<MessageEntry*>(record);
        if (!given->drop(entry, given->context))
            return false;
        if (given->index != nullptr)
            given->index->heldMarks.erase(entry);
        return true;
    };
    uint32_t before = MailboxCount(mailbox);
    NamedListRemoveIf(mailbox->entries, adapter, &test);
    if (MailboxCount(mailbox) != before)
        InvalidateIndex(mailbox);
}

namespace {

// Entries become read (unconfirmed ones unconfirmed read); with keepNew the
// entries in MSG_NEW stay new and are counted as such.
void MarkRead(Mailbox* mailbox, bool keepNew)
{
    if (mailbox == nullptr)
        return;
    MailboxCounterSet counters = {0, 0, 0, 0};
    uint32_t count = MailboxCount(mailbox);
    for (uint32_t i = 0; i < count; ++i) {
        MessageEntry* entry = EntryAt(mailbox, i);
        if (keepNew && entry->State == MSG_NEW) {
            ++counters.NewCount;
        } else {
            if (entry->State <= MSG_READ)
                entry->State = MSG_READ;
            else if (entry->State == MSG_UNCONFIRMED_UNREAD)
                entry->State = MSG_UNCONFIRMED_READ;
            ++counters.OldCount;
        }
        counters.TotalSize += entry->Size;
    }
    mailbox->counters = counters;
}

} // namespace

void MailboxMarkAllRead(Mailbox* mailbox)
{
    MarkRead(mailbox, false);
}

void MailboxMarkEarlierRead(Mailbox* mailbox)
{
    MarkRead(mailbox, true);
}

MailboxCounterSet* MailboxCounters(Mailbox* mailbox)
{
    return mailbox != nullptr ? &mailbox->counters : nullptr;
}

uint32_t MailboxCount(const Mailbox* mailbox)
{
    return (mailbox != nullptr && mailbox->entries != nullptr) ? mailbox->entries->count : 0;
}

void MailboxDestroy(Mailbox** mailbox)
{
    if (mailbox == nullptr || *mailbox == nullptr)
        return;
    NamedListDestroy(&(*mailbox)->entries);
    delete (*mailbox)->index;
    free(*mailbox);
    *mailbox = nullptr;
}

void MailboxHoldMark(Mailbox* mailbox, const MessageEntry* entry)
{
    if (mailbox == nullptr || mailbox->index == nullptr || entry == nullptr)
        return;
    try {
        mailbox->index->heldMarks.insert(entry);
    } catch (const std::bad_alloc&) {
    }
}
