// reply_reader.h: reading one server reply over a connection, the line
// engine under the POP3 session and the SMTP client.
//
// A protocol hands the reader its connection and timeout once, then reads
// each reply into a growable receive buffer (as NetReceiveOnce grows it) with
// the end test of that reply and a bound on its length. The bound keeps a
// server that never ends its reply from taking all memory: the read then
// fails with 10040, whose text is ReplyErrorText's. An aborted connection
// fails the read with 10053, as the socket layer reports it.
#pragma once
#include "app/engine/net_connection.h"
#include "app/engine/reply_end.h"

#include <cstdint>

struct ReplyReader {
    NetConnection* connection;  // not owned
    uint32_t timeoutSeconds;    // for each piece of a reply
};

// The error of a reply that passed its bound (WSAEMSGSIZE).
constexpr int kReplyTooLong = 10040;

// Reads one reply into *buffer from its start, piece by piece, until the end
// test says it is whole; then terminates it and sets *length. A reply may
// hold at most limit bytes: one that has reached limit bytes without ending
// fails with kReplyTooLong, and the buffer never grows beyond limit + 1
// bytes for it. Any receive error ends the read with that error.
int ReadReply(const ReplyReader& reader, char** buffer, uint32_t* capacity, ReplyEnd end, uint32_t limit,
              uint32_t* length);

// The text for an error of ReadReply: "The server's reply is too long." for
// kReplyTooLong, else NetErrorText's.
const char* ReplyErrorText(int error);
