// ids_ui.h: resource ids of the small shared dialogs (lines to read, password
// prompt, schedule editor, send progress), the file pickers and the Profiles
// dialog, shared by ui.rc and the code in app/ui/.
#pragma once

// Dialogs.
#define IDD_SCHEDULE 108
#define IDD_LINES_TO_READ 112
#define IDD_PASSWORD 113
#define IDD_PROFILES 114

// Lines to read (112).
#define IDC_LINES_COUNT 1301
#define IDC_LINES_WHOLE 1112
#define IDC_LINES_LABEL 11700

// Password prompt (113).
#define IDC_PASSWORD_ACCOUNT 11701
#define IDC_PASSWORD_LOGIN 11702
#define IDC_PASSWORD_EDIT 11703

// Schedule editor (108). The twelve boxes are 1120 + k for minute 5k.
#define IDC_SCHED_HOUR 1003
#define IDC_SCHED_MINUTE 1004
#define IDC_SCHED_TIMES 1032
#define IDC_SCHED_MINUTE_FIRST 1120
#define IDC_SCHED_MINUTE_LAST 1131
#define IDC_SCHED_SELECT_ALL 11710
#define IDC_SCHED_CLEAR_ALL 11711
#define IDC_SCHED_ADD 11712

// Profiles dialog (114).
#define IDC_PROF_CURRENT 1753
#define IDC_PROF_DIRECTORY 1343
#define IDC_PROF_BROWSE 1536
#define IDC_PROF_LIST 1033
#define IDC_PROF_NEW 1538
#define IDC_PROF_COPY 1541
#define IDC_PROF_RENAME 1540
#define IDC_PROF_DELETE 1539
#define IDC_PROF_DEFAULT 1537
#define IDC_PROF_ACTIVATE 1774

// Strings with fixed numbers.
#define IDS_PROFILES_ROOT_TITLE 10216
#define IDS_PROFILE_NEW 10606
#define IDS_PROFILE_DEFAULT 10607
#define IDS_PROFILE_ACTIVE 10608
#define IDS_PROFILE_COLUMN_NAME 10705
#define IDS_PROFILE_COLUMN_STATUS 10706
#define IDS_PROGRAM_NAME 10900

// Strings of these dialogs (11600-11799).
#define IDS_GETINT_BAD_VALUE 11600
#define IDS_SEND_PROGRESS_TITLE 11601
#define IDS_PLEASE_WAIT 11602
#define IDS_SAVE_AS_TITLE 11603
#define IDS_ALL_FILES 11604
#define IDS_FILE_CREATE_FAILED 11605
#define IDS_CANT_ADD_LIST_ITEM 11606
#define IDS_PROFILE_EXISTS 11607
#define IDS_CANT_DELETE_ACTIVE_PROFILE 11608
#define IDS_CONFIRM_DELETE_PROFILE 11609
#define IDS_NO_ACTIVE_PROFILE 11610
#define IDS_FILE_WRITE_FAILED 11611
#define IDS_PROFILE_FILE_FAILED 11612
