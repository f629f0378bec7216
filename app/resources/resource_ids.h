// resource_ids.h: every resource id of the program Pigeonwatch.exe (dialogs
// and their controls, menus and their commands, the accelerator table, icons
// and texts), shared by the resource scripts in this folder and the code that
// loads or drives what they define.
//
// Layout. After the program-wide ids, one section per module, headed
// "// == <module> ==", in the order of the README's layout table (engine,
// shell, settings, message format, then sending, windows and dialogs, and
// uninstall as they come). In a section: the module's icons (IDI_), bitmaps
// (IDB_), dialogs (IDD_), menus and accelerator tables (IDR_); then one block
// per dialog, menu or accelerator table, headed "// -- <its IDD_ or IDR_
// name>", with the ids of its controls (IDC_) or commands (IDM_); then the
// module's texts (IDS_).
//
// Rules.
// - Plain #defines of numbers, and no #include: the resource compiler reads
//   this file, and code built without the Windows API includes it too.
// - One name per id. The program's code gives no resource a name or number
//   of its own (a value that stands for a resource, like the tray rules'
//   pictures, is defined from the name here); a window that borrows
//   another's template (the send progress shows the check progress dialog)
//   uses that dialog's names. The buttons the system names (IDOK, IDCANCEL)
//   keep the system's names. Only a test that drives the built program from
//   outside writes the numbers it expects.
// - The numbers are fixed: once given, a number is never changed.
// - All texts form one string table, so an IDS_ number appears once in the
//   whole file. Dialogs, menus and accelerator tables, icons and bitmaps each
//   use a number once. Controls and commands belong to their window: the same
//   number may recur in other dialogs and menus (command 40028 is the tray
//   menu's "C&ompose message" and, through the accelerator table, the result
//   window's "Send &Reply"; 1343 is a control of the Profiles dialog and of
//   the preview), but within one block a number appears once.
// - Texts and controls that the program adds of its own take their numbers
//   from their module's block: engine 11100-11199, settings 11200-11299,
//   message format 11300-11399, shell 11400-11599, windows and dialogs
//   11600-11799; the socket error texts are 12000-13004 (see below). A new
//   module takes the next free block of 100 (from 11800) and notes it here:
//   the result window, saved messages, printing and the preview 11800-11899;
//   the SMTP client, the send thread and the "User unknown" report
//   13100-13199; the compose window and the address book picker 13200-13299.
// The test pw_resource_ids (scripts/resource-ids-check) holds this file to
// the rules a program can see in it (no include, plain numbers, each name
// once, each number once in its kind or block, controls and commands inside
// blocks), and the resource scripts to theirs: no dialog, menu or string
// table defines an id twice.
//
// The other binaries. The filter plug-in (filter/) and the installer (setup/)
// number their resources on their own: the plug-in's string 10201 is "To",
// not "Pigeonwatch". Each has one header like this one
// (filter/resources/resource_ids.h, setup/resources/resource_ids.h) with the
// same layout and rules, included only by that binary's resource scripts and
// code; code in common/, which the program and the plug-in share, takes ids
// as arguments and includes none of these headers. Each binary's resource
// script gets its own run of the same check.
#pragma once

// == Program-wide ==

// Message box titles: every message box of the program takes one of these.
#define IDS_TITLE_ERROR 10200
#define IDS_TITLE_PIGEONWATCH 10201
#define IDS_TITLE_CONFIRMATION 10207

// The program's name, as a base for new names (a new profile's).
#define IDS_PROGRAM_NAME 10900

// == Check engine (app/engine) ==

// Progress of a connection and a session.
#define IDS_NET_INITIALIZING 11100
#define IDS_NET_FINDING_HOST 11101
#define IDS_NET_CONNECTING 11102
#define IDS_NET_CONNECTED 11103
#define IDS_POP3_AUTHORIZING 11104
#define IDS_POP3_CHECKING 11105
#define IDS_POP3_PROCESS_MESSAGE 11106
#define IDS_POP3_RETRIEVE_MESSAGE 11107
#define IDS_POP3_RETRIEVING 11108
#define IDS_POP3_DISCONNECTING 11109

// Texts recorded for the outcome of a check.
#define IDS_STATUS_NO_ERRORS 11120
#define IDS_STATUS_NO_MEMORY 11121
#define IDS_STATUS_NO_PASSWORD 11122
#define IDS_STATUS_CANCELED 11123
#define IDS_STATUS_UNKNOWN_ERROR 11124
#define IDS_STATUS_UNKNOWN_POP3 11125
#define IDS_STATUS_FILTER_SAVE_FAILED 11126
#define IDS_STATUS_LOGIN_LINE_BREAK 11127
#define IDS_STATUS_LOGIN_TOO_LONG 11128
#define IDS_STATUS_BAD_LISTING 11129
#define IDS_STATUS_MARKS_KEPT 11130
#define IDS_STATUS_HOST_TOO_LONG 11131
#define IDS_STATUS_REPLY_TOO_LONG 11132

// Encrypted connections (TLS): the progress of the handshake, the layer's
// failures, the certificate verdicts and the refusals of POP3 STLS.
#define IDS_TLS_STARTING 11180
#define IDS_TLS_UNAVAILABLE 11181
#define IDS_TLS_HANDSHAKE_FAILED 11182
#define IDS_TLS_FAILED 11183
#define IDS_CERT_NOT_TRUSTED 11184
#define IDS_CERT_OTHER_HOST 11185
#define IDS_CERT_EXPIRED 11186
#define IDS_STATUS_STLS_NOT_OFFERED 11187
#define IDS_STATUS_STLS_REFUSED 11188
#define IDS_STATUS_SECURITY_UNKNOWN 11189

// Socket error texts: IDS_SOCKET_ERROR_BASE + (error number - 10000); the
// resource script lists them by number.
#define IDS_SOCKET_ERROR_BASE 12000
#define IDS_SOCKET_ERROR_UNKNOWN 12068

// == Application shell (app/shell) ==

// Icons: the tray pictures. 120 is also the program's icon, which its windows
// take as their big icon.
#define IDI_TRAY_IDLE 120
#define IDI_TRAY_CHECKING 121
#define IDI_TRAY_NEW 122
#define IDI_TRAY_FAILED 123
#define IDI_TRAY_OLD 124
#define IDI_TRAY_FLASH 125
#define IDI_TRAY_DISABLED 126

// Dialogs.
#define IDD_ABOUT 100
#define IDD_PROGRESS 110
#define IDD_NOTIFY 111

// The tray menu and the accelerator table.
#define IDR_TRAY_MENU 140
#define IDR_ACCELERATORS 145

// -- IDD_PROGRESS: "Check Mail Progress..."; "&Hide" is IDOK, "&Cancel" is
// IDCANCEL. The send progress (app/ui) shows this template retitled.
#define IDC_PROGRESS_TITLE 1709
#define IDC_PROGRESS_STATUS 1711
#define IDC_PROGRESS_SKIP 3

// -- IDD_NOTIFY: "New mail notification"; "Remind &Later" is IDOK.
#define IDC_NOTIFY_MAIL_CLIENT 1522
#define IDC_NOTIFY_RESULT 1523
#define IDC_NOTIFY_TEXT 11401
#define IDC_NOTIFY_IGNORE 5

// -- IDD_ABOUT: the About box.
#define IDC_ABOUT_NAME 11402
#define IDC_ABOUT_ICON 11403

// -- IDR_TRAY_MENU: the tray menu's commands; the accounts of "&Check mail"
// are IDM_ACCOUNT_BASE + the account's index.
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

// -- IDR_ACCELERATORS: the commands the accelerator table sends to the active
// window (the result window's: 40028 is its "Send &Reply").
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

// == Settings, message lists and profiles (app/settings) ==

// Accounts: the password kinds (ChkPswdType, SendPswdType 0 to 2) and the
// name refusals.
#define IDS_PASSWORD_SAVE 1
#define IDS_PASSWORD_ASK_ONCE 2
#define IDS_PASSWORD_ASK_EACH_TIME 3
#define IDS_EMPTY_ACCOUNT_NAME 10310
#define IDS_ACCOUNT_EXISTS 10311
#define IDS_ACCOUNT_SKIPPED 10605

// Profiles.
#define IDS_PROFILE_IS_ACTIVE 11200
#define IDS_REGISTRY_CLEANUP_FAILED 11201
#define IDS_PROFILE_LOAD_FAILED 11202
#define IDS_EXPORT_SETTINGS_TITLE 11203
#define IDS_PROFILE_SAVE_FAILED 11204
#define IDS_PROFILE_SAVED_TO_RECOVERY 11205
#define IDS_PROFILE_NOT_SAVED 11206

// == Message format and saved message files (app/mime) ==

// Saving a retrieved message as a file.
#define IDS_MSGFILE_ACCESS_DENIED 11300
#define IDS_MSGFILE_CREATE_FAILED 11301

// == Windows and dialogs (app/ui) ==

// Dialogs. The send progress has no template of its own: it shows
// IDD_PROGRESS with its controls.
#define IDD_SCHEDULE 108
#define IDD_LINES_TO_READ 112
#define IDD_PASSWORD 113
#define IDD_PROFILES 114
#define IDD_CERTIFICATE 11780

// -- IDD_LINES_TO_READ: lines to read.
#define IDC_LINES_COUNT 1301
#define IDC_LINES_WHOLE 1112
#define IDC_LINES_LABEL 11700

// -- IDD_PASSWORD: the password prompt of a check.
#define IDC_PASSWORD_ACCOUNT 11701
#define IDC_PASSWORD_LOGIN 11702
#define IDC_PASSWORD_EDIT 11703

// -- IDD_CERTIFICATE: the certificate prompt; "&Trust this certificate" is
// IDOK, "&Don't trust" is IDCANCEL.
#define IDC_CERT_ACCOUNT 11781
#define IDC_CERT_SERVER 11782
#define IDC_CERT_REASON 11783
#define IDC_CERT_SUBJECT 11784
#define IDC_CERT_ISSUER 11785
#define IDC_CERT_VALIDITY 11786
#define IDC_CERT_THUMBPRINT 11787

// -- IDD_SCHEDULE: the schedule editor. The twelve boxes are 1120 + k for
// minute 5k.
#define IDC_SCHED_HOUR 1003
#define IDC_SCHED_MINUTE 1004
#define IDC_SCHED_TIMES 1032
#define IDC_SCHED_MINUTE_FIRST 1120
#define IDC_SCHED_MINUTE_LAST 1131
#define IDC_SCHED_SELECT_ALL 11710
#define IDC_SCHED_CLEAR_ALL 11711
#define IDC_SCHED_ADD 11712

// -- IDD_PROFILES: the Profiles dialog.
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

// Texts.
#define IDS_PROFILES_ROOT_TITLE 10216
#define IDS_PROFILE_NEW 10606
#define IDS_PROFILE_DEFAULT 10607
#define IDS_PROFILE_ACTIVE 10608
#define IDS_PROFILE_COLUMN_NAME 10705
#define IDS_PROFILE_COLUMN_STATUS 10706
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
#define IDS_HELP_MISSING 11613
#define IDS_CERT_VALIDITY 11790
#define IDS_CERT_PROMPT_REASON 11791

// Help topics: the numbers the windows pass to ShowHelp with HELP_CONTEXT.
// The help file (app/help/Pigeonwatch.html) has the anchor "topic-<hex>" of
// each (the saved messages' 0 is "topic-0"), and "contents" for the
// contents; the test pw_help_topics reads both.
#define IDH_SAVED_MESSAGES 0
#define IDH_SETTINGS_ACCOUNTS 0x20301
#define IDH_SETTINGS_CONNECTION 0x20302
#define IDH_SETTINGS_COMMON 0x20303
#define IDH_RESULT_WINDOW 0x20400
#define IDH_PREVIEW_WINDOW 0x20500
#define IDH_COMPOSE_WINDOW 0x20600
#define IDH_PROFILES 0x20700

// == Result window, saved messages and printing (app/ui), preview (app/send) ==

// Bitmaps: the 16 x 15 image strip of the tree and the lists.
#define IDB_RESULT_IMAGES 11803

// Dialogs.
#define IDD_RESULT 105
#define IDD_PRINT_ABORT 117
#define IDD_SAVED_DIRECTORIES 118
#define IDD_SAVED_MESSAGES 119
#define IDD_PREVIEW 11800

// Menus: the result window's list menu and menu bar (whose "Mail&Box" popup
// is the tree's menu), the preview's menu bar and its attachment list's menu.
#define IDR_RESULT_LIST_MENU 142
#define IDR_RESULT_MENU 143
#define IDR_PREVIEW_MENU 11801
#define IDR_ATTACHMENT_MENU 11802

// -- IDD_RESULT: "Mail Box". The menus send the buttons' ids for "&Check
// Mailbox" and "Start &Mail Client".
#define IDC_RESULT_TREE 1050
#define IDC_RESULT_LIST 1030
#define IDC_RESULT_CHECK_LINE 1712
#define IDC_RESULT_STATUS 1791
#define IDC_RESULT_SIZE 1792
#define IDC_RESULT_MAIL_CLIENT 1501
#define IDC_RESULT_CHECK 1502
#define IDC_RESULT_CLOSE 1549

// -- IDR_RESULT_MENU: with IDR_RESULT_LIST_MENU, the result window's commands
// besides the tray menu's (IDM_SETTINGS, IDM_PROFILES, IDM_CHECK_ALL,
// IDM_CHECK_INCLUDED, IDM_ABOUT, IDM_HELP) and the accelerator table's
// (IDM_OPEN, IDM_SELECT_ALL, IDM_REPLY, IDM_FORWARD, IDM_ADD_FILTER).
#define IDM_RESULT_DELETE 40016
#define IDM_RESULT_HELP 40019
#define IDM_RESULT_COMPOSE 40029
#define IDM_RESULT_PROGRESS 40033
#define IDM_RESULT_OPEN_FIRST 40036
#define IDM_RESULT_CLEAR_LOG 40038
#define IDM_RESULT_SAVED 40043
#define IDM_RESULT_RETURN_ERROR 40045
#define IDM_RESULT_CLOSE 40050

// -- IDD_PRINT_ABORT: "Printing in progress..."; "&Abort Print Job" is
// IDCANCEL.
#define IDC_PRINT_ABORT_TEXT 11804

// -- IDD_SAVED_DIRECTORIES: "Saved Directories"; "Close" is IDOK.
#define IDC_SAVED_ROOT 1779
#define IDC_SAVED_BROWSE 1542
#define IDC_SAVED_TREE 1050
#define IDC_SAVED_OPEN 1543
#define IDC_SAVED_DELETE 1544
#define IDC_SAVED_DELETE_ALL 1545

// -- IDD_SAVED_MESSAGES: "Saved Messages: "; "&Close" is IDOK.
#define IDC_SAVED_LIST 1030
#define IDC_SAVED_MESSAGE_DELETE 1544
#define IDC_SAVED_MESSAGE_DELETE_ALL 1545

// -- IDD_PREVIEW: "Message preview: ".
#define IDC_PREVIEW_LINE 1777
#define IDC_PREVIEW_FROM 1343
#define IDC_PREVIEW_DATE 1341
#define IDC_PREVIEW_TO 1339
#define IDC_PREVIEW_CC 1340
#define IDC_PREVIEW_SUBJECT 1342
#define IDC_PREVIEW_ATTACHMENT_LABEL 1708
#define IDC_PREVIEW_ATTACHMENTS 1034
#define IDC_PREVIEW_BODY 1304
#define IDC_PREVIEW_FROM_LABEL 11805
#define IDC_PREVIEW_DATE_LABEL 11806
#define IDC_PREVIEW_TO_LABEL 11807
#define IDC_PREVIEW_CC_LABEL 11808
#define IDC_PREVIEW_SUBJECT_LABEL 11809

// -- IDR_PREVIEW_MENU: the preview's own commands besides the accelerator
// table's (IDM_SAVE_AS, IDM_COPY, IDM_SELECT_ALL, IDM_REPLY, IDM_FORWARD) and
// the tray menu's (IDM_HELP, IDM_ABOUT).
#define IDM_PREVIEW_SOURCE 11810
#define IDM_PREVIEW_HTML 11811
#define IDM_PREVIEW_BROWSER 11812
#define IDM_PREVIEW_PRINT 11813
#define IDM_PREVIEW_CLOSE 11814
#define IDM_PREVIEW_HELP 11815

// -- IDR_ATTACHMENT_MENU: the attachment list's menu.
#define IDM_ATTACHMENT_SAVE 11816

// Texts.
#define IDS_RESULT_OPEN_FIRST 10519
#define IDS_COLUMN_FROM 10700
#define IDS_COLUMN_TO 10701
#define IDS_COLUMN_SUBJECT 10702
#define IDS_COLUMN_SIZE 10703
#define IDS_COLUMN_DATE 10704
#define IDS_RESULT_CAPTION 11820
#define IDS_RESULT_CAPTION_FORMAT 11821
#define IDS_RESULT_CAPTION_COLON 11822
#define IDS_RESULT_NO_NAME 11823
#define IDS_RESULT_ITEM_COUNT 11824
#define IDS_RESULT_ROOT 11825
#define IDS_RESULT_PROFILE 11826
#define IDS_RESULT_PROFILE_SEPARATOR 11827
#define IDS_RESULT_CHECKED_AT 11828
#define IDS_RESULT_NOT_AVAILABLE 11829
#define IDS_RESULT_PERIOD 11830
#define IDS_RESULT_TIME_PERIOD 11831
#define IDS_RESULT_NEXT_CHECK 11832
#define IDS_RESULT_PENDING 11833
#define IDS_RESULT_TIME 11834
#define IDS_RESULT_SIZE 11835
#define IDS_INVALID_DATE 11836
#define IDS_CONFIRM_DELETIONS 11837
#define IDS_CANT_GET_ACCOUNT 11838
#define IDS_MAILBOX_BUSY 11839
#define IDS_DOWNLOAD_FAILED 11840
#define IDS_CONFIRM_RETURN_ERROR 11841
#define IDS_RETURN_NOT_SET_UP 11842
#define IDS_RETURN_NO_SENDER 11843
#define IDS_RETURN_NOT_SENT 11844
#define IDS_SAVED_ROOT_FAILED 11845
#define IDS_SAVED_ROOT_TITLE 11846
#define IDS_CONFIRM_CANNOT_UNDO 11847
#define IDS_PRINT_DIALOG_FAILED 11848
#define IDS_PREVIEW_CAPTION 11850
#define IDS_PREVIEW_NO_DATE 11851
#define IDS_PREVIEW_SHOW_FAILED 11852
#define IDS_PREVIEW_BROWSER_FILE 11853

// == Settings dialog and dial-up (app/ui, app/engine; block 11900-11999) ==

// Dialogs: the frame, its three pages and the two server dialogs of the
// Accounts page.
#define IDD_SETTINGS 101
#define IDD_ACCOUNTS_PAGE 102
#define IDD_CONNECTION_PAGE 103
#define IDD_COMMON_PAGE 104
#define IDD_OUTGOING_SERVER 115
#define IDD_INCOMING_SERVER 116

// -- IDD_SETTINGS: "Settings". "&Cancel" is IDCANCEL; the system menu's
// "About..." sends IDM_ABOUT and Ctrl+C IDM_COPY (the tray's and the
// accelerator table's commands).
#define IDC_SETTINGS_TABS 1060
#define IDC_SETTINGS_OK 1549
#define IDC_SETTINGS_PROFILES 1521
#define IDC_SETTINGS_UNINSTALL 1516

// -- IDD_ACCOUNTS_PAGE: "Accounts".
#define IDC_ACC_LIST 1031
#define IDC_ACC_NAME 1330
#define IDC_ACC_CHECK_IT 1100
#define IDC_ACC_USE_SCHEDULE 1114
#define IDC_ACC_SCHEDULE 1528
#define IDC_ACC_CHECK_EVERY 1315
#define IDC_ACC_CHECK_EVERY_LABEL 11900
#define IDC_ACC_MINUTES_LABEL 11901
#define IDC_ACC_FULL_NAME 1333
#define IDC_ACC_EMAIL 1331
#define IDC_ACC_REPLY 1332
#define IDC_ACC_CHK_SERVER 1310
#define IDC_ACC_CHK_ADVANCED 1530
#define IDC_ACC_CHK_LOGIN 1313
#define IDC_ACC_CHK_PASSWORD 1314
#define IDC_ACC_PASSWORD_TYPE 1002
#define IDC_ACC_FILTERS 1527
#define IDC_ACC_KEEP_REMOVED 1101
#define IDC_ACC_SEND_SERVER 1320
#define IDC_ACC_SEND_ADVANCED 1532
#define IDC_ACC_MAIL_CLIENT 1334
#define IDC_ACC_MAIL_CLIENT_BROWSE 1510
#define IDC_ACC_SOUND 1336
#define IDC_ACC_SOUND_BROWSE 1511
#define IDC_ACC_GLOBAL_FILTERS 1529
#define IDC_ACC_DELETE 1519
#define IDC_ACC_COPY 1518
#define IDC_ACC_SAVE 1520
#define IDC_ACC_NEW 1517

// -- IDD_INCOMING_SERVER and IDD_OUTGOING_SERVER: the server dialogs share
// their controls; the login fields and both choices are the outgoing one's.
#define IDC_SERVER_NAME 11910
#define IDC_SERVER_PORT 11911
#define IDC_SERVER_TIMEOUT 11912
#define IDC_SERVER_SECURED 11913
#define IDC_SERVER_SAME_LOGIN 11914
#define IDC_SERVER_OWN_LOGIN 11915
#define IDC_SERVER_LOGIN_LABEL 11916
#define IDC_SERVER_LOGIN 11917
#define IDC_SERVER_PASSWORD_LABEL 11918
#define IDC_SERVER_PASSWORD 11919
#define IDC_SERVER_PASSWORD_TYPE 11920
#define IDC_SERVER_SECURITY 11921

// -- IDD_CONNECTION_PAGE: "Connection".
#define IDC_CONN_NO_DIALUP 1204
#define IDC_CONN_ONLY_CONNECTED 1205
#define IDC_CONN_AUTO_DIAL 1206
#define IDC_CONN_HANG_UP 1105
#define IDC_CONN_KEEP_IF_NEW 1106
#define IDC_CONN_ENTRY_LABEL 11902
#define IDC_CONN_ENTRY 1001
#define IDC_CONN_SOCKS4 1207
#define IDC_CONN_SOCKS5 1208
#define IDC_CONN_PROXY 1776
#define IDC_CONN_PROXY_PORT 1762

// -- IDD_COMMON_PAGE: "Common".
#define IDC_COM_SOUND 1336
#define IDC_COM_SOUND_BROWSE 1511
#define IDC_COM_VISUAL_RESULT 1200
#define IDC_COM_VISUAL_NOTIFY 1201
#define IDC_COM_VISUAL_FLASH 1202
#define IDC_COM_VISUAL_CLIENT 1203
#define IDC_COM_SND_SYNC 1112
#define IDC_COM_NOTIFY_ONCE 1111
#define IDC_COM_SHOW_PROGRESS 1103
#define IDC_COM_CONFIRM_DELETE 1109
#define IDC_COM_SHOW_SOURCE 1107
#define IDC_COM_SAVE_POSITION 1108
#define IDC_COM_CONFIRM_SAVE 1114
#define IDC_COM_WHOLE_MESSAGE 1113
#define IDC_COM_ASK_LINES 1110
#define IDC_COM_LINES 1338
#define IDC_COM_GLOBAL_FILTERS 1527
#define IDC_COM_DOWNLOAD_ROOT 1337
#define IDC_COM_DOWNLOAD_BROWSE 1512
#define IDC_COM_START_ON_LOGON 1104
#define IDC_COM_CHECK_ON_START 1102
#define IDC_COM_INCLUDED_ONLY 1207
#define IDC_COM_ALL_ACCOUNTS 1208
#define IDC_COM_MAIL_READER 1335
#define IDC_COM_MAIL_READER_BROWSE 1510
#define IDC_COM_FONT_SAMPLE 1702
#define IDC_COM_FONT_BROWSE 1513
#define IDC_COM_DOUBLE_CLICK 1514
#define IDC_COM_SINGLE_CLICK 1515

// Texts: the system menu item, the tab titles, then the dialog's own.
#define IDS_ABOUT_ITEM 10116
#define IDS_TAB_ACCOUNTS 10210
#define IDS_TAB_CONNECTION 10212
#define IDS_TAB_COMMON 10213
#define IDS_SAVE_SETTINGS 11940
#define IDS_SAVE_ACCOUNT 11941
#define IDS_DELETE_ACCOUNT 11942
#define IDS_NO_SCHEDULE 11943
#define IDS_FILTER_INIT_FAILED 11944
#define IDS_PASSWORD_NOT_SHOWN 11945
#define IDS_MAIL_CLIENT_TITLE 11946
#define IDS_NEW_MAIL_SOUND_TITLE 11947
#define IDS_DOWNLOAD_ROOT_TITLE 11948
#define IDS_NO_SINGLE_CLICK 11949
#define IDS_ACCOUNT_NAME_RESERVED 11950
#define IDS_ACCOUNT_NAME_CHARACTERS 11951
#define IDS_ACCOUNT_NAME_TOO_LONG 11952
#define IDS_CONTROL_CHARACTERS 11953
#define IDS_FIELD_FULL_NAME 11954
#define IDS_FIELD_EMAIL 11955
#define IDS_FIELD_REPLY 11956
#define IDS_FIELD_INCOMING_SERVER 11957
#define IDS_FIELD_INCOMING_LOGIN 11958
#define IDS_FIELD_INCOMING_PASSWORD 11959
#define IDS_FIELD_OUTGOING_SERVER 11960
#define IDS_FIELD_OUTGOING_LOGIN 11961
#define IDS_FIELD_OUTGOING_PASSWORD 11962
#define IDS_FIELD_MAIL_CLIENT 11963
#define IDS_FIELD_SOUND 11964
#define IDS_FIELD_PROXY 11965
// The "Security" choices of the server dialogs (ChkSecurity, SendSecurity).
#define IDS_SECURITY_NONE 11970
#define IDS_SECURITY_STLS 11971
#define IDS_SECURITY_POP3_TLS 11972
#define IDS_SECURITY_STARTTLS 11973
#define IDS_SECURITY_SMTP_TLS 11974

// Dial-up.
#define IDS_DIALUP_NOT_VALID 11980
#define IDS_DIALUP_ERROR_TITLE 11981
#define IDS_DIALUP_UNDEFINED 11982
#define IDS_DIALUP_NO_LIBRARY 11983

// == Uninstall (app/uninstall) ==

// Texts. The group's name is IDS_PROGRAM_NAME; the links in it are that name
// followed by " 6.3", and these.
#define IDS_UNINSTALL_TITLE 10214
#define IDS_UNINSTALL_CANT_DELETE 10314
#define IDS_UNINSTALL_CONFIRM_FULL 10404
#define IDS_UNINSTALL_CONFIRM 10405
#define IDS_UNINSTALL_LINK 10901
#define IDS_HELP_LINK 10902
#define IDS_CONVERTER_LINK 10903
// == Sending: the SMTP client, the send thread and the "User unknown" report
// (app/send; block 13100-13199) ==

// Texts. The session's progress (its "Authorizing" is the POP3 session's).
#define IDS_SMTP_SENDING_RECIPIENTS 13100
#define IDS_SMTP_SENDING_HEADER 13101
#define IDS_SMTP_SENDING_MESSAGE 13102
#define IDS_SMTP_UNKNOWN_RESPONSE 13103
#define IDS_SMTP_UNSAFE_TEXT 13104
#define IDS_SEND_NO_EVENT 13105
#define IDS_SEND_NO_THREAD 13106
#define IDS_SEND_NOT_STARTED 13107
#define IDS_SEND_HANDED_OVER 13108
// Encrypted sending: STARTTLS (RFC 3207) not offered or refused.
#define IDS_SMTP_STARTTLS_NOT_OFFERED 13109
#define IDS_SMTP_STARTTLS_REFUSED 13110

// == Compose window and address book picker (app/send; block 13200-13299) ==

// Dialogs and the compose window's menu bar.
#define IDD_COMPOSE 13200
#define IDD_ADDRESS_BOOK 13201
#define IDR_COMPOSE_MENU 13202

// -- IDD_COMPOSE: "Pigeonsend". The menu's "Send" and "&Close" send the
// buttons' ids; Escape sends IDCANCEL and Enter IDOK.
#define IDC_COMPOSE_ACCOUNT 1000
#define IDC_COMPOSE_ATTACHMENTS 1034
#define IDC_COMPOSE_TEXT 1304
#define IDC_COMPOSE_SERVER 1320
#define IDC_COMPOSE_EMAIL 1331
#define IDC_COMPOSE_NAME 1333
#define IDC_COMPOSE_TO 1339
#define IDC_COMPOSE_CC 1340
#define IDC_COMPOSE_BCC 1341
#define IDC_COMPOSE_SUBJECT 1342
#define IDC_COMPOSE_SEND 1529
#define IDC_COMPOSE_ATTACH 1533
#define IDC_COMPOSE_TO_BUTTON 1546
#define IDC_COMPOSE_CC_BUTTON 1547
#define IDC_COMPOSE_BCC_BUTTON 1548
#define IDC_COMPOSE_CLOSE 1549
#define IDC_COMPOSE_TO_GROUP 1700
#define IDC_COMPOSE_FROM_GROUP 1701
#define IDC_COMPOSE_ATTACHMENT_LABEL 1708
#define IDC_COMPOSE_SUBJECT_LABEL 13210

// -- IDR_COMPOSE_MENU: the compose window's own commands besides the
// buttons' (IDC_COMPOSE_SEND, IDC_COMPOSE_CLOSE), the accelerator table's
// (IDM_OPEN, IDM_SAVE_AS, IDM_COPY, IDM_SELECT_ALL) and the tray menu's
// (IDM_SETTINGS, IDM_PROFILES, IDM_HELP, IDM_ABOUT).
#define IDM_COMPOSE_HELP 13220

// -- IDD_ADDRESS_BOOK: "Address Book"; "OK" is IDOK, "Cancel" IDCANCEL.
#define IDC_ABOOK_TREE 13230
#define IDC_ABOOK_ADD_TO 13231
#define IDC_ABOOK_ADD_CC 13232
#define IDC_ABOOK_ADD_BCC 13233
#define IDC_ABOOK_TO 13234
#define IDC_ABOOK_CC 13235
#define IDC_ABOOK_BCC 13236

// Texts.
#define IDS_COMPOSE_COMBO_FAILED 13250
#define IDS_COMPOSE_NO_SERVER 13251
#define IDS_COMPOSE_NOTHING_TO_SEND 13252
#define IDS_COMPOSE_NO_RECIPIENTS 13253
#define IDS_COMPOSE_SEND_AGAIN_QUESTION 13254
#define IDS_COMPOSE_SENT 13255
#define IDS_COMPOSE_SEND_AGAIN 13256
#define IDS_COMPOSE_SAVE_QUESTION 13257
#define IDS_COMPOSE_OPEN_TITLE 13258
#define IDS_COMPOSE_REPLY_PREFIX 13259
#define IDS_COMPOSE_FORWARD_PREFIX 13260
#define IDS_COMPOSE_FILE_UNREADABLE 13261
#define IDS_COMPOSE_NOT_SENT 13262
#define IDS_COMPOSE_FIELD_NAME 13263
#define IDS_COMPOSE_FIELD_EMAIL 13264
#define IDS_COMPOSE_FIELD_SERVER 13265
#define IDS_COMPOSE_FIELD_TO 13266
#define IDS_COMPOSE_FIELD_CC 13267
#define IDS_COMPOSE_FIELD_BCC 13268
#define IDS_COMPOSE_FIELD_SUBJECT 13269
