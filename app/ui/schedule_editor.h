// schedule_editor.h: the dialog that edits an account's check schedule.
//
// A schedule is 25 words: word 0 is the every-hour mask, word 1 + h the mask
// of hour h (0-23); in each word bit k (0-11) stands for minute 5k.
#pragma once
#include <cstdint>

constexpr int kScheduleWords = 25;

// Shows the schedule editor modally over owner. On "&OK" the schedule is
// rewritten from the dialog; on "&Cancel" it stays as it was. Nothing happens
// without a schedule.
void EditSchedule(void* owner, uint16_t* schedule);
