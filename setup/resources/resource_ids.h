// resource_ids.h: every resource id of the installer pwsetup.exe (its two
// dialogs and their controls, its icon, its texts and the files it carries),
// shared by its resource scripts and its code.
//
// The installer numbers its resources on its own: its string 9 is
// "Pigeonwatch", whatever the program's 9 is. Only the installer's resource
// scripts and code include this header. The layout and the rules are those of
// the program's header (app/resources/resource_ids.h): plain #defines of
// numbers and no #include; one name per id; numbers never change once given;
// texts (IDS_), dialogs (IDD_), icons (IDI_) and carried files (IDR_) use a
// number once; controls (IDC_) stand in the block of their dialog, headed
// "// -- <its IDD_ name>", and use a number once in it. The test
// pw_setup_resource_ids (scripts/resource-ids-check) holds this file and the
// resource scripts to them. Texts the installer adds of its own would take
// numbers from 100 up.
#pragma once

// == Installer (setup) ==

// The installer's icon, in its main dialog and as its program icon.
#define IDI_SETUP 300

// Dialogs.
#define IDD_SETUP 200
#define IDD_LICENSE 201

// The carried files (raw data): the program, the plug-in, the help and its
// contents page, the licence text and the date stamp of the installed files
// ("year month day hour minute second millisecond").
#define IDR_CARRIED_PROGRAM 101
#define IDR_CARRIED_PLUGIN 102
#define IDR_CARRIED_HELP 104
#define IDR_CARRIED_HELP_CONTENTS 105
#define IDR_LICENSE_TEXT 106
#define IDR_DATE_STAMP 108

// -- IDD_SETUP: "Pigeonwatch Installation"; "&Cancel" is IDCANCEL.
#define IDC_SETUP_BROWSE 1001
#define IDC_SETUP_GREETING 1003
#define IDC_SETUP_VERSION_TEXT 1004
#define IDC_SETUP_FOLDER_TEXT 1005
#define IDC_SETUP_LICENSE 1007
#define IDC_SETUP_DESTINATION 1011
#define IDC_SETUP_DESKTOP_ICON 1014
#define IDC_SETUP_GROUP 1015
#define IDC_SETUP_INSTALL 1016

// -- IDD_LICENSE: "Pigeonwatch License"; "OK" is IDOK.
#define IDC_LICENSE_TITLE 1008
#define IDC_LICENSE_TEXT 1009

// Texts.
#define IDS_WELCOME 1
#define IDS_INVALID_DESTINATION 2
#define IDS_INSTALLATION_ERROR 3
#define IDS_INSTALLATION_TITLE 4
#define IDS_CONFIRM_INSTALLATION 5
#define IDS_DIRECTORY_FAILED 6
#define IDS_FILE_FAILED 7
#define IDS_GROUP_FAILED 8
#define IDS_PROGRAM_NAME 9
#define IDS_UNINSTALL_LINK 10
#define IDS_HELP_LINK 11
#define IDS_INSTALLATION_COMPLETED 12
#define IDS_BROWSE_TITLE 13
#define IDS_LICENSE_TITLE 15
#define IDS_YES 16
#define IDS_NO 17
