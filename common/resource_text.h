// resource_text.h: texts from the string table of the running module.
#pragma once

// The module whose string table is read: null (the default) means the program
// itself; the plug-in names its own library.
void SetResourceModule(void* module);

// Loads string id into dst (cut to capacity - 1, terminated). Returns the length,
// or 0 (dst empty) when the string is missing.
int LoadResourceText(unsigned id, char* dst, int capacity);
