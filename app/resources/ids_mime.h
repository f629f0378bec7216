// ids_mime.h: string ids of the message format and of saved message files.
#pragma once

// Saving a retrieved message as a file.
#define IDS_MSGFILE_ACCESS_DENIED 11300
#define IDS_MSGFILE_CREATE_FAILED 11301
