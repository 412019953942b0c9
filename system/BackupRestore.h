#pragma once
// Backup, restore and shrink of the database the program works on, for
// both engines behind one interface.

// Makes today's backup into the backup folder (config.dat, Config/Bakpath),
// asking first when today already has one; shows its own messages. The
// caller has checked the right and asked for confirmation.
void BackupDatabase();

// Logs the attempt, shrinks the database and tells the user how it went.
void ShrinkDatabase();
