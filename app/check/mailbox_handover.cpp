// mailbox_handover.cpp: the session's copy of a mailbox and the carrying over
// of its outcome into the mailbox the windows show.
//
// The copy's entries are tied to the live ones by pointer: a copy entry keeps
// its address until the copy is freed or the entry removed, and the session
// appends new entries before it removes any (deletions are applied after
// QUIT, the recount comes last), so no new entry can take a removed one's
// address. The id is compared as well, so that even then a new message is
// never taken for an old one.
#include "app/check/mailbox_handover.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

struct MailboxWork {
    struct Origin {
        MessageEntry* live;
        uint32_t stateAtCopy;
    };
    Mailbox* copy = nullptr;
    std::unordered_map<const MessageEntry*, Origin> origins;  // copy entry -> live entry
};

namespace {

struct Outcome {
    uint32_t stateAtCopy;
    bool kept;
    uint32_t state;  // the session's state for it, when kept
};

using Outcomes = std::unordered_map<const MessageEntry*, Outcome>;

bool DropOrUpdate(MessageEntry* entry, void* context)
{
    Outcomes* outcomes = static_cast<Outcomes*>(context);
    auto found = outcomes->find(entry);
    if (found == outcomes->end())
        return false;  // not known to the session: stays as it is
    const Outcome& outcome = found->second;
    if (!outcome.kept)
        return true;
    // The user's own change since the copy was taken wins over the session's.
    if (entry->State == outcome.stateAtCopy)
        entry->State = outcome.state;
    return false;
}

}  // namespace

StatusCode MailboxWorkBegin(Mailbox* live, bool keepRemoved, bool windowOpen, MailboxWork** work)
{
    if (work == nullptr)
        return ST_BAD_ARGUMENT;
    *work = nullptr;
    MailboxPrepare(live, keepRemoved, windowOpen);
    MailboxWork* made = new (std::nothrow) MailboxWork;
    if (made == nullptr)
        return ST_NO_MEMORY;
    try {
        const uint32_t count = MailboxCount(live);
        made->origins.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            MessageEntry* entry = MailboxEntryAt(live, i);
            if (MailboxAdd(&made->copy, entry) != ST_OK)
                throw std::bad_alloc();
            made->origins.emplace(MailboxEntryAt(made->copy, i), MailboxWork::Origin{entry, entry->State});
        }
    } catch (const std::bad_alloc&) {
        MailboxWorkFree(&made);
        return ST_NO_MEMORY;
    }
    *work = made;
    return ST_OK;
}

Mailbox** MailboxWorkCopy(MailboxWork* work)
{
    return work != nullptr ? &work->copy : nullptr;
}

StatusCode MailboxWorkApply(MailboxWork* work, Mailbox** live, StatusCode sessionStatus)
{
    if (work == nullptr || live == nullptr)
        return ST_BAD_ARGUMENT;
    MailboxRecount(work->copy, sessionStatus);
    StatusCode result = ST_OK;
    try {
        Outcomes outcomes;
        outcomes.reserve(work->origins.size());
        for (const auto& [copyEntry, origin] : work->origins)
            outcomes.emplace(origin.live, Outcome{origin.stateAtCopy, false, 0});
        std::vector<const MessageEntry*> found;
        const uint32_t count = MailboxCount(work->copy);
        for (uint32_t i = 0; i < count; ++i) {
            const MessageEntry* entry = MailboxEntryAt(work->copy, i);
            auto origin = work->origins.find(entry);
            if (origin != work->origins.end() && strcmp(origin->second.live->Uidl, entry->Uidl) == 0) {
                Outcome& outcome = outcomes[origin->second.live];
                outcome.kept = true;
                outcome.state = entry->State;
            } else {
                found.push_back(entry);
            }
        }
        MailboxRemoveIf(*live, DropOrUpdate, &outcomes);
        for (const MessageEntry* entry : found) {
            result = MailboxAdd(live, entry);
            if (result != ST_OK)
                break;
        }
    } catch (const std::bad_alloc&) {
        result = ST_NO_MEMORY;
    }
    MailboxTally(*live);
    return result;
}

void MailboxWorkFree(MailboxWork** work)
{
    if (work == nullptr || *work == nullptr)
        return;
    MailboxDestroy(&(*work)->copy);
    delete *work;
    *work = nullptr;
}
