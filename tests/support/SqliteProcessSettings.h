#pragma once
// SQLite's settings of the whole process (its heap limits and its folder of
// temporary files), kept as they were when the object was made and put back
// when it goes: a test of a script that must not set them leaves the tests
// after it as they were, even where the script did set them.

#include <sqlite3.h>

class KeptSqliteProcessSettings {
public:
    KeptSqliteProcessSettings() = default;
    ~KeptSqliteProcessSettings()
    {
        sqlite3_hard_heap_limit64(m_hardHeapLimit);
        sqlite3_soft_heap_limit64(m_softHeapLimit);
        sqlite3_temp_directory = m_tempFolder;
    }
    KeptSqliteProcessSettings(const KeptSqliteProcessSettings&) = delete;
    KeptSqliteProcessSettings& operator=(const KeptSqliteProcessSettings&) = delete;

    // True while they are as they were.
    bool unchanged() const
    {
        return sqlite3_hard_heap_limit64(-1) == m_hardHeapLimit && sqlite3_soft_heap_limit64(-1) == m_softHeapLimit
               && sqlite3_temp_directory == m_tempFolder;
    }

private:
    const sqlite3_int64 m_hardHeapLimit = sqlite3_hard_heap_limit64(-1);
    const sqlite3_int64 m_softHeapLimit = sqlite3_soft_heap_limit64(-1);
    char* const m_tempFolder = sqlite3_temp_directory;
};
