// check_reports.h: how the shell shows what the check engine reports: the
// progress window and the tray tip, the tray icon's animation, summary and
// flashing, the new-mail sound and the mail client.
#pragma once

// Makes the shell the check engine's event sink.
void ConnectCheckReports();
