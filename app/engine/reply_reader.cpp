// reply_reader.cpp: receiving a reply piece by piece up to its end or bound.
#include "app/engine/reply_reader.h"

#include "app/resources/resource_ids.h"
#include "common/resource_text.h"

#include <mutex>

int ReadReply(const ReplyReader& reader, char** buffer, uint32_t* capacity, ReplyEnd end, uint32_t limit,
              uint32_t* length)
{
    uint32_t offset = 0;
    for (;;) {
        if (offset >= limit)
            return kReplyTooLong;
        // Grown here, toward the bound, so that the receive finds room.
        int error = NetGrowBuffer(buffer, capacity, offset, limit);
        if (error != 0)
            return error;
        uint32_t got = 0;
        error = NetReceiveOnce(reader.connection, buffer, capacity, offset, &got, reader.timeoutSeconds);
        if (error != 0)
            return error;
        offset += got;
        if (ReplyEnded(end, *buffer, offset))
            break;
    }
    (*buffer)[offset] = '\0';
    *length = offset;
    return 0;
}

const char* ReplyErrorText(int error)
{
    if (error != kReplyTooLong)
        return NetErrorText(error);
    static char text[128];
    static std::once_flag loaded;
    std::call_once(loaded, [] { LoadResourceText(IDS_STATUS_REPLY_TOO_LONG, text, sizeof text); });
    return text;
}
