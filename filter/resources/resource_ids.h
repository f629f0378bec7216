// resource_ids.h: every resource id of the filter plug-in pwfilter.dll (its
// three dialogs and their controls, and its texts), shared by its resource
// script and its code.
//
// The plug-in numbers its resources on its own: its string 10201 is "To",
// whatever the program's 10201 is. Only the plug-in's resource script and
// code include this header. The layout and the rules are those of the
// program's header (app/resources/resource_ids.h): plain #defines of numbers
// and no #include; one name per id; numbers never change once given; texts
// (IDS_) and dialogs (IDD_) use a number once; controls (IDC_) stand in the
// block of their dialog, headed "// -- <its IDD_ name>", and use a number
// once in it. The test pw_filter_resource_ids (scripts/resource-ids-check)
// holds this file and the resource script to them. Ids the plug-in adds of
// its own (beyond the fixed ones) take numbers from 10500 up among the texts.
#pragma once

// == Filter plug-in (filter) ==

// Dialogs.
#define IDD_FILTERS 101
#define IDD_EDIT_FILTER 102
#define IDD_ADD_FILTER 103

// -- IDD_FILTERS: the rule editor "Filters" of one rule set.
#define IDC_FILTERS_LIST 1003
#define IDC_FILTERS_ADD 1008
#define IDC_FILTERS_EDIT 1009
#define IDC_FILTERS_DELETE 1010
#define IDC_FILTERS_DELETE_ALL 1011
#define IDC_FILTERS_DEFAULT_SAVE 1013
#define IDC_FILTERS_DEFAULT_DELETE 1014
#define IDC_FILTERS_CLOSE 1015

// -- IDD_EDIT_FILTER: the rule dialog "Edit Filter"; "&Cancel" is IDCANCEL.
#define IDC_RULE_DELETE 1000
#define IDC_RULE_SAVE_MESSAGE 1001
#define IDC_RULE_FIELD 1002
#define IDC_RULE_SHOW 1003
#define IDC_RULE_RETRIEVE 1004
#define IDC_RULE_CONDITION 1005
#define IDC_RULE_RETURN 1006
#define IDC_RULE_NO_NOTIFY 1007
#define IDC_RULE_STORE 1010
#define IDC_RULE_TEXT 1012

// -- IDD_ADD_FILTER: "Add filter"; "OK" is IDOK, "Cancel" IDCANCEL.
#define IDC_ADD_GLOBAL 1017
#define IDC_ADD_ACCOUNT 1018
#define IDC_ADD_FROM 1019
#define IDC_ADD_SUBJECT 1020

// Texts: the editor's column titles, message box titles, the names of the
// fields, conditions and actions, the questions and the input checks.
#define IDS_COLUMN_FIELD 10000
#define IDS_COLUMN_CONTAINS 10001
#define IDS_COLUMN_ACTION 10002
#define IDS_TITLE_ERROR 10100
#define IDS_TITLE_CONFIRMATION 10101
#define IDS_FIELD_TO 10201
#define IDS_FIELD_FROM 10202
#define IDS_FIELD_SUBJECT 10203
#define IDS_FIELD_HEADER 10204
#define IDS_CONDITION_CONTAINS 10250
#define IDS_CONDITION_NOT_CONTAINS 10251
#define IDS_CONDITION_BEGINS_WITH 10252
#define IDS_CONDITION_ENDS_WITH 10253
#define IDS_ACTION_NONE 10300
#define IDS_ACTION_DELETE 10301
#define IDS_ACTION_SAVE 10302
#define IDS_ACTION_SHOW 10303
#define IDS_ACTION_RETURN 10304
#define IDS_ACTION_IGNORE 10305
#define IDS_ACTION_NO_ACTION 10306
#define IDS_CONFIRM_DELETE_ALL 10400
#define IDS_CONFIRM_DELETE 10401
#define IDS_NO_FILTER_TEXT 10500
#define IDS_NO_FILTER_FIELD 10501
#define IDS_SAVE_FAILED 10502
#define IDS_NEW_ROW 10503
