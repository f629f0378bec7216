// dialog_helpers.h: reading numbers and texts from a dialog's controls.
// Every dialog of the program reads its fields through these routines, so that
// a field that does not hold a number is reported the same way everywhere.
#pragma once
#include "common/status_code.h"

#include <cstdint>

// The longest text TextEquals reads from a control.
constexpr int kControlTextMax = 519;

// Reads control id of dialog as an unsigned decimal number (surrounding
// blanks allowed). When it is not a number (empty, other characters, or more
// than 32 bits), shows "GetInt -- Not correct value" titled "Error", owned by
// the dialog, leaves *value unchanged and returns -1. Otherwise stores the
// number and returns 0: as it is when both limits are given and minimum >
// maximum; else raised to minimum and lowered to maximum, where a limit of 0
// means none.
int GetInt(void* dialog, int id, uint32_t* value, uint32_t minimum, uint32_t maximum);

// Replaces *text (freed) by a heap copy of the control's text, or by null when
// the control is empty. Control id 0 reads the dialog's own text. ST_NO_MEMORY
// (with *text unchanged) when memory runs out; ST_BAD_ARGUMENT without text.
StatusCode GetTextAlloc(void* dialog, int id, char** text);

// 1 when the control's text (its first 519 characters) equals text exactly;
// a null text counts as empty. 0 otherwise.
int TextEquals(void* dialog, int id, const char* text);
