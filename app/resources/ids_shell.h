// ids_shell.h: resource ids of the application shell: the About box, the
// progress and notification windows, the tray menu, the accelerators, the
// tray icons and the shell's texts.
#pragma once

// Dialogs.
#define IDD_ABOUT 100
#define IDD_PROGRESS 110
#define IDD_NOTIFY 111

// Icons: the program icon and the tray pictures.
#define IDI_TRAY_IDLE 120
#define IDI_TRAY_CHECKING 121
#define IDI_TRAY_NEW 122
#define IDI_TRAY_FAILED 123
#define IDI_TRAY_OLD 124
#define IDI_TRAY_FLASH 125
#define IDI_TRAY_DISABLED 126

// The tray menu and the accelerator table.
#define IDR_TRAY_MENU 140
#define IDR_ACCELERATORS 145

// Progress window controls (the send progress uses the same template).
#define IDC_PROGRESS_TITLE 1709
#define IDC_PROGRESS_STATUS 1711
#define IDC_PROGRESS_SKIP 3

// Notification window controls ("&Ignore" is 5, "Remind &Later" is 1).
#define IDC_NOTIFY_MAIL_CLIENT 1522
#define IDC_NOTIFY_RESULT 1523
#define IDC_NOTIFY_TEXT 11401
#define IDC_NOTIFY_IGNORE 5

// About box controls.
#define IDC_ABOUT_NAME 11402
#define IDC_ABOUT_ICON 11403

// Commands of the tray menu.
#define IDM_SETTINGS 40001
#define IDM_ENABLE_AUTO_CHECK 40002
#define IDM_CANCEL_CHECK 40004
#define IDM_EXIT 40005
#define IDM_SHOW_RESULT 40009
#define IDM_ABOUT 40010
#define IDM_START_MAIL_CLIENT 40011
#define IDM_HELP 40013
#define IDM_CHECK_ALL 40018
#define IDM_CHECK_INCLUDED 40020
#define IDM_COMPOSE 40028
#define IDM_PROFILES 40041
#define IDM_ACCOUNT_BASE 50000

// Commands the accelerator table sends to the active window.
#define IDM_OPEN 40017
#define IDM_SELECT_ALL 40024
#define IDM_COPY 40026
#define IDM_REPLY 40028
#define IDM_SAVE_AS 40031
#define IDM_FORWARD 40046
#define IDM_ADD_FILTER 40049

// Texts.
#define IDS_SHELL_INIT_SETTINGS_FAILED 11410
#define IDS_SHELL_CLASS_FAILED 11411
#define IDS_SHELL_WINDOW_FAILED 11412
#define IDS_SHELL_MENU_FAILED 11413
#define IDS_SHELL_TIMER_INIT_FAILED 11414
#define IDS_SHELL_MAIL_INIT_FAILED 11415
#define IDS_SHELL_TIMER_START_FAILED 11416
#define IDS_SHELL_CHECK_START_FAILED 11417
#define IDS_SHELL_TIP_COUNTS 11418
#define IDS_SHELL_CLIENT_NOT_FOUND 11419
#define IDS_SHELL_CLIENT_BAD_EXE 11420
#define IDS_SHELL_YOU_HAVE_NEW 11421
#define IDS_SHELL_STOPPING 11422
#define IDS_SHELL_DIALING 11423
#define IDS_SHELL_TIP_PROGRESS 11424
#define IDS_SHELL_NOT_AVAILABLE 11425
#define IDS_SHELL_HELP_FILE 11426
#define IDS_SHELL_PLAIN_TEXT 11427  // a text made elsewhere, shown as it is
