// message_list_format.h: the one-line text form of a message entry kept in
// the store (one value per entry, named by the entry's Uidl):
//
//   ;Fm=;<From>;Rt=;<ReplyTo>;To=;<To>;Sj=;<Subject>;Sz=;<Size>;DS=; <year>
//   <month> <day of week> <day> <hour> <minute> <second> <state> ;En=;
//
// (one line, numbers in decimal separated by one blank). Texts are written as
// they are, so a header text holding one of the markers cannot be told apart.
#pragma once
#include "app/engine/mail_records.h"

#include <cstddef>

// Longest line FormatMessageLine can produce, with its terminator.
constexpr size_t kMessageLineCapacity = 800;

// Writes the entry's line into out (cut to capacity). Returns its length.
size_t FormatMessageLine(const MessageEntry* entry, char* out, size_t capacity);

// Rebuilds an entry from its value name (the Uidl) and line. Returns false when
// a marker or the end marker is missing; the entry is then not meaningful.
// A Size other than 0 gives SizeText "%.1fKB"; a 0 size keeps the stored text.
bool ParseMessageLine(const char* uidl, const char* line, MessageEntry* entry);
