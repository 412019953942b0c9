// File names cut to the bytes a folder takes in a name: between two
// characters, never inside one, the extension kept where it leaves room.

#include "platform/text/Paths.h"

#include <gtest/gtest.h>

TEST(FileNames, ALongNameIsCutByBytesBetweenCharactersKeepingItsExtension)
{
    const QString han = QStringLiteral("合");          // three bytes
    const QString plane2 = QStringLiteral("\U00020000");  // four bytes, two UTF-16 units
    const struct {
        const char* what;
        QString name;
        int maxBytes;
        QString fitted;
    } cases[] = {
        {"within the bound", han.repeated(3) + QStringLiteral(".pdf"), 13, han.repeated(3) + QStringLiteral(".pdf")},
        {"a character that would pass the bound", han.repeated(4) + QStringLiteral(".pdf"), 15,
         han.repeated(3) + QStringLiteral(".pdf")},
        {"a character of two units", plane2.repeated(3) + QStringLiteral(".txt"), 15,
         plane2.repeated(2) + QStringLiteral(".txt")},
        {"no extension", QStringLiteral("abcdefgh"), 5, QStringLiteral("abcde")},
        {"a dot first is no extension", QStringLiteral(".abcdefgh"), 5, QStringLiteral(".abcd")},
        {"an extension longer than half the room", QStringLiteral("ab.cdefgh"), 8,
         QStringLiteral("ab.cdefg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fitted = FitFileName(c.name, c.maxBytes);
        EXPECT_EQ(fitted, c.fitted);
        EXPECT_LE(fitted.toUtf8().size(), c.maxBytes);
    }
    EXPECT_EQ(CutToNameBytes(plane2 + QStringLiteral("a"), 3), QString());
    EXPECT_EQ(CutToNameBytes(QStringLiteral("aé"), 2), QStringLiteral("a"));
}
