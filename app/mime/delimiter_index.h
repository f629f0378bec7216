// delimiter_index.h: the boundary searches of the MIME parser, answered from
// an index of the places where a delimiter line can start.
//
// A boundary key is "\r\n--" and the boundary, so it can only match where the
// text holds "\r\n--". The index lists those places once, sorted by the rest
// of their line (ASCII letter case ignored); the places where one key matches
// are then one run of that list. The first search of a key sorts the run's
// positions and keeps them, so that every later search of that key (or of a
// key with the same matches), from wherever, is a binary search. Hostile mail
// that makes many parts search for the same key, or for keys found nowhere,
// therefore costs no more than ordinary mail.
//
// The answers are exactly those of FindInRange (mime_search.h) from the given
// position to the end of the text, for keys that hold no CR or LF after their
// first four characters (the parser's keys end at the line's end).
#pragma once
#include <cstddef>
#include <cstdint>

struct DelimiterIndex;
struct DelimiterMatches;

// Indexes length bytes of text (which must outlive the index); null when
// memory ran out.
DelimiterIndex* NewDelimiterIndex(const char* text, size_t length);
void FreeDelimiterIndex(DelimiterIndex* index);

// The places where key (keyLength bytes, "\r\n--" and at least one more)
// matches, owned by the index; null when memory ran out or the key is not of
// that form.
const DelimiterMatches* FindDelimiterMatches(DelimiterIndex* index, const char* key, size_t keyLength);

// The first match at or after from that lies wholly inside the text, or
// kNotFound: FindInRange(text, from, length, key, keyLength) for the key the
// matches were found for.
size_t NextDelimiter(const DelimiterIndex* index, const DelimiterMatches* matches, size_t keyLength, size_t from);
